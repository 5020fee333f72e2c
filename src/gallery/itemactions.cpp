#include "gallery/itemactions.h"

#include "storage/sqlerror.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSqlQuery>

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
        items.upload = menu->addAction(tr("Upload and copy URL to clipboard"));
        menu->addSeparator();
        items.open = menu->addAction(tr("Open"));
        items.copy = menu->addAction(tr("Copy to clipboard"));
    }
    items.remove = menu->addAction(tr("Delete"));
    items.save = menu->addAction(tr("Save image"));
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

SaveResult saveImages(const QStringList &paths, const QString &folder)
{
    SaveResult result;
    for (const QString &path : paths) {
        const QString target = folder + QDir::separator() + QFileInfo(path).fileName();
        if (QFile::copy(path, target))
            ++result.saved;
        else
            ++result.skipped;
    }
    return result;
}

bool removeUnsharedFile(int sid, const QString &path, qint64 *freed)
{
    if (path.isEmpty())
        return true;
    QSqlQuery others;
    others.prepare(
        QStringLiteral("SELECT Count(*) FROM screenshots WHERE sid <> :sid AND "
                       "(filename = :filename OR thumbnail_filename = :thumbnail_filename)"));
    others.bindValue(QStringLiteral(":sid"), sid);
    others.bindValue(QStringLiteral(":filename"), path);
    others.bindValue(QStringLiteral(":thumbnail_filename"), path);
    // Not knowing whether another row needs it means keeping it.
    if (!Storage::execQuery(others) || !others.next())
        return false;
    if (others.value(0).toLongLong() > 0)
        return true;
    const qint64 size = QFileInfo(path).size();
    if (QFile::remove(path)) {
        if (freed)
            *freed += size;
        return true;
    }
    return !QFileInfo::exists(path);
}

QString deleteScreenshot(int sid, const QString &image, const QString &thumbnail, Freed *freed)
{
    Freed none;
    Freed &counted = freed ? *freed : none;
    const std::pair<const QString &, qint64 *> files[] = {{image, &counted.image},
                                                          {thumbnail, &counted.thumbnail}};
    for (const auto &[path, bytes] : files) {
        if (!removeUnsharedFile(sid, path, bytes))
            return tr("The file path ") + path + tr(" could not be removed.");
    }
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM screenshots WHERE sid = :sid"));
    query.bindValue(QStringLiteral(":sid"), sid);
    QString error;
    if (!Storage::execQuery(query, &error))
        return error;
    return {};
}

} // namespace Gallery
