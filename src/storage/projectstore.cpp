#include "storage/projectstore.h"

#include "storage/database.h"
#include "storage/sqlerror.h"
#include "storage/transaction.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace Storage::ProjectStore {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Projects", text);
}

// An update of one row: false with error set when it failed or the row is gone.
bool updateOne(QSqlQuery &query, QString *error, const QString &gone)
{
    if (!execQuery(query, error))
        return false;
    if (query.numRowsAffected() < 1) {
        if (error)
            *error = gone;
        return false;
    }
    return true;
}

const QString projectColumns =
    QStringLiteral("SELECT pid, name, description, date_created FROM projects ");
const QString taskColumns = QStringLiteral(
    "SELECT tid, pid, title, description, date_created, complete, active FROM tasks ");

Project readProject(const QSqlQuery &query)
{
    Project project;
    project.pid = query.value(QStringLiteral("pid")).toInt();
    project.name = query.value(QStringLiteral("name")).toString();
    project.description = query.value(QStringLiteral("description")).toString();
    project.created = query.value(QStringLiteral("date_created")).toLongLong();
    return project;
}

Task readTask(const QSqlQuery &query)
{
    Task task;
    task.tid = query.value(QStringLiteral("tid")).toInt();
    task.pid = query.value(QStringLiteral("pid")).toInt();
    task.title = query.value(QStringLiteral("title")).toString();
    task.description = query.value(QStringLiteral("description")).toString();
    task.created = query.value(QStringLiteral("date_created")).toLongLong();
    task.complete = query.value(QStringLiteral("complete")).toInt() != 0;
    task.active = query.value(QStringLiteral("active")).toInt() != 0;
    return task;
}

NamedTask readNamedTask(const QSqlQuery &query)
{
    NamedTask task;
    task.tid = query.value(QStringLiteral("tid")).toInt();
    task.pid = query.value(QStringLiteral("pid")).toInt();
    task.title = query.value(QStringLiteral("title")).toString();
    if (!query.value(QStringLiteral("project_pid")).isNull())
        task.project = query.value(QStringLiteral("project")).toString();
    const QVariant rate = query.value(QStringLiteral("rate"));
    if (!rate.isNull())
        task.rate = rate.toDouble();
    return task;
}

// The rate a task's time is billed at, and the joins it needs, for a query on tasks t;
// NULL in a file without the rates.
QString rateColumn(bool rates)
{
    return rates ? QStringLiteral("COALESCE(tr.rate, pr.rate) AS rate")
                 : QStringLiteral("NULL AS rate");
}

QString rateJoins(bool rates)
{
    return rates ? QStringLiteral(" LEFT JOIN task_rates tr ON tr.tid = t.tid "
                                  "LEFT JOIN project_rates pr ON pr.pid = t.pid ")
                 : QStringLiteral(" ");
}

// The query prepared on db with id bound to :id, run; false when it failed.
bool runWithId(QSqlQuery &query, const QString &statement, int id, QString *error = nullptr)
{
    query.prepare(statement);
    query.bindValue(QStringLiteral(":id"), id);
    return execQuery(query, error);
}

// The statements of one deletion, each with id bound to :id, in one transaction.
bool inTransaction(const QList<QString> &statements, int id, QString *error)
{
    ScopedTransaction transaction;
    if (!transaction.begun()) {
        *error = transaction.error();
        return false;
    }
    for (const QString &statement : statements) {
        QSqlQuery query;
        if (!runWithId(query, statement, id, error))
            return false;
    }
    return transaction.commit(error);
}

Contents contents(const QString &nameSql, const QString &countSql, int id)
{
    Contents result;
    QSqlQuery name;
    if (runWithId(name, nameSql, id) && name.next())
        result.name = name.value(QStringLiteral("name")).toString();
    QSqlQuery count;
    if (runWithId(count, countSql, id) && count.next()) {
        result.tasks = count.value(QStringLiteral("tasks")).toInt();
        result.intervals = count.value(QStringLiteral("intervals")).toInt();
        result.seconds = count.value(QStringLiteral("seconds")).toLongLong();
    }
    return result;
}

std::optional<double> rateOf(const QString &sql, int id)
{
    QSqlQuery query;
    if (runWithId(query, sql, id) && query.next() && !query.value(QStringLiteral("rate")).isNull())
        return query.value(QStringLiteral("rate")).toDouble();
    return std::nullopt;
}

bool setRate(const QString &insert, const QString &remove, int id, std::optional<double> rate,
             QString *error)
{
    QSqlQuery query;
    query.prepare(rate ? insert : remove);
    if (rate)
        query.bindValue(QStringLiteral(":rate"), *rate);
    query.bindValue(QStringLiteral(":id"), id);
    return execQuery(query, error);
}

} // namespace

QList<Project> projects(Order order, QString *error, QSqlDatabase db)
{
    QString sql = projectColumns;
    switch (order) {
    case Order::ById:
        sql += QStringLiteral("ORDER BY pid");
        break;
    case Order::OldestFirst:
        sql += QStringLiteral("ORDER BY date_created, pid");
        break;
    case Order::NewestFirst:
        sql += QStringLiteral("ORDER BY date_created DESC, pid DESC");
        break;
    }
    QList<Project> result;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    if (!execQuery(query, error))
        return result;
    while (query.next())
        result << readProject(query);
    return result;
}

std::optional<Project> project(int pid)
{
    QSqlQuery query;
    if (runWithId(query, projectColumns + QStringLiteral("WHERE pid = :id"), pid) && query.next())
        return readProject(query);
    return std::nullopt;
}

int addProject(const Project &project, QString *error, QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO projects (description, name, date_created) VALUES "
                                 "(:description, :name, :date_created)"));
    query.bindValue(QStringLiteral(":description"), project.description);
    query.bindValue(QStringLiteral(":name"), project.name);
    query.bindValue(QStringLiteral(":date_created"), project.created);
    if (!execQuery(query, error))
        return -1;
    return query.lastInsertId().toInt();
}

bool updateProject(const Project &project, QString *error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE projects SET description = :description, name = :name, "
                                 "date_created = :date_created WHERE pid = :pid"));
    query.bindValue(QStringLiteral(":description"), project.description);
    query.bindValue(QStringLiteral(":name"), project.name);
    query.bindValue(QStringLiteral(":date_created"), project.created);
    query.bindValue(QStringLiteral(":pid"), project.pid);
    return updateOne(query, error, tr("The project is no longer there."));
}

QList<Task> tasksOf(int pid)
{
    QList<Task> result;
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!runWithId(query,
                   taskColumns + QStringLiteral("WHERE pid = :id ORDER BY date_created DESC"), pid))
        return result;
    while (query.next())
        result << readTask(query);
    return result;
}

std::optional<Task> task(int tid)
{
    QSqlQuery query;
    if (runWithId(query, taskColumns + QStringLiteral("WHERE tid = :id"), tid) && query.next())
        return readTask(query);
    return std::nullopt;
}

bool taskExists(int tid)
{
    return taskPresence(tid) == Presence::Present;
}

Presence taskPresence(int tid, QString *error)
{
    if (tid <= 0)
        return Presence::Absent;
    QSqlQuery query;
    if (!runWithId(query, QStringLiteral("SELECT 1 FROM tasks WHERE tid = :id"), tid, error))
        return Presence::Unknown;
    if (query.next())
        return Presence::Present;
    // A step that failed ends the rows as an empty answer does.
    if (query.lastError().isValid()) {
        if (error)
            *error = query.lastError().text();
        return Presence::Unknown;
    }
    return Presence::Absent;
}

int taskPid(int tid)
{
    QSqlQuery query;
    if (runWithId(query, QStringLiteral("SELECT pid FROM tasks WHERE tid = :id LIMIT 1"), tid) &&
        query.next())
        return query.value(QStringLiteral("pid")).toInt();
    return 0;
}

int addTask(const Task &task, QString *error, QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO tasks (title, description, date_created, pid, active) VALUES "
                       "(:title, :description, :date_created, :pid, 0)"));
    query.bindValue(QStringLiteral(":title"), task.title);
    query.bindValue(QStringLiteral(":description"), task.description);
    query.bindValue(QStringLiteral(":date_created"), task.created);
    query.bindValue(QStringLiteral(":pid"), task.pid);
    if (!execQuery(query, error))
        return -1;
    return query.lastInsertId().toInt();
}

bool updateTask(const Task &task, QString *error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE tasks SET title = :title, description = :description, "
                                 "date_created = :date_created, pid = :pid WHERE tid = :tid"));
    query.bindValue(QStringLiteral(":title"), task.title);
    query.bindValue(QStringLiteral(":description"), task.description);
    query.bindValue(QStringLiteral(":date_created"), task.created);
    query.bindValue(QStringLiteral(":pid"), task.pid);
    query.bindValue(QStringLiteral(":tid"), task.tid);
    return updateOne(query, error, tr("The task is no longer there."));
}

bool setComplete(int tid, bool complete, QString *error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE tasks SET complete = :complete WHERE tid = :tid"));
    query.bindValue(QStringLiteral(":complete"), complete ? 1 : 0);
    query.bindValue(QStringLiteral(":tid"), tid);
    return execQuery(query, error);
}

std::optional<NamedTask> namedTask(int tid, QString *error, QSqlDatabase db)
{
    const bool rates = hasRates(db);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT t.tid AS tid, t.pid AS pid, t.title AS title, p.pid AS "
                                 "project_pid, p.name AS project, %1 FROM tasks t LEFT JOIN "
                                 "projects p ON p.pid = t.pid%2WHERE t.tid = :tid")
                      .arg(rateColumn(rates), rateJoins(rates)));
    query.bindValue(QStringLiteral(":tid"), tid);
    if (execQuery(query, error) && query.next())
        return readNamedTask(query);
    return std::nullopt;
}

QList<NamedTask> namedTasks()
{
    QList<NamedTask> result;
    const bool rates = hasRates();
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT t.tid AS tid, t.pid AS pid, t.title AS title, p.pid AS "
                                 "project_pid, p.name AS project, %1 FROM tasks t JOIN projects p "
                                 "ON p.pid = t.pid%2ORDER BY p.name, t.title")
                      .arg(rateColumn(rates), rateJoins(rates)));
    if (!execQuery(query))
        return result;
    while (query.next())
        result << readNamedTask(query);
    return result;
}

int activeTaskTid()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT tid FROM tasks WHERE active = 1 ORDER BY tid LIMIT 1"));
    if (execQuery(query) && query.next())
        return query.value(QStringLiteral("tid")).toInt();
    return -1;
}

bool setActiveTask(int tid, QString *error, QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE tasks SET active = (tid = :tid) "
                                 "WHERE EXISTS (SELECT 1 FROM tasks WHERE tid = :tid2)"));
    query.bindValue(QStringLiteral(":tid"), tid);
    query.bindValue(QStringLiteral(":tid2"), tid);
    return updateOne(query, error, QStringLiteral("There is no task %1.").arg(tid));
}

Contents taskContents(int tid)
{
    return contents(QStringLiteral("SELECT title AS name FROM tasks WHERE tid = :id"),
                    QStringLiteral("SELECT 1 AS tasks, Count(aid) AS intervals, Total(length) "
                                   "AS seconds FROM activity WHERE tid = :id"),
                    tid);
}

Contents projectContents(int pid)
{
    return contents(QStringLiteral("SELECT name FROM projects WHERE pid = :id"),
                    QStringLiteral("SELECT Count(DISTINCT tasks.tid) AS tasks, Count(activity.aid) "
                                   "AS intervals, Total(activity.length) AS seconds FROM tasks "
                                   "LEFT JOIN activity ON activity.tid = tasks.tid WHERE "
                                   "tasks.pid = :id"),
                    pid);
}

bool deleteTask(int tid, QString *error)
{
    if (tid == activeTaskTid()) {
        *error = tr("The active task cannot be deleted.");
        return false;
    }
    return inTransaction({QStringLiteral("DELETE FROM activity WHERE tid = :id"),
                          QStringLiteral("DELETE FROM task_rates WHERE tid = :id"),
                          QStringLiteral("DELETE FROM tasks WHERE tid = :id")},
                         tid, error);
}

bool deleteProject(int pid, QString *error)
{
    const int active = activeTaskTid();
    if (active > 0 && taskPid(active) == pid) {
        *error = tr("The project of the active task cannot be deleted.");
        return false;
    }
    return inTransaction(
        {QStringLiteral("DELETE FROM activity WHERE tid IN (SELECT tid FROM tasks WHERE pid = "
                        ":id)"),
         QStringLiteral("DELETE FROM task_rates WHERE tid IN (SELECT tid FROM tasks WHERE pid = "
                        ":id)"),
         QStringLiteral("DELETE FROM tasks WHERE pid = :id"),
         // A new project may get the pid again: it must not inherit the rate.
         QStringLiteral("DELETE FROM project_rates WHERE pid = :id"),
         QStringLiteral("DELETE FROM projects WHERE pid = :id")},
        pid, error);
}

bool hasRates(QSqlDatabase db)
{
    return hasTable(db, QStringLiteral("project_rates"));
}

std::optional<double> projectRate(int pid)
{
    return rateOf(QStringLiteral("SELECT rate FROM project_rates WHERE pid = :id"), pid);
}

std::optional<double> taskRate(int tid)
{
    return rateOf(QStringLiteral("SELECT rate FROM task_rates WHERE tid = :id"), tid);
}

bool setProjectRate(int pid, std::optional<double> rate, QString *error)
{
    return setRate(
        QStringLiteral("INSERT OR REPLACE INTO project_rates (pid, rate) VALUES (:id, :rate)"),
        QStringLiteral("DELETE FROM project_rates WHERE pid = :id"), pid, rate, error);
}

bool setTaskRate(int tid, std::optional<double> rate, QString *error)
{
    return setRate(
        QStringLiteral("INSERT OR REPLACE INTO task_rates (tid, rate) VALUES (:id, :rate)"),
        QStringLiteral("DELETE FROM task_rates WHERE tid = :id"), tid, rate, error);
}

QStringList billableTitles(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT title FROM billable_titles ORDER BY title"));
    if (!execQuery(query))
        return DefaultBillableTitles;
    QStringList titles;
    while (query.next())
        titles << query.value(QStringLiteral("title")).toString();
    return titles;
}

bool setBillableTitles(const QStringList &titles, QString *error)
{
    ScopedTransaction transaction;
    if (!transaction.begun()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    QSqlQuery clear;
    clear.prepare(QStringLiteral("DELETE FROM billable_titles"));
    if (!execQuery(clear, error))
        return false;
    for (const QString &title : titles) {
        QSqlQuery insert;
        insert.prepare(QStringLiteral("INSERT OR IGNORE INTO billable_titles (title) VALUES (:t)"));
        insert.bindValue(QStringLiteral(":t"), title.trimmed());
        if (!title.trimmed().isEmpty() && !execQuery(insert, error))
            return false;
    }
    return transaction.commit(error);
}

} // namespace Storage::ProjectStore
