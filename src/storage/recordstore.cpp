#include "storage/recordstore.h"

#include "storage/database.h"
#include "storage/sqlerror.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace Storage {

bool Interval::operator==(const Interval &o) const
{
    return aid == o.aid && tid == o.tid && begin == o.begin && end == o.end && length == o.length &&
           title == o.title && description == o.description && type == o.type;
}

namespace RecordStore {

namespace {

const QString intervalColumns =
    QStringLiteral("SELECT aid, tid, begin, end, length, title, description, type FROM activity ");

// Where an interval's columns are in a result, found by name once: a report reads
// thousands of rows.
class IntervalReader
{
public:
    explicit IntervalReader(const QSqlRecord &record)
        : m_aid(record.indexOf(QStringLiteral("aid"))),
          m_tid(record.indexOf(QStringLiteral("tid"))),
          m_begin(record.indexOf(QStringLiteral("begin"))),
          m_end(record.indexOf(QStringLiteral("end"))),
          m_length(record.indexOf(QStringLiteral("length"))),
          m_title(record.indexOf(QStringLiteral("title"))),
          m_description(record.indexOf(QStringLiteral("description"))),
          m_type(record.indexOf(QStringLiteral("type")))
    {
    }

    void read(const QSqlQuery &query, Interval &row) const
    {
        row.aid = query.value(m_aid).toInt();
        row.tid = query.value(m_tid).toInt();
        row.begin = query.value(m_begin).toLongLong();
        row.end = query.value(m_end).toLongLong();
        row.length = query.value(m_length).toLongLong();
        row.title = query.value(m_title).toString();
        row.description = query.value(m_description).toString();
        row.type = query.value(m_type).toString();
    }

    Interval read(const QSqlQuery &query) const
    {
        Interval row;
        read(query, row);
        return row;
    }

private:
    int m_aid, m_tid, m_begin, m_end, m_length, m_title, m_description, m_type;
};

QList<Interval> readAll(QSqlQuery &query)
{
    QList<Interval> rows;
    const IntervalReader reader(query.record());
    while (query.next())
        rows << reader.read(query);
    return rows;
}

} // namespace

bool insert(Interval &row, QString *error)
{
    QSqlQuery query;
    query.prepare(row.aid > 0
                      ? QStringLiteral("INSERT INTO activity (aid, tid, begin, end, length, title, "
                                       "description, type) VALUES (:aid, :tid, :begin, :end, "
                                       ":length, :title, :description, :type)")
                      : QStringLiteral("INSERT INTO activity (tid, begin, end, length, title, "
                                       "description, type) VALUES (:tid, :begin, :end, :length, "
                                       ":title, :description, :type)"));
    if (row.aid > 0)
        query.bindValue(QStringLiteral(":aid"), row.aid);
    query.bindValue(QStringLiteral(":tid"), row.tid);
    query.bindValue(QStringLiteral(":begin"), row.begin);
    query.bindValue(QStringLiteral(":end"), row.end);
    query.bindValue(QStringLiteral(":length"), row.length);
    query.bindValue(QStringLiteral(":title"), row.title);
    query.bindValue(QStringLiteral(":description"), row.description);
    query.bindValue(QStringLiteral(":type"), row.type);
    if (!execQuery(query, error))
        return false;
    if (row.aid <= 0)
        row.aid = query.lastInsertId().toInt();
    return true;
}

bool remove(int aid, QString *error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM activity WHERE aid = :aid"));
    query.bindValue(QStringLiteral(":aid"), aid);
    return execQuery(query, error);
}

std::optional<Interval> interval(int aid)
{
    QSqlQuery query;
    query.prepare(intervalColumns + QStringLiteral("WHERE aid = :aid"));
    query.bindValue(QStringLiteral(":aid"), aid);
    if (!execQuery(query) || !query.next())
        return std::nullopt;
    return IntervalReader(query.record()).read(query);
}

QList<Interval> intervalsOf(int tid)
{
    QSqlQuery query;
    query.prepare(intervalColumns + QStringLiteral("WHERE tid = :tid ORDER BY aid"));
    query.bindValue(QStringLiteral(":tid"), tid);
    if (!execQuery(query))
        return {};
    return readAll(query);
}

std::optional<QList<Interval>> overlapping(qint64 begin, qint64 end, QString *error)
{
    QSqlQuery query;
    query.prepare(intervalColumns +
                  QStringLiteral("WHERE begin < :end AND end > :begin ORDER BY begin"));
    query.bindValue(QStringLiteral(":begin"), begin);
    query.bindValue(QStringLiteral(":end"), end);
    if (!execQuery(query, error))
        return std::nullopt;
    return readAll(query);
}

int touchingNext(int aid)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT n.aid AS aid FROM activity a JOIN activity n ON n.tid = "
                                 "a.tid AND n.begin = a.end AND n.type = a.type AND n.aid != a.aid "
                                 "WHERE a.aid = :aid LIMIT 1"));
    query.bindValue(QStringLiteral(":aid"), aid);
    return execQuery(query) && query.next() ? query.value(QStringLiteral("aid")).toInt() : 0;
}

std::optional<Neighbours> neighbours(const Interval &row)
{
    // A row that overlaps an edge (a clock set back) takes it as much as one that covers it.
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "SELECT (SELECT Count(*) FROM activity WHERE aid != :aid AND begin <= :end AND "
        "end > :end) AS end_taken, (SELECT MIN(begin) FROM activity WHERE aid != :aid AND "
        "begin > :end) AS next_begin, (SELECT Count(*) FROM activity WHERE aid != :aid AND "
        "begin < :begin AND end >= :begin) AS begin_taken, (SELECT MAX(end) FROM activity "
        "WHERE aid != :aid AND end < :begin) AS previous_end"));
    query.bindValue(QStringLiteral(":aid"), row.aid);
    query.bindValue(QStringLiteral(":begin"), row.begin);
    query.bindValue(QStringLiteral(":end"), row.end);
    if (!execQuery(query) || !query.next())
        return std::nullopt;
    const auto time = [&](const QString &column) -> std::optional<qint64> {
        const QVariant value = query.value(column);
        if (value.isNull())
            return std::nullopt;
        return value.toLongLong();
    };
    Neighbours around;
    around.endTaken = query.value(QStringLiteral("end_taken")).toInt() != 0;
    around.nextBegin = time(QStringLiteral("next_begin"));
    around.beginTaken = query.value(QStringLiteral("begin_taken")).toInt() != 0;
    around.previousEnd = time(QStringLiteral("previous_end"));
    return around;
}

std::optional<QList<TaskInterval>> taskIntervals(qint64 from, qint64 to, const QString &project,
                                                 int pid, QString *error, QSqlDatabase db)
{
    // A file opened read-only by an older version has no rates yet: no amounts then.
    const bool rates = hasTable(db, QStringLiteral("project_rates"));
    QString sql = QStringLiteral(
        "SELECT a.aid AS aid, a.tid AS tid, a.begin AS begin, a.end AS end, a.length AS length, "
        "a.title AS title, a.description AS description, a.type AS type, t.pid AS pid, "
        "p.name AS project, t.title AS task, %1 AS rate FROM activity a "
        "JOIN tasks t ON t.tid = a.tid JOIN projects p ON p.pid = t.pid %2 "
        "WHERE a.begin < :to AND (a.end > :from OR a.begin >= :from2) %3 "
        "ORDER BY a.begin, a.aid");
    QString where;
    if (!project.isEmpty())
        where += QStringLiteral(" AND p.name = :project");
    if (pid > 0)
        where += QStringLiteral(" AND p.pid = :pid");
    sql = sql.arg(rates ? QStringLiteral("COALESCE(tr.rate, pr.rate)") : QStringLiteral("NULL"),
                  rates ? QStringLiteral("LEFT JOIN task_rates tr ON tr.tid = t.tid "
                                         "LEFT JOIN project_rates pr ON pr.pid = t.pid")
                        : QString(),
                  where);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    query.bindValue(QStringLiteral(":from"), from);
    query.bindValue(QStringLiteral(":from2"), from);
    query.bindValue(QStringLiteral(":to"), to);
    if (!project.isEmpty())
        query.bindValue(QStringLiteral(":project"), project);
    if (pid > 0)
        query.bindValue(QStringLiteral(":pid"), pid);
    if (!execQuery(query, error))
        return std::nullopt;
    const QSqlRecord record = query.record();
    const IntervalReader reader(record);
    const int pidColumn = record.indexOf(QStringLiteral("pid"));
    const int projectColumn = record.indexOf(QStringLiteral("project"));
    const int taskColumn = record.indexOf(QStringLiteral("task"));
    const int rateColumn = record.indexOf(QStringLiteral("rate"));
    QList<TaskInterval> rows;
    while (query.next()) {
        TaskInterval row;
        reader.read(query, row);
        row.pid = query.value(pidColumn).toInt();
        row.project = query.value(projectColumn).toString();
        row.task = query.value(taskColumn).toString();
        if (const QVariant rate = query.value(rateColumn); !rate.isNull())
            row.rate = rate.toDouble();
        rows << row;
    }
    return rows;
}

QList<Booked> bookedOf(int tid)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT type, title, Total(length) AS seconds FROM activity "
                                 "WHERE tid = :tid GROUP BY type, title"));
    query.bindValue(QStringLiteral(":tid"), tid);
    QList<Booked> booked;
    if (!execQuery(query))
        return booked;
    while (query.next()) {
        booked << Booked{query.value(QStringLiteral("type")).toString(),
                         query.value(QStringLiteral("title")).toString(),
                         query.value(QStringLiteral("seconds")).toLongLong()};
    }
    return booked;
}

QList<int> recentTasks(int count)
{
    QSqlQuery query;
    // A row may be booked to a task by hand long after it ended: its end orders it.
    query.prepare(QStringLiteral("SELECT activity.tid AS tid FROM activity JOIN tasks ON "
                                 "tasks.tid = activity.tid GROUP BY activity.tid ORDER BY "
                                 "MAX(activity.end) DESC LIMIT :count"));
    query.bindValue(QStringLiteral(":count"), count);
    QList<int> tids;
    if (!execQuery(query))
        return tids;
    while (query.next())
        tids << query.value(QStringLiteral("tid")).toInt();
    return tids;
}

QList<RunningInterval> checkpoint(QSqlDatabase db)
{
    QList<RunningInterval> rows;
    if (!hasTable(db, QStringLiteral("activity_checkpoint")))
        return rows;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT tid, begin, end FROM activity_checkpoint ORDER BY rowid"));
    if (!execQuery(query))
        return rows;
    while (query.next()) {
        rows << RunningInterval{query.value(QStringLiteral("tid")).toInt(),
                                query.value(QStringLiteral("begin")).toLongLong(),
                                query.value(QStringLiteral("end")).toLongLong()};
    }
    return rows;
}

bool replaceCheckpoint(const QList<RunningInterval> &rows, QString *error)
{
    QSqlQuery clear;
    clear.prepare(QStringLiteral("DELETE FROM activity_checkpoint"));
    if (!execQuery(clear, error))
        return false;
    for (const RunningInterval &row : rows) {
        QSqlQuery insert;
        insert.prepare(QStringLiteral(
            "INSERT INTO activity_checkpoint (tid, begin, end) VALUES (:tid, :begin, :end)"));
        insert.bindValue(QStringLiteral(":tid"), row.tid);
        insert.bindValue(QStringLiteral(":begin"), row.begin);
        insert.bindValue(QStringLiteral(":end"), row.end);
        if (!execQuery(insert, error))
            return false;
    }
    return true;
}

} // namespace RecordStore

} // namespace Storage
