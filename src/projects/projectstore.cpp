#include "projects/projectstore.h"

#include "storage/database.h"
#include "storage/sqlerror.h"
#include "storage/transaction.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace Projects {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Projects", text);
}

// Runs statement with one bound id; false and error set when it fails.
bool run(const QString &statement, const QString &placeholder, int id, QString *error)
{
    QSqlQuery query;
    query.prepare(statement);
    query.bindValue(placeholder, id);
    return Storage::execQuery(query, error);
}

Contents contents(const QString &nameSql, const QString &countSql, int id)
{
    Contents result;
    QSqlQuery name;
    name.prepare(nameSql);
    name.bindValue(QStringLiteral(":id"), id);
    if (Storage::execQuery(name) && name.next())
        result.name = name.value(0).toString();
    QSqlQuery count;
    count.prepare(countSql);
    count.bindValue(QStringLiteral(":id"), id);
    if (Storage::execQuery(count) && count.next()) {
        result.tasks = count.value(0).toInt();
        result.intervals = count.value(1).toInt();
        result.seconds = count.value(2).toLongLong();
    }
    return result;
}

// The statements of one deletion in one transaction.
bool inTransaction(const QList<QString> &statements, const QString &placeholder, int id,
                   QString *error)
{
    Storage::ScopedTransaction transaction;
    if (!transaction.begun()) {
        *error = transaction.error();
        return false;
    }
    for (const QString &statement : statements) {
        if (!run(statement, placeholder, id, error))
            return false;
    }
    return transaction.commit(error);
}

} // namespace

Contents taskContents(int tid)
{
    return contents(QStringLiteral("SELECT title FROM tasks WHERE tid = :id"),
                    QStringLiteral("SELECT 1, Count(aid), Total(length) FROM activity "
                                   "WHERE tid = :id"),
                    tid);
}

Contents projectContents(int pid)
{
    return contents(QStringLiteral("SELECT name FROM projects WHERE pid = :id"),
                    QStringLiteral("SELECT Count(DISTINCT tasks.tid), Count(activity.aid), "
                                   "Total(activity.length) FROM tasks LEFT JOIN activity ON "
                                   "activity.tid = tasks.tid WHERE tasks.pid = :id"),
                    pid);
}

bool deleteTask(int tid, QString *error)
{
    if (tid == Storage::activeTaskTid()) {
        *error = tr("The active task cannot be deleted.");
        return false;
    }
    return inTransaction({QStringLiteral("DELETE FROM activity WHERE tid = :tid"),
                          QStringLiteral("DELETE FROM task_rates WHERE tid = :tid"),
                          QStringLiteral("DELETE FROM tasks WHERE tid = :tid")},
                         QStringLiteral(":tid"), tid, error);
}

bool deleteProject(int pid, QString *error)
{
    const int active = Storage::activeTaskTid();
    if (active > 0 && Storage::taskPid(active) == pid) {
        *error = tr("The project of the active task cannot be deleted.");
        return false;
    }
    return inTransaction(
        {QStringLiteral("DELETE FROM activity WHERE tid IN (SELECT tid FROM tasks WHERE pid = "
                        ":pid)"),
         QStringLiteral("DELETE FROM task_rates WHERE tid IN (SELECT tid FROM tasks WHERE pid = "
                        ":pid)"),
         QStringLiteral("DELETE FROM tasks WHERE pid = :pid"),
         // A new project may get the pid again: it must not inherit the rate.
         QStringLiteral("DELETE FROM project_rates WHERE pid = :pid"),
         QStringLiteral("DELETE FROM projects WHERE pid = :pid")},
        QStringLiteral(":pid"), pid, error);
}

} // namespace Projects
