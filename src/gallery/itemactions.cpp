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

namespace Gallery {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

QMenu *buildItemMenu(int selectedCount, QObject *receiver)
{
    if (selectedCount <= 0)
        return nullptr;
    auto *menu = new QMenu;
    if (selectedCount == 1) {
        menu->addAction(tr("Upload and copy URL to clipboard"), receiver,
                        SLOT(on_uploadBtn_clicked()));
        menu->addSeparator();
        menu->addAction(tr("Open"), receiver, SLOT(openScreenshot()));
        menu->addAction(tr("Copy to clipboard"), receiver, SLOT(copyScreenshotToClipboard()));
    }
    menu->addAction(tr("Delete"), receiver, SLOT(deleteListItems()));
    menu->addAction(tr("Save image"), receiver, SLOT(saveListItems()));
    return menu;
}

void copyImageToClipboard(const QString &path)
{
    auto *data = new QMimeData;
    data->setImageData(QImage(path));
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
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

QString deleteScreenshot(int sid, const QString &image, const QString &thumbnail)
{
    for (const QString &path : {image, thumbnail}) {
        if (!QFile::remove(path))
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
