#pragma once

#include <QString>
#include <QStringList>

class QMenu;
class QObject;

namespace Gallery {

// What the context menu offers for this many selected items; null for none.
// receiver gets the slots on_uploadBtn_clicked(), openScreenshot(),
// copyScreenshotToClipboard(), deleteListItems() and saveListItems().
QMenu *buildItemMenu(int selectedCount, QObject *receiver);

// Puts the image read from path on the clipboard (an empty one when it cannot be read).
void copyImageToClipboard(const QString &path);

struct SaveResult
{
    int saved = 0;
    int skipped = 0; // a file of that name was already there: left alone
};

// Copies the full-size images into folder under their own names.
SaveResult saveImages(const QStringList &paths, const QString &folder);

// Removes a screenshot's image, then its thumbnail, then its row, stopping at the first
// step that fails. Empty when all went, else what the status bar says.
QString deleteScreenshot(int sid, const QString &image, const QString &thumbnail);

} // namespace Gallery
