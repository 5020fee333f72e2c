#pragma once

#include <QIcon>
#include <QString>

namespace Gallery {

// The icon of a thumbnail file, read when it is painted and kept only in QPixmapCache. A
// QIcon made straight from a path decodes the file at once and holds the picture for as
// long as the icon lives: a strip of a thousand items would hold a thousand pictures, and
// every capture would add one.
QIcon thumbnailIcon(const QString &path);

} // namespace Gallery
