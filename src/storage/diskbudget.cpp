#include "storage/diskbudget.h"

#include "core/logging.h"
#include "storage/preferences.h"
#include "storage/screenshotstore.h"
#include "storage/transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <climits>
#include <optional>

namespace Storage {

namespace {

qint64 folderBytes(const QString &dir, const QDateTime &since, QSet<QString> &recent)
{
    qint64 bytes = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        bytes += info.size();
        if (since.isValid() && info.lastModified() >= since)
            recent.insert(info.absoluteFilePath());
    }
    return bytes;
}

QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("Settings", text, nullptr, n);
}

} // namespace

DiskBudget::DiskBudget(const QString &screenshotDir, const QString &thumbnailDir)
    : m_screenshotDir(screenshotDir), m_thumbnailDir(thumbnailDir)
{
}

QSet<QString> DiskBudget::scan(const QDateTime &since)
{
    QSet<QString> recent;
    m_imageBytes = folderBytes(m_screenshotDir, since, recent);
    m_thumbnailBytes = folderBytes(m_thumbnailDir, since, recent);
    return recent;
}

void DiskBudget::added(qint64 imageBytes, qint64 thumbnailBytes)
{
    m_imageBytes += imageBytes;
    m_thumbnailBytes += thumbnailBytes;
}

void DiskBudget::removed(qint64 imageBytes, qint64 thumbnailBytes)
{
    take(m_imageBytes, imageBytes);
    take(m_thumbnailBytes, thumbnailBytes);
}

void DiskBudget::take(std::atomic<qint64> &bytes, qint64 size)
{
    qint64 before = bytes.load();
    while (!bytes.compare_exchange_weak(before, qMax<qint64>(0, before - size))) {
    }
}

qint64 DiskBudget::removeOldest(bool image, qint64 *cursor, qint64 before, QSqlDatabase &db)
{
    const ScreenshotStore::File column =
        image ? ScreenshotStore::File::Image : ScreenshotStore::File::Thumbnail;
    const std::optional<Screenshot> oldest =
        ScreenshotStore::oldestWithFile(column, *cursor, before, db);
    if (!oldest)
        return -1;
    const QString path = image ? oldest->filename : oldest->thumbnailFilename;
    *cursor = oldest->dateCreated;

    const QFileInfo file(path);
    const qint64 size = file.exists() ? file.size() : 0;
    if (!QFile::remove(path) && QFileInfo::exists(path)) {
        qCWarning(lcStorage) << "Cannot remove" << path << "to stay within the disk budget";
        return -1;
    }
    // Every row that shows this file loses it, so none points at a file that is gone.
    if (!ScreenshotStore::clearFile(column, path, nullptr, db))
        return -1;
    return size;
}

DiskBudget::Removed DiskBudget::enforce(qint64 limitBytes, int maxDays, qint64 nowSecs,
                                        QSqlDatabase db)
{
    Removed removed;
    // One sync per file would make a start far past the budget take minutes; a batch
    // holds the file's lock only for a few dozen removals, so the window's writes go on.
    constexpr int batchSize = 50;
    std::optional<ScopedTransaction> batch;
    int inBatch = 0;
    const auto next = [&](bool image, qint64 *cursor, qint64 before) -> qint64 {
        if (m_stopped)
            return -1;
        if (!batch)
            batch.emplace(db);
        const qint64 size = removeOldest(image, cursor, before, db);
        if (size >= 0 && ++inBatch >= batchSize) {
            batch->commit();
            batch.reset();
            inBatch = 0;
        }
        return size;
    };
    if (maxDays > 0) {
        const qint64 cutoff = nowSecs - qint64(maxDays) * 86400;
        qint64 cursor = m_imageCursor;
        for (qint64 size; (size = next(true, &cursor, cutoff)) >= 0;) {
            take(m_imageBytes, size);
            m_imageCursor = cursor;
            ++removed.images;
        }
    }
    while (total() > limitBytes) {
        const qint64 size = next(true, &m_imageCursor, LLONG_MAX);
        if (size < 0)
            break;
        take(m_imageBytes, size);
        ++removed.images;
    }
    while (m_thumbnailBytes > limitBytes / 10) {
        const qint64 size = next(false, &m_thumbnailCursor, LLONG_MAX);
        if (size < 0)
            break;
        take(m_thumbnailBytes, size);
        ++removed.thumbnails;
    }
    if (batch)
        batch->commit();
    if (removed.images > 0 || removed.thumbnails > 0) {
        qCInfo(lcStorage) << "Within the disk budget:" << removed.images << "full-size image(s),"
                          << removed.thumbnails << "thumbnail(s) removed";
    }
    return removed;
}

DiskBudget::Removed DiskBudget::enforce(qint64 nowSecs)
{
    return enforce(limitBytes(), maxDays(), nowSecs);
}

qint64 DiskBudget::limitBytes()
{
    return qint64(qMax(1, Prefs::readInt(Prefs::StorageLimitMb, Prefs::StorageLimitMbDefault))) *
           1024 * 1024;
}

int DiskBudget::maxDays()
{
    return qMax(0, Prefs::readInt(Prefs::FullImageMaxDays, Prefs::FullImageMaxDaysDefault));
}

int DiskBudget::averageDays(qint64 nowSecs)
{
    const std::optional<qint64> first = ScreenshotStore::firstCreated();
    if (!first)
        return 7;
    const qint64 age = nowSecs - *first;
    return int(qBound(qint64(1), (age + 86399) / 86400, qint64(7)));
}

qint64 DiskBudget::averagePerDay(qint64 nowSecs)
{
    return ScreenshotStore::bytesCreatedBetween(nowSecs - 7 * 86400, nowSecs) /
           averageDays(nowSecs);
}

QString DiskBudget::usageText(qint64 nowSecs, int limitMb) const
{
    const QLocale locale;
    // Powers of 1024 with the names the budget's GB uses.
    const auto size = [&locale](qint64 bytes) {
        return locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    };
    const int mb =
        limitMb > 0 ? limitMb
                    : qMax(1, Prefs::readInt(Prefs::StorageLimitMb, Prefs::StorageLimitMbDefault));
    const qint64 limit = qint64(mb) * 1024 * 1024;
    const qint64 perDay = averagePerDay(nowSecs);
    // Over one day the average is what that day took.
    const int days = averageDays(nowSecs);
    QString text = (days == 1 ? tr("%1 of %2 in use, %3 today")
                              : tr("%1 of %2 in use, %3 a day over the last %n day(s)", days))
                       .arg(size(total()), size(limit), size(perDay));
    if (total() >= limit) {
        text += tr("; the budget is reached: the oldest full-size images are removed");
    } else if (perDay > 0) {
        const qint64 days = (limit - total()) / perDay;
        if (days > 3650) {
            text += tr("; the budget lasts more than ten years at that rate");
        } else {
            text += tr("; the budget is reached in about %n day(s), %1", int(days))
                        .arg(locale.toString(
                            QDateTime::fromSecsSinceEpoch(nowSecs).date().addDays(days),
                            QLocale::ShortFormat));
        }
    }
    return text;
}

} // namespace Storage
