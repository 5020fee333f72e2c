#include "capture/capture.h"

#include "storage/datadirs.h"
#include "storage/sqlerror.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QSqlQuery>
#include <QVariant>

namespace Capture {

Skip decide(bool enabled, WId front, WId mainWindow, qint64 idleMs, int thresholdSeconds)
{
    if (!enabled)
        return Skip::Disabled;
    if (mainWindow != 0 && front == mainWindow)
        return Skip::OwnWindowInFront;
    if (idleMs / 1000 > qMax(0, thresholdSeconds))
        return Skip::UserAway;
    return Skip::None;
}

namespace {

// Encoded in memory, then written to a temporary file and renamed into place: a full
// disk or a crash never leaves half a JPEG under the real name. Every step is checked:
// QSaveFile::commit() does not see a failure to write out its buffer, so a small file on
// a full disk would otherwise be "saved" empty.
QString writeJpeg(const QImage &image, const QString &path, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return QStringLiteral("Cannot encode %1: %2").arg(path, writer.errorString());

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace

Stored store(const Shot &shot, const QString &screenshotDir, const QString &thumbnailDir)
{
    Stored result;
    if (shot.image.isNull()) {
        result.error = QStringLiteral("The screen could not be grabbed; no screenshot taken.");
        return result;
    }
    // Two captures in one millisecond ("Screenshot now" and the timer) must not share files.
    qint64 ms = shot.msecsSinceEpoch;
    while (QFile::exists(screenshotDir + Storage::screenshotFileName(ms)) ||
           QFile::exists(thumbnailDir + Storage::thumbnailFileName(ms))) {
        ++ms;
    }
    const QString file = screenshotDir + Storage::screenshotFileName(ms);
    const QString thumb = thumbnailDir + Storage::thumbnailFileName(ms);

    result.error = writeJpeg(shot.image, file, shot.quality);
    if (!result.error.isEmpty())
        return result;
    result.error = writeJpeg(shot.image.scaledToHeight(ThumbnailHeight, Qt::SmoothTransformation),
                             thumb, ThumbnailQuality);
    if (!result.error.isEmpty()) {
        QFile::remove(file);
        return result;
    }

    QSqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT INTO screenshots "
        "(window_id,window_name,filename,thumbnail_filename,date_created,date_modified,size) "
        "VALUES(:window_id,:window_name,:filename,:thumbnail_filename,:date_created,:date_"
        "modified,:size);"));
    query.bindValue(QStringLiteral(":filename"), file);
    query.bindValue(QStringLiteral(":thumbnail_filename"), thumb);
    // Stored as the signed 32-bit decimal older files hold.
    query.bindValue(QStringLiteral(":window_id"), QString::number(qint32(shot.window)));
    query.bindValue(QStringLiteral(":date_created"), QDateTime::currentMSecsSinceEpoch() / 1000);
    query.bindValue(QStringLiteral(":date_modified"), QDateTime::currentMSecsSinceEpoch() / 1000);
    query.bindValue(QStringLiteral(":window_name"), shot.windowName);
    query.bindValue(QStringLiteral(":size"), QFile(file).size() + QFile(thumb).size());
    if (!Storage::execQuery(query, &result.error)) {
        QFile::remove(file);
        QFile::remove(thumb);
        return result;
    }
    result.ok = true;
    result.sid = query.lastInsertId().toInt();
    result.filename = file;
    result.thumbnailFilename = thumb;
    return result;
}

} // namespace Capture
