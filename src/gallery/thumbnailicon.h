#pragma once

#include <QIcon>
#include <QString>

namespace Gallery {

// The icon of a thumbnail file, read when it is painted. A QIcon made straight from a path
// decodes the file at once and holds the picture for as long as the icon lives: a strip of
// a thousand items would hold a thousand pictures, and every capture would add one. These
// keep only the pictures painted last, a few megabytes' worth.
QIcon thumbnailIcon(const QString &path);

// Forgets the pictures kept, as a new list does.
void clearThumbnailCache();

} // namespace Gallery
