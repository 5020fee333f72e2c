#pragma once

#include <QIcon>
#include <QRgb>
#include <QString>

namespace Gallery {

// The icon of a thumbnail file, read when it is painted. A QIcon made straight from a path
// decodes the file at once and holds the picture for as long as the icon lives: a strip of
// a thousand items would hold a thousand pictures, and every capture would add one. These
// keep only the pictures painted last, a few megabytes' worth. Without a readable file
// (an empty path is none) the icon draws a placeholder as large as it is asked to be.
QIcon thumbnailIcon(const QString &path);

inline constexpr QRgb PlaceholderFill = 0xffe8e8e8;
inline constexpr QRgb PlaceholderFrame = 0xffb0b0b0;

// Forgets the pictures kept, as a new list does.
void clearThumbnailCache();

} // namespace Gallery
