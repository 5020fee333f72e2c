#include "capture/orphans.h"

#include "core/logging.h"
#include "storage/datadirs.h"
#include "storage/screenshotstore.h"
#include "storage/transaction.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace Capture {

namespace {

// The capture moment a file name starts with: "1400000000123-screenshot.jpg" and its
// thumbnail; -1 for a name that is not one of ours.
qint64 momentOf(const QString &fileName)
{
    const qsizetype dash = fileName.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return -1;
    bool ok = false;
    const qint64 ms = QStringView(fileName).left(dash).toLongLong(&ok);
    return ok && ms >= 0 ? ms : -1;
}

struct Newest
{
    qint64 moment = -1;      // files up to it belong to a row; -1: there is no row
    QString file, thumbnail; // of the newest row, empty when there is none
};

Newest newestRow(QSqlDatabase &db, qint64 beforeMs, bool *ok)
{
    Newest newest;
    std::optional<Storage::Screenshot> row;
    *ok = Storage::ScreenshotStore::lastAddedBefore(beforeMs / 1000, &row, db);
    if (*ok && row) {
        newest.file = row->filename;
        newest.thumbnail = row->thumbnailFilename;
        // date_created is read after the files are written: a floor when the name is odd.
        newest.moment = qMax(momentOf(QFileInfo(newest.file).fileName()), row->dateCreated * 1000);
    }
    return newest;
}

// True when nothing was added to dir after the newest row's file came into it: putting a
// file in place stamps its status-change time and the folder's modification time at
// once, and any later file, finished or not, moves the folder's time on. A file system
// that does not stamp the file just gets its folder listed.
bool unchangedSince(const QString &dir, const QString &newestFile, QDateTime folder)
{
    const QFileInfo file(newestFile);
    if (newestFile.isEmpty() || !file.exists() ||
        QFileInfo(file.absolutePath()) != QFileInfo(QDir(dir).absolutePath())) {
        return false;
    }
    const QDateTime changed = file.metadataChangeTime();
    if (!folder.isValid())
        folder = QFileInfo(QDir(dir).absolutePath()).lastModified();
    return changed.isValid() && folder.isValid() && folder <= changed;
}

// The names among candidates that a row points at, by file name: a row written under
// another path to the same folder still keeps its file. Only after a crash are there
// candidates to look up.
QSet<QString> referenced(QSqlDatabase &db, const QStringList &names)
{
    QSet<QString> found;
    // Not knowing means keeping; that LIKE ignores case only keeps more.
    if (!Storage::ScreenshotStore::fileNamesOfRowsEndingWith(names, &found, db))
        found.unite(QSet<QString>(names.cbegin(), names.cend()));
    return found;
}

// A file being written gets the final name with a dot and six letters or digits.
bool isTemporaryOf(const QString &name, const QString &finalName)
{
    if (name.size() != finalName.size() + 7 || !name.startsWith(finalName) ||
        name.at(finalName.size()) != QLatin1Char('.')) {
        return false;
    }
    for (qsizetype i = finalName.size() + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

struct Listing
{
    QStringList candidates; // names of finished files newer than the newest row
    QStringList unfinished; // names of temporary files of interrupted writes
};

Listing list(const QString &dir, const QString &suffix, qint64 after, qint64 before,
             const QString &newestFile, const QDateTime &folderChanged)
{
    Listing found;
    if (unchangedSince(dir, newestFile, folderChanged))
        return found;
    QDirIterator it(dir, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.contains(suffix))
            continue;
        const qint64 ms = momentOf(name);
        // This run's own captures, finished or being written, are none of the sweep's.
        if (ms < 0 || ms >= before)
            continue;
        const QString ours = QString::number(ms) + suffix;
        if (name == ours) {
            if (ms > after)
                found.candidates << name;
        } else if (isTemporaryOf(name, ours)) {
            found.unfinished << name;
        }
    }
    return found;
}

// One transaction for all: a start after a restore may adopt thousands.
QStringList adopt(QSqlDatabase &db, const QString &screenshotDir, const QString &thumbnailDir,
                  const QStringList &images)
{
    Storage::ScopedTransaction transaction(db);
    QStringList adopted;
    for (const QString &name : images) {
        const qint64 ms = momentOf(name);
        Storage::Screenshot row; // of no window and with no title: nothing is known of them
        row.filename = screenshotDir + name;
        row.thumbnailFilename = thumbnailDir + Storage::thumbnailFileName(ms);
        row.dateCreated = row.dateModified = ms / 1000;
        row.size = QFileInfo(row.filename).size() + QFileInfo(row.thumbnailFilename).size();
        if (Storage::ScreenshotStore::insert(row, nullptr, db) < 0)
            return {};
        adopted << row.filename;
    }
    return transaction.commit() ? adopted : QStringList();
}

} // namespace

RunStart RunStart::now(const QString &screenshotDir, const QString &thumbnailDir)
{
    RunStart run;
    run.msecs = QDateTime::currentMSecsSinceEpoch();
    run.screenshotsChanged = QFileInfo(QDir(screenshotDir).absolutePath()).lastModified();
    run.thumbnailsChanged = QFileInfo(QDir(thumbnailDir).absolutePath()).lastModified();
    return run;
}

Sweep sweepUnrecorded(const QString &screenshotDir, const QString &thumbnailDir, QSqlDatabase db,
                      const RunStart &run)
{
    Sweep sweep;
    bool known = false;
    const Newest newest = newestRow(db, run.msecs, &known);
    if (!known)
        return sweep;
    const QString image = QStringLiteral("-screenshot.jpg");
    const QString small = QStringLiteral("-t-screenshot.jpg");
    const Listing shots =
        list(screenshotDir, image, newest.moment, run.msecs, newest.file, run.screenshotsChanged);
    const Listing thumbs = list(thumbnailDir, small, newest.moment, run.msecs, newest.thumbnail,
                                run.thumbnailsChanged);

    const std::pair<const QString &, const QStringList &> unfinished[] = {
        {screenshotDir, shots.unfinished}, {thumbnailDir, thumbs.unfinished}};
    for (const auto &[dir, names] : unfinished) {
        for (const QString &name : names) {
            const QString path = dir + name;
            if (QFile::remove(path))
                sweep.removed << path;
            else
                qCWarning(lcCapture) << "Cannot remove the unfinished file" << path;
        }
    }

    // A full-size image alone, or a thumbnail alone, stays as it is: still the user's.
    const QSet<QString> thumbNames(thumbs.candidates.cbegin(), thumbs.candidates.cend());
    QStringList pairs;
    for (const QString &name : shots.candidates) {
        if (thumbNames.contains(Storage::thumbnailFileName(momentOf(name))))
            pairs << name;
    }
    if (!pairs.isEmpty()) {
        QStringList lookup = pairs;
        for (const QString &name : std::as_const(pairs))
            lookup << Storage::thumbnailFileName(momentOf(name));
        const QSet<QString> keep = referenced(db, lookup);
        QStringList orphans;
        for (const QString &name : std::as_const(pairs)) {
            if (!keep.contains(name) && !keep.contains(Storage::thumbnailFileName(momentOf(name))))
                orphans << name;
        }
        // Oldest first, so the rows' order is the captures' order.
        std::sort(orphans.begin(), orphans.end(),
                  [](const QString &a, const QString &b) { return momentOf(a) < momentOf(b); });
        sweep.adopted = adopt(db, screenshotDir, thumbnailDir, orphans);
    }
    if (!sweep.removed.isEmpty() || !sweep.adopted.isEmpty()) {
        qCInfo(lcCapture) << "Removed" << sweep.removed.size() << "unfinished file(s), adopted"
                          << sweep.adopted.size() << "screenshot(s) without a row";
    }
    return sweep;
}

} // namespace Capture
