#pragma once

#include <QString>
#include <QStringList>

namespace Capture {

struct Sweep
{
    QStringList removed; // temporary files of writes a crash interrupted
    QStringList adopted; // full-size images that got a row, with their thumbnails
};

// Tidies what a crash or a restored older database left in the folders. Only the
// temporary files of unfinished writes are removed: a complete image with its thumbnail
// that no row points at, named after a moment later than the newest row (any moment when
// there is no row), is adopted and gets a row of its file name's time with an empty window
// title. Nothing the user could want back is deleted. A folder that has not changed since
// the newest row's file came into it is not even listed, so a start after a clean exit
// costs the same however many screenshots there are. screenshotDir and thumbnailDir end
// with a separator.
Sweep sweepUnrecorded(const QString &screenshotDir, const QString &thumbnailDir);

} // namespace Capture
