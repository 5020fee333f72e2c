#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <limits>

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
// with a separator. The rows are read and added on db.
//
// The folders as they were when this run began: the sweep may run later, beside this run's
// own captures, whose files and rows it must leave alone.
struct RunStart
{
    qint64 msecs = std::numeric_limits<qint64>::max(); // files named from then on are ours
    QDateTime screenshotsChanged; // the folders' modification times then; invalid: read now
    QDateTime thumbnailsChanged;
    static RunStart now(const QString &screenshotDir, const QString &thumbnailDir);
};
Sweep sweepUnrecorded(const QString &screenshotDir, const QString &thumbnailDir,
                      QSqlDatabase db = QSqlDatabase::database(), const RunStart &run = {});

} // namespace Capture
