#pragma once

#include <QSqlQuery>
#include <QVariant>

// Rows for the projects, tasks and activity tables, written the way the program writes
// them; each returns the new row's id, or -1.
namespace Rows {

inline int insert(const QString &sql, const QVariantList &values)
{
    QSqlQuery query;
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() ? query.lastInsertId().toInt() : -1;
}

// Runs one statement with its values bound in order; false when it fails.
inline bool exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query;
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

inline int project(const QString &name, qint64 created = 1000, const QString &description = {})
{
    return insert(QStringLiteral("INSERT INTO projects (description, name, date_created) "
                                 "VALUES (?, ?, ?)"),
                  {description, name, created});
}

inline int task(int pid, const QString &title, qint64 created = 1000, int active = 0,
                const QString &description = {})
{
    return insert(QStringLiteral("INSERT INTO tasks (title, description, date_created, pid, "
                                 "active) VALUES (?, ?, ?, ?, ?)"),
                  {title, description, created, pid, active});
}

inline int activity(int tid, qint64 begin, qint64 end, qint64 length,
                    const QString &title = QStringLiteral("Desktop"),
                    const QString &type = QStringLiteral("Desktop"))
{
    return insert(QStringLiteral("INSERT INTO activity (tid, begin, end, length, title, "
                                 "description, type) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {tid, begin, end, length, title, QString(), type});
}

// The first column of the first row of sql, or an invalid value.
inline QVariant value(const QString &sql)
{
    QSqlQuery query;
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

// The tids flagged active, in tid order.
inline QList<int> activeTids()
{
    QList<int> tids;
    QSqlQuery query(QStringLiteral("SELECT tid FROM tasks WHERE active = 1 ORDER BY tid"));
    while (query.next())
        tids << query.value(0).toInt();
    return tids;
}

} // namespace Rows

#include "storage/database.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

// A fresh program database on the default connection, for tests without a main window.
class DatabaseFixture
{
public:
    DatabaseFixture()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        opened = Storage::openDatabase(db, m_dir.filePath(QStringLiteral("tolvy.db"))).status ==
                 Storage::OpenResult::Opened;
    }
    ~DatabaseFixture()
    {
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    bool opened = false;

private:
    QTemporaryDir m_dir;
};
