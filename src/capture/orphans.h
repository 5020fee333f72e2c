#pragma once

#include <QString>
#include <QStringList>

namespace Capture {

// Removes the image files a crash left between writing a capture and inserting its row:
// files named after a moment later than the newest row, that no row points at, and the
// temporary files of unfinished writes. Older files are not looked at, so the cost stays
// that of one listing of each folder however many screenshots there are; a file a row
// points at is never removed. Returns the paths removed.
QStringList removeOrphans(const QString &screenshotDir, const QString &thumbnailDir);

} // namespace Capture
