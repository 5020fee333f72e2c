#pragma once

#include "ui/gallery/galleryitem.h"

#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;

namespace Gallery {

// The strip's context menu and its entries, for the caller to connect; the entries a
// selection of that size does not offer are null.
struct ItemMenu
{
    std::unique_ptr<QMenu> menu; // null for no selection
    QAction *upload = nullptr;
    QAction *open = nullptr;
    QAction *copy = nullptr;
    QAction *remove = nullptr;
    QAction *save = nullptr;
};

// What the context menu offers for this many selected items.
ItemMenu buildItemMenu(int selectedCount);

// Puts the image read from path on the clipboard (an empty one when it cannot be read);
// false when it could not be read.
bool copyImageToClipboard(const QString &path);

struct SaveResult
{
    int saved = 0;
    int notSaved = 0;
    QStringList reasons; // why those were not saved, each reason once
};

// The name a saved copy gets: "yyyy-MM-dd HH-mm-ss title.jpg", the capture's local time and
// its title on one line, without the characters that file systems refuse, and short enough
// for any of them. The stored files keep their own names.
QString saveName(const Screenshot &shot);

// Copies the full-size images into folder under their save names; a file of that name
// already there is left alone.
SaveResult saveImages(const QList<Screenshot> &shots, const QString &folder);

// Copies the full-size image to path, the name the user chose: a file there is replaced
// whole or not at all. Empty when done, else why not.
QString saveImageAs(const Screenshot &shot, const QString &path);

// Removes a screenshot's image, then its thumbnail, then its row, stopping at the first
// step that fails. A file that is already gone counts as removed, and a file another row
// still points at stays. Empty when all went, else what the status bar says.
struct Freed
{
    qint64 image = 0;
    qint64 thumbnail = 0;
};
QString deleteScreenshot(qint64 sid, const QString &image, const QString &thumbnail,
                         Freed *freed = nullptr);

// Removes the file at path unless a row other than sid points at it; true when it is gone
// or kept for that row. An empty path is no file.
// freed, when given, grows by the bytes of a file that went.
bool removeUnsharedFile(qint64 sid, const QString &path, qint64 *freed = nullptr);

} // namespace Gallery
