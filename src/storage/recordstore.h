#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Storage {

// One row of the activity table: time at the computer ("Desktop"), an absence ("Away") or
// time added by hand ("Manual"), booked to a task.
struct Interval
{
    int aid = 0; // 0: not stored yet
    int tid = 0;
    qint64 begin = 0; // seconds since the epoch; the row covers [begin, end)
    qint64 end = 0;
    qint64 length = 0; // what the row books; older rows book less than end - begin
    QString title;     // a null text is stored as NULL, as the recorder leaves it
    QString description;
    QString type;

    bool operator==(const Interval &other) const;
};

// An interval as a report reads it: with its task's and project's names and the rate it
// is billed at.
struct TaskInterval : Interval
{
    int pid = 0;
    QString project;
    QString task;
    std::optional<double> rate; // per hour: the task's own, else its project's
};

// An interval of use not in the table yet: the running one as far as it has come, or one
// whose row could not be written. The checkpoint holds them for the next start and for
// other readers of the file.
struct RunningInterval
{
    int tid = 0;
    qint64 begin = 0;
    qint64 end = 0;
};

// Every statement on the activity table and its checkpoint. Rows are read by column name.
// Errors go to the log; where a caller shows them, error (when given) gets the reason. A
// write of several statements is the caller's, in its transaction. The default
// connection, unless a function takes another.
namespace RecordStore {

// The one insert of a row. A row with an aid keeps it, so that an undo brings back the
// very row; one without gets a new aid, written back into row.aid.
bool insert(Interval &row, QString *error = nullptr);
bool remove(int aid, QString *error = nullptr);

// None when there is no such row or the read failed.
std::optional<Interval> interval(int aid);
// tid's rows, oldest first by aid; empty when they cannot be read.
QList<Interval> intervalsOf(int tid);
// The rows that share a second with [begin, end), by begin; none when the read failed.
std::optional<QList<Interval>> overlapping(qint64 begin, qint64 end, QString *error = nullptr);

// The row that goes on where aid ends: its task's and its kind, beginning at its end. 0
// when there is none.
int touchingNext(int aid);

// The other rows around row's edges.
struct Neighbours
{
    bool endTaken = false;             // one covers the second at row.end, or overlaps it
    std::optional<qint64> nextBegin;   // the nearest begin after row.end
    bool beginTaken = false;           // one reaches row.begin from before
    std::optional<qint64> previousEnd; // the nearest end before row.begin
};
// None when the read failed.
std::optional<Neighbours> neighbours(const Interval &row);

// The rows of [from, to) of tasks that are there, with their names and rates, by begin
// and aid; a row without length at from or after counts too. project (a name, exactly) and
// pid narrow them to one project; empty and 0: every project. None, with error set, when
// the read failed.
std::optional<QList<TaskInterval>> taskIntervals(qint64 from, qint64 to, const QString &project,
                                                 int pid, QString *error = nullptr,
                                                 QSqlDatabase db = QSqlDatabase::database());

// What tid's rows book, by kind and title.
struct Booked
{
    QString type;
    QString title;
    qint64 seconds = 0;
};
// Empty when it cannot be read.
QList<Booked> bookedOf(int tid);

// At most count tasks that are there and have rows, the one whose row ends last first.
QList<int> recentTasks(int count);

// The checkpoint's rows in the order they were written; empty in a file that has no
// checkpoint yet (opened read-only by an older version), or when it cannot be read.
QList<RunningInterval> checkpoint(QSqlDatabase db = QSqlDatabase::database());
// The checkpoint replaced by rows, in order; none clears it.
bool replaceCheckpoint(const QList<RunningInterval> &rows, QString *error);

} // namespace RecordStore

} // namespace Storage
