#include "capture/capture.h"

#include "capture/exclusions.h"
#include "capture/jpegencoder.h"
#include "platform/windowsystem.h"

#include "storage/datadirs.h"
#include "storage/savefile.h"
#include "storage/screenshotstore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace Capture {

Skip decide(bool enabled, WId front, const QList<WId> &ownWindows, qint64 idleMs,
            int thresholdSeconds, Trigger trigger)
{
    if (!enabled && trigger == Trigger::Timer)
        return Skip::Disabled;
    if (front != 0 && ownWindows.contains(front))
        return Skip::OwnWindowInFront;
    if (idleMs / 1000 > qMax(0, thresholdSeconds))
        return Skip::UserAway;
    return Skip::None;
}

Skip decideNow(WindowQueries &queries, const QList<WId> &ownWindows, bool enabled,
               const Exclusions &exclusions, int thresholdSeconds, Front *front, Trigger trigger)
{
    if (!enabled && trigger == Trigger::Timer)
        return Skip::Disabled;
    front->window = queries.activeWindow();
    const Skip skip = decide(enabled, front->window, ownWindows, queries.idleMilliseconds(),
                             thresholdSeconds, trigger);
    if (skip != Skip::None)
        return skip;
    front->title = queries.windowTitle(front->window);
    if (exclusions.matches(front->title, queries.windowClass(front->window))) {
        front->title.clear(); // not even the title of a private window is kept
        return Skip::PrivateWindowInFront;
    }
    return Skip::None;
}

QString reason(Skip skip)
{
    switch (skip) {
    case Skip::None:
        break;
    case Skip::Disabled:
        return QCoreApplication::translate("Capture", "capturing is paused");
    case Skip::OwnWindowInFront:
        return QCoreApplication::translate("Capture", "a window of Brisko Tolvy is in front");
    case Skip::UserAway:
        return QCoreApplication::translate("Capture", "you are away from the computer");
    case Skip::PrivateWindowInFront:
        return QCoreApplication::translate("Capture", "a private window is in front");
    }
    return {};
}

namespace {

// Written whole or not at all, and for the user alone.
QString writeFile(const QByteArray &bytes, const QString &path)
{
    const QString why =
        Storage::saveFile(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return why.isEmpty() ? QString() : QStringLiteral("Cannot write %1: %2").arg(path, why);
}

QString encodeError(const QString &path, const QString &why)
{
    return QStringLiteral("Cannot write %1: %2").arg(path, why);
}

} // namespace

Fingerprint fingerprint(const QImage &image, bool blurred)
{
    Fingerprint print;
    print.size = image.size();
    print.blurred = blurred;
    if (image.isNull())
        return print;
    // Row by row, as a line may be padded; each row's hash seeds the next one's.
    const qsizetype line = qsizetype(image.width()) * image.depth() / 8;
    for (int y = 0; y < image.height(); ++y)
        print.hash = qHashBits(image.constScanLine(y), size_t(line), size_t(print.hash));
    return print;
}

QImage blurred(const QImage &image)
{
    // Down to a tenth and up again: a line of text becomes a grey band; cheap, even at 4K.
    const QSize small = (QSizeF(image.size()) / 10).toSize().expandedTo(QSize(1, 1));
    return image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Written write(const Shot &taken, const QString &screenshotDir, const QString &thumbnailDir,
              QThreadPool *pool)
{
    Written result;
    if (taken.image.isNull()) {
        result.error = QStringLiteral("The screen could not be grabbed; no screenshot taken.");
        return result;
    }
    Shot blurredShot;
    if (taken.blur) {
        blurredShot.image = blurred(taken.image);
        blurredShot.msecsSinceEpoch = taken.msecsSinceEpoch;
        blurredShot.quality = taken.quality;
    }
    // The thumbnail too: it is made from what is stored.
    const Shot &shot = taken.blur ? blurredShot : taken;
    // Two captures in one millisecond ("Screenshot now" and the timer) must not share files.
    // Captures are written one after the other, so the first one's files are there.
    qint64 ms = shot.msecsSinceEpoch;
    while (QFile::exists(screenshotDir + Storage::screenshotFileName(ms)) ||
           QFile::exists(thumbnailDir + Storage::thumbnailFileName(ms))) {
        ++ms;
    }
    const QString file = screenshotDir + Storage::screenshotFileName(ms);
    const QString thumb = thumbnailDir + Storage::thumbnailFileName(ms);

    // The thumbnail is made while the full picture is encoded.
    QString thumbError;
    QFuture<QByteArray> small = QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), [&] {
        return encodeJpeg(shot.image.scaledToHeight(ThumbnailHeight, Qt::SmoothTransformation),
                          ThumbnailQuality, nullptr, &thumbError);
    });
    QString fullError;
    const QByteArray full = encodeJpeg(shot.image, shot.quality, pool, &fullError);
    const QByteArray thumbBytes = small.result();

    if (full.isEmpty()) {
        result.error = encodeError(file, fullError);
        return result;
    }
    result.error = writeFile(full, file);
    if (!result.error.isEmpty())
        return result;
    if (thumbBytes.isEmpty())
        result.error = encodeError(thumb, thumbError);
    else
        result.error = writeFile(thumbBytes, thumb);
    if (!result.error.isEmpty()) {
        QFile::remove(file);
        return result;
    }
    result.filename = file;
    result.thumbnailFilename = thumb;
    result.imageBytes = full.size();
    result.thumbnailBytes = thumbBytes.size();
    return result;
}

Stored record(const Shot &shot, const Written &written, QSqlDatabase db)
{
    Stored result;
    result.windowName = shot.windowName;
    result.error = written.error;
    if (!written.error.isEmpty())
        return result;
    QString filename = written.filename, thumbnailFilename = written.thumbnailFilename;
    if (written.repeated) {
        if (!QFileInfo::exists(filename))
            filename.clear();
        if (!QFileInfo::exists(thumbnailFilename))
            thumbnailFilename.clear();
    }

    Storage::Screenshot row;
    // Stored as the signed 32-bit decimal older files hold.
    row.windowId = QString::number(qint32(shot.window));
    row.windowName = shot.windowName;
    row.filename = filename;
    row.thumbnailFilename = thumbnailFilename;
    row.dateCreated = row.dateModified = QDateTime::currentMSecsSinceEpoch() / 1000;
    row.size = (filename.isEmpty() ? 0 : written.imageBytes) +
               (thumbnailFilename.isEmpty() ? 0 : written.thumbnailBytes);
    const qint64 sid = Storage::ScreenshotStore::insert(row, &result.error, db);
    if (sid < 0) {
        // A repeat's files belong to the rows before it.
        if (!written.repeated) {
            QFile::remove(written.filename);
            QFile::remove(written.thumbnailFilename);
        }
        return result;
    }
    result.ok = true;
    result.sid = sid;
    result.filename = filename;
    result.thumbnailFilename = thumbnailFilename;
    if (!written.repeated) {
        result.newImageBytes = written.imageBytes;
        result.newThumbnailBytes = written.thumbnailBytes;
    }
    return result;
}

} // namespace Capture
