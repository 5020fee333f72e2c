#pragma once

#include <QIcon>
#include <QString>

namespace Gallery {

// The icon of a strip item: its thumbnail file, decoded when it is painted and kept in
// the pixmap cache, which has a bound. An icon made from a file name keeps every image
// it has once painted, and a strip that grows with each capture would grow without end.
QIcon thumbnailIcon(const QString &path);

} // namespace Gallery
