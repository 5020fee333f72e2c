#pragma once

#include <QString>
#include <QStringList>

namespace Capture {

// Removes the image files a crash left between writing a capture and inserting its row:
// files named after a moment later than the newest row, that no row points at, and the
// temporary files of unfinished writes. A folder that has not changed since the newest
// row's file came into it is not even listed, so a start after a clean exit costs the
// same however many screenshots there are; otherwise older files are known by the names
// in the listing alone. A file a row points at is never removed. screenshotDir and
// thumbnailDir end with a separator. Returns the paths removed.
QStringList removeOrphans(const QString &screenshotDir, const QString &thumbnailDir);

} // namespace Capture
