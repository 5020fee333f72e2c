#pragma once

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

#include <atomic>

namespace Storage {

// The screenshots' share of the disk, kept within the budget the user set. The folders are
// counted once, at the start; from then on a running total follows every file written and
// removed, so that keeping the budget after a capture costs next to nothing while the
// total is below it. Past the budget the oldest full-size images go first; thumbnails go
// only when they alone pass a tenth of it. Rows are never removed: a row whose file went
// keeps an empty file name, and every row that points at a removed file loses it too.
// The counting and the removals may run on a worker with a connection of its own, while
// the window's thread reads the totals.
class DiskBudget
{
public:
    DiskBudget(const QString &screenshotDir, const QString &thumbnailDir);

    // Counts what the folders hold now. The files counted that were modified at or after
    // since are named (absolute paths): written while the count ran, they may also be
    // announced by added(), and must not be counted twice.
    QSet<QString> scan(const QDateTime &since = {});
    // Files written (a capture) or removed (a deletion) by someone else.
    void added(qint64 imageBytes, qint64 thumbnailBytes);
    void removed(qint64 imageBytes, qint64 thumbnailBytes);

    struct Removed
    {
        int images = 0;
        int thumbnails = 0;
    };
    // Removes full-size images older than maxDays (0: none for their age), then the oldest
    // full-size images while the total passes limitBytes, then the oldest thumbnails while
    // they alone pass a tenth of it.
    // The rows are read and emptied on db, a few dozen files to a transaction.
    Removed enforce(qint64 limitBytes, int maxDays, qint64 nowSecs,
                    QSqlDatabase db = QSqlDatabase::database());
    // The same with the limits the preferences hold.
    Removed enforce(qint64 nowSecs);
    // The limits the preferences hold: the budget in bytes and the days full-size images
    // are kept (0: no limit of age).
    static qint64 limitBytes();
    static int maxDays();
    // From any thread: an enforce() under way stops after the file it is at, and every
    // later one does nothing. For the way out.
    void stop() { m_stopped = true; }

    qint64 imageBytes() const { return m_imageBytes; }
    qint64 thumbnailBytes() const { return m_thumbnailBytes; }
    qint64 total() const { return m_imageBytes + m_thumbnailBytes; }

    // The days the average is taken over: the 7 before nowSecs, fewer when the first
    // screenshot is younger, so that days before there was any do not count; at least 1.
    static int averageDays(qint64 nowSecs);
    // The average added a day over those days, from the rows; a file that several rows
    // share counts once.
    static qint64 averagePerDay(qint64 nowSecs);
    // The space in use, the average a day and when the budget is reached at that rate;
    // limitMb when given instead of the stored budget, for a budget being edited.
    QString usageText(qint64 nowSecs, int limitMb = 0) const;

private:
    // Removes the next oldest file of column ("filename" or "thumbnail_filename") among the
    // rows from *cursor on; its size, or -1 when there is none left or it cannot go.
    qint64 removeOldest(bool image, qint64 *cursor, qint64 before, QSqlDatabase &db);
    void take(std::atomic<qint64> &bytes, qint64 size);

    QString m_screenshotDir;
    QString m_thumbnailDir;
    std::atomic<qint64> m_imageBytes{0};
    std::atomic<qint64> m_thumbnailBytes{0};
    std::atomic<bool> m_stopped{false};
    // The capture time up to which every older row has had that file removed: a later
    // search starts there instead of walking years of emptied rows again.
    qint64 m_imageCursor = 0;
    qint64 m_thumbnailCursor = 0;
};

} // namespace Storage
