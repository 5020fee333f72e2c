#include "ui/gallery/itemactions.h"

#include "core/displaytext.h"
#include "storage/savefile.h"
#include "storage/screenshotstore.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>

#include <utility>

namespace Gallery {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

ItemMenu buildItemMenu(int selectedCount)
{
    ItemMenu items;
    if (selectedCount <= 0)
        return items;
    items.menu = std::make_unique<QMenu>();
    QMenu *menu = items.menu.get();
    if (selectedCount == 1) {
        items.upload = menu->addAction(tr("Upload and Copy URL to Clipboard"));
        menu->addSeparator();
        items.open = menu->addAction(tr("Open"));
        items.copy = menu->addAction(tr("Copy to Clipboard"));
    }
    items.remove = menu->addAction(tr("Delete"));
    items.save = menu->addAction(tr("Save Image"));
    return items;
}

bool copyImageToClipboard(const QString &path)
{
    const QImage image(path);
    auto *data = new QMimeData;
    data->setImageData(image);
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    return !image.isNull();
}

namespace {

// Copies from to a new file to, as private as from; empty when done, else why not. A file
// already there is left alone.
QString copyNew(const QString &from, const QString &to)
{
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return out.exists() ? tr("a file of that name is already in the folder")
                            : tr("the folder cannot be written: ") + out.errorString();
    }
    QFile in(from);
    QString error;
    if (!in.open(QIODevice::ReadOnly)) {
        error = tr("the full-size image cannot be read: ") + in.errorString();
    } else {
        out.setPermissions(in.permissions());
        char buffer[64 * 1024];
        for (qint64 n; error.isEmpty() && (n = in.read(buffer, sizeof buffer)) != 0;) {
            if (n < 0)
                error = tr("the full-size image cannot be read: ") + in.errorString();
            else if (out.write(buffer, n) != n)
                error = tr("the copy cannot be written: ") + out.errorString();
        }
    }
    if (error.isEmpty() && !out.flush())
        error = tr("the copy cannot be written: ") + out.errorString();
    out.close();
    if (error.isEmpty() && out.error() != QFile::NoError)
        error = tr("the copy cannot be written: ") + out.errorString();
    if (!error.isEmpty())
        out.remove(); // no half a picture under a name that looks whole
    return error;
}

} // namespace

QString saveName(const Screenshot &shot)
{
    QString title = DisplayText::oneLine(shot.windowName).simplified();
    // Refused by Windows, and a slash anywhere; control characters are gone with oneLine's
    // line breaks or here.
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    for (QChar &c : title) {
        if (refused.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    // A name is at most 255 bytes on most file systems, and a UTF-16 unit takes up to three
    // in UTF-8: room for the time and the suffix.
    title = DisplayText::cut(title, 70);
    while (title.endsWith(QLatin1Char('.')) || title.endsWith(QLatin1Char(' ')))
        title.chop(1); // Windows drops them, and a name would then differ from the one shown
    const QString time = QDateTime::fromSecsSinceEpoch(shot.dateCreated)
                             .toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    return (title.isEmpty() ? time : time + QLatin1Char(' ') + title) + QStringLiteral(".jpg");
}

namespace {

// Why the full-size image cannot be copied at all; empty while it is there.
QString missingImage(const Screenshot &shot)
{
    if (shot.filename.isEmpty())
        return tr("the full-size image was removed to stay within the disk budget");
    if (!QFileInfo::exists(shot.filename))
        return tr("the full-size image is missing from the disk");
    return {};
}

} // namespace

SaveResult saveImages(const QList<Screenshot> &shots, const QString &folder)
{
    SaveResult result;
    for (const Screenshot &shot : shots) {
        const QString target = folder + QDir::separator() + saveName(shot);
        QString reason = missingImage(shot);
        if (reason.isEmpty())
            reason = copyNew(shot.filename, target);
        if (reason.isEmpty()) {
            ++result.saved;
            continue;
        }
        ++result.notSaved;
        if (!result.reasons.contains(reason))
            result.reasons << reason;
    }
    return result;
}

bool removeUnsharedFile(qint64 sid, const QString &path, qint64 *freed)
{
    if (path.isEmpty())
        return true;
    // Not knowing whether another row needs it means keeping it.
    const qint64 others = Storage::ScreenshotStore::othersWithFile(sid, path);
    if (others < 0)
        return false;
    if (others > 0)
        return true;
    const qint64 size = QFileInfo(path).size();
    if (QFile::remove(path)) {
        if (freed)
            *freed += size;
        return true;
    }
    return !QFileInfo::exists(path);
}

QString saveImageAs(const Screenshot &shot, const QString &path)
{
    if (const QString missing = missingImage(shot); !missing.isEmpty())
        return missing;
    QFile in(shot.filename);
    if (!in.open(QIODevice::ReadOnly))
        return tr("the full-size image cannot be read: ") + in.errorString();
    const QByteArray bytes = in.readAll();
    if (in.error() != QFile::NoError)
        return tr("the full-size image cannot be read: ") + in.errorString();
    // As private as the screenshot itself.
    const QString error = Storage::saveFile(path, bytes, in.permissions());
    return error.isEmpty() ? error : tr("the copy cannot be written: ") + error;
}

QString deleteScreenshot(qint64 sid, const QString &image, const QString &thumbnail, Freed *freed)
{
    Freed none;
    Freed &counted = freed ? *freed : none;
    const std::pair<const QString &, qint64 *> files[] = {{image, &counted.image},
                                                          {thumbnail, &counted.thumbnail}};
    for (const auto &[path, bytes] : files) {
        if (!removeUnsharedFile(sid, path, bytes))
            return tr("The file path ") + path + tr(" could not be removed.");
    }
    QString error;
    if (!Storage::ScreenshotStore::remove(sid, &error))
        return error;
    return {};
}

} // namespace Gallery
