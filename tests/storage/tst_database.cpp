#include "filehash.h"
#include "readonlyfile.h"
#include "storage/database.h"
#include "storage/projectstore.h"
#include "storage/screenshotstore.h"
#include "storage/sqlerror.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

QStringList columns(const QString &table)
{
    QSqlQuery query;
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList names;
    while (query.next())
        names << query.value(1).toString();
    return names;
}

QVariantList row(const QString &sql)
{
    QSqlQuery query;
    QVariantList values;
    if (query.exec(sql) && query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i);
    }
    return values;
}

int count(const QString &table)
{
    return row(QStringLiteral("SELECT Count(*) FROM %1").arg(table)).value(0).toInt();
}

// The four tables as the first version of the program made them.
QStringList originalSchema()
{
    return {"CREATE TABLE activity (aid INTEGER PRIMARY KEY AUTOINCREMENT,tid INTEGER,begin "
            "INTEGER,end INTEGER,length INTEGER,title TEXT,description TEXT, type TEXT)",
            "CREATE TABLE projects (description TEXT, pid INTEGER PRIMARY KEY, name TEXT, "
            "date_created NUMERIC)",
            "CREATE TABLE screenshots(window_id TEXT,window_name TEXT,thumbnail_filename "
            "TEXT, sid INTEGER PRIMARY KEY AUTOINCREMENT,filename TEXT,date_created "
            "NUMERIC,date_modified NUMERIC,size INTEGER DEFAULT(0));",
            "CREATE TABLE tasks (tid INTEGER PRIMARY KEY AUTOINCREMENT,title TEXT,description "
            "TEXT,date_created INTEGER,pid INTEGER,complete INTEGER DEFAULT (0),active INTEGER "
            "DEFAULT (0));"};
}

// Every row of every table as SQL literals, "table: 'a',1,X'00ff'": the same text means the
// same bytes and the same storage class.
QStringList quotedRows(QSqlDatabase db)
{
    QStringList lines;
    QSqlQuery tables(db);
    tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                               "NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString &table : std::as_const(names)) {
        QSqlQuery info(db);
        info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        QStringList quoted;
        while (info.next())
            quoted << QStringLiteral("quote(\"%1\")").arg(info.value(1).toString());
        QSqlQuery rows(db);
        rows.exec(
            QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QStringLiteral("||','||")), table));
        while (rows.next())
            lines << table + QStringLiteral(": ") + rows.value(0).toString();
    }
    return lines;
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    QString m_path;

    Storage::OpenResult open() { return Storage::openDatabase(m_db, m_path); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    }

    void cleanup()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        QFile::remove(m_path);
    }

    void firstStartCreatesSchemaAndDefaultRows()
    {
        const Storage::OpenResult result = open();
        QCOMPARE(result.status, Storage::OpenResult::Opened);
        QVERIFY(result.createdSchema);
        QCOMPARE(QFile::permissions(m_path) & 0x0777,
                 QFile::ReadUser | QFile::WriteUser); // nobody else reads the record

        // Readers take SELECT * rows by position.
        QCOMPARE(
            columns(QStringLiteral("activity")),
            QStringList({"aid", "tid", "begin", "end", "length", "title", "description", "type"}));
        QCOMPARE(columns(QStringLiteral("projects")),
                 QStringList({"description", "pid", "name", "date_created"}));
        QCOMPARE(columns(QStringLiteral("screenshots")),
                 QStringList({"window_id", "window_name", "thumbnail_filename", "sid", "filename",
                              "date_created", "date_modified", "size"}));
        QCOMPARE(columns(QStringLiteral("tasks")),
                 QStringList(
                     {"tid", "title", "description", "date_created", "pid", "complete", "active"}));

        const QVariantList project = row(QStringLiteral("SELECT * FROM projects"));
        QCOMPARE(project.value(0).toString(), QStringLiteral("Builtin default project"));
        QCOMPARE(project.value(1).toInt(), 1);
        QCOMPARE(project.value(2).toString(), QStringLiteral("Default project"));
        const qint64 created = project.value(3).toLongLong();
        QVERIFY(qAbs(created - QDateTime::currentSecsSinceEpoch()) < 60);

        const QVariantList task = row(QStringLiteral("SELECT * FROM tasks"));
        QCOMPARE(task.value(0).toInt(), 1);
        QCOMPARE(task.value(1).toString(), QStringLiteral("Task #1"));
        QCOMPARE(task.value(2).toString(), QStringLiteral("Default task"));
        QCOMPARE(task.value(3).toLongLong(), created);
        QCOMPARE(task.value(4).toInt(), 1);
        QCOMPARE(task.value(5).toInt(), 0);
        QCOMPARE(task.value(6).toInt(), 1);
        QCOMPARE(count(QStringLiteral("projects")), 1);
        QCOMPARE(count(QStringLiteral("tasks")), 1);
        QCOMPARE(count(QStringLiteral("screenshots")), 0);
        QCOMPARE(count(QStringLiteral("activity")), 0);
    }

    void secondStartAddsNothing()
    {
        QCOMPARE(open().status, Storage::OpenResult::Opened);
        QSqlQuery insert;
        QVERIFY(insert.exec(QStringLiteral(
            "INSERT INTO projects (description, name, date_created) VALUES ('d', 'Mine', 5)")));
        insert.finish();
        m_db.close();

        const Storage::OpenResult again = open();
        QCOMPARE(again.status, Storage::OpenResult::Opened);
        QVERIFY(!again.createdSchema);
        QCOMPARE(count(QStringLiteral("projects")), 2);
        QCOMPARE(count(QStringLiteral("tasks")), 1);
    }

    void emptyFileGetsSchema()
    {
        // What an interrupted first start leaves behind.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const Storage::OpenResult result = open();
        QCOMPARE(result.status, Storage::OpenResult::Opened);
        QVERIFY(result.createdSchema);
        QCOMPARE(count(QStringLiteral("tasks")), 1);
        QCOMPARE(row(QStringLiteral("SELECT name FROM projects")).value(0).toString(),
                 QStringLiteral("Default project"));
    }

    // The gallery's page and day queries find their rows through the index, on a new
    // file and on one from before the index (made at the next start).
    void timeIndexAtEveryStart()
    {
        auto plan = [](const QString &sql) {
            QSqlQuery query;
            query.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            QString text;
            while (query.next())
                text += query.value(3).toString() + QLatin1Char('\n');
            return text;
        };
        const QString page = QStringLiteral(
            "SELECT * FROM screenshots ORDER BY date_created DESC LIMIT 1000 OFFSET 0");
        const QString day = QStringLiteral(
            "SELECT * FROM screenshots WHERE date_created > 5 AND date_created < 9 ORDER BY "
            "date_created DESC LIMIT 1000 OFFSET 0");

        QCOMPARE(open().status, Storage::OpenResult::Opened);
        QVERIFY2(plan(page).contains(QStringLiteral("screenshots_date_created")),
                 qPrintable(plan(page)));
        QVERIFY2(plan(day).contains(QStringLiteral("screenshots_date_created")),
                 qPrintable(plan(day)));

        QSqlQuery drop;
        QVERIFY(drop.exec(QStringLiteral("DROP INDEX screenshots_date_created")));
        QVERIFY(!plan(page).contains(QStringLiteral("screenshots_date_created")));
        drop.finish();
        const int tables = row(QStringLiteral("SELECT Count(*) FROM sqlite_master WHERE type = "
                                              "'table' AND name NOT LIKE 'sqlite_%'"))
                               .value(0)
                               .toInt();
        m_db.close();
        const Storage::OpenResult again = open();
        QCOMPARE(again.status, Storage::OpenResult::Opened);
        QVERIFY(!again.createdSchema);
        QVERIFY(plan(page).contains(QStringLiteral("screenshots_date_created")));
        // Nothing else of the file changes: the same tables.
        QCOMPARE(row(QStringLiteral("SELECT Count(*) FROM sqlite_master WHERE type = 'table' "
                                    "AND name NOT LIKE 'sqlite_%'"))
                     .value(0)
                     .toInt(),
                 tables);
    }

    // The count is kept between writes; every write, and every other file, counts anew.
    void screenshotCountFollowsWrites()
    {
        QCOMPARE(open().status, Storage::OpenResult::Opened);
        QCOMPARE(Storage::ScreenshotStore::count(), 0);
        QSqlQuery write;
        QVERIFY(write.exec(QStringLiteral("INSERT INTO screenshots (filename) VALUES ('a')")));
        QVERIFY(write.exec(QStringLiteral("INSERT INTO screenshots (filename) VALUES ('b')")));
        QCOMPARE(Storage::ScreenshotStore::count(), 2);
        QCOMPARE(Storage::ScreenshotStore::count(), 2);
        QVERIFY(write.exec(QStringLiteral("DELETE FROM screenshots WHERE filename = 'a'")));
        QCOMPARE(Storage::ScreenshotStore::count(), 1);
        QVERIFY(write.exec(QStringLiteral("DELETE FROM screenshots WHERE 1")));
        QCOMPARE(Storage::ScreenshotStore::count(), 0);
        QVERIFY(write.exec(QStringLiteral("INSERT INTO screenshots (filename) VALUES ('c')")));
        QCOMPARE(Storage::ScreenshotStore::count(), 1);
        write.finish();

        // A write on another connection to the file, as the housekeeping's thread makes.
        {
            QSqlDatabase worker =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("worker"));
            QString error;
            QVERIFY2(Storage::openWorkerConnection(worker, m_path, &error), qPrintable(error));
            QVERIFY(QSqlQuery(worker).exec(
                QStringLiteral("INSERT INTO screenshots (filename) VALUES ('d')")));
            worker.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("worker"));
        QCOMPARE(Storage::ScreenshotStore::count(), 2);
        m_db.close();

        // Another file on a new connection, with as many writes behind it.
        m_path = m_dir.filePath(QStringLiteral("other.db"));
        QCOMPARE(open().status, Storage::OpenResult::Opened);
        QCOMPARE(Storage::ScreenshotStore::count(), 0);
    }

    void missingTablesAreAddedWithoutDefaultRows()
    {
        QCOMPARE(open().status, Storage::OpenResult::Opened);
        QSqlQuery drop;
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE activity")));
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE projects")));
        drop.finish();
        m_db.close();

        const Storage::OpenResult again = open();
        QVERIFY2(again.status == Storage::OpenResult::Opened, qPrintable(again.detail));
        QVERIFY(!again.createdSchema);
        QCOMPARE(columns(QStringLiteral("activity")).size(), 8);
        QCOMPARE(count(QStringLiteral("projects")), 0);
        QCOMPARE(count(QStringLiteral("tasks")), 1); // no second active task
    }

    void unusableFileIsRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("statements"); // of the other program, for "sql"
        QTest::addColumn<int>("status");
        const int cannot = Storage::OpenResult::CannotOpen, notOurs = Storage::OpenResult::NotOurs;
        QTest::addRow("directory") << "directory" << QStringList() << cannot;
        QTest::addRow("random bytes") << "random" << QStringList() << cannot;
        QTest::addRow("read-only") << "readonly" << QStringList() << cannot;
        QTest::addRow("another program's")
            << "sql"
            << QStringList{"CREATE TABLE notes (id INTEGER, body TEXT)",
                           "INSERT INTO notes VALUES (1, 'keep me')"}
            << notOurs;
        QTest::addRow("another program's table named like ours")
            << "sql"
            << QStringList{"CREATE TABLE tasks (id INTEGER PRIMARY KEY, name TEXT, done INTEGER)",
                           "INSERT INTO tasks (name) VALUES ('keep me')"}
            << notOurs;
        QTest::addRow("our tables with another column order")
            << "sql"
            << QStringList{"CREATE TABLE screenshots (sid INTEGER PRIMARY KEY, window_id TEXT, "
                           "window_name TEXT, thumbnail_filename TEXT, filename TEXT, "
                           "date_created NUMERIC, date_modified NUMERIC, size INTEGER)",
                           "INSERT INTO screenshots (filename) VALUES ('keep me')"}
            << notOurs;
        QTest::addRow("ours, from a newer version")
            << "sql" << (originalSchema() + QStringList{"PRAGMA user_version = 99"})
            << int(Storage::OpenResult::TooNew);
        QTest::addRow("ours, one version ahead")
            << "sql"
            << (originalSchema() + QStringList{"CREATE TABLE billable_titles (title TEXT)",
                                               "INSERT INTO billable_titles VALUES ('Work')",
                                               "PRAGMA user_version = 5"})
            << int(Storage::OpenResult::TooNew);
    }

    void unusableFileIsRefusedAndLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, statements);
        QFETCH(int, status);
        if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(m_path));
        } else if (kind == QLatin1String("random")) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes(8192, '\0');
            QRandomGenerator rng(42);
            for (char &c : bytes)
                c = char(rng.bounded(256));
            file.write(bytes);
        } else if (kind == QLatin1String("readonly")) {
            QVERIFY(open().status == Storage::OpenResult::Opened);
            m_db.close();
            if (!makeReadOnly(m_path))
                QSKIP("the file cannot be made read-only for root here: no chattr +i, no private "
                      "mount");
        } else {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
            other.setDatabaseName(m_path);
            QVERIFY(other.open());
            for (const QString &sql : statements)
                QVERIFY2(QSqlQuery(other).exec(sql), qPrintable(sql));
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase("other");
        }
        const QByteArray before = fileHash(m_path);

        const Storage::OpenResult result = open();
        QCOMPARE(int(result.status), status);
        QVERIFY(!result.detail.isEmpty());
        if (kind == QLatin1String("random"))
            QVERIFY2(result.detail.contains(QStringLiteral("not a database")),
                     qPrintable(result.detail));
        QVERIFY(!m_db.isOpen());
        QCOMPARE(fileHash(m_path), before);
        QVERIFY(!QFile::exists(m_path + QStringLiteral("-journal")));
        if (kind == QLatin1String("directory"))
            QDir(m_path).removeRecursively();
        makeWritable(m_path);
    }

    // A file of an earlier version, with rows and a column another tool added after ours,
    // is brought up to date in place: every row of the tables it had holds the same bytes
    // and types, and a second start changes nothing.
    void olderFileIsUpgradedInPlace_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("billable"); // the billed titles after the upgrade
        const QStringList defaults{"Not away", "Other", "Work"};
        const QStringList rows{"ALTER TABLE activity ADD COLUMN invoiced INTEGER",
                               "INSERT INTO projects (description, name, date_created) "
                               "VALUES ('', 'P', 5)",
                               "INSERT INTO tasks (title, pid, active) VALUES ('T', 1, 1)",
                               "INSERT INTO activity (tid, begin, end, length, type, invoiced) "
                               "VALUES (1, 1000, 1300, 280, 'Desktop', 7)",
                               "INSERT INTO activity (tid, begin, end, length, title, type) "
                               "VALUES (1, 1300, 1400, 99.5, 'Wörk =1', 'Away')",
                               "INSERT INTO screenshots (filename, date_created, size) "
                               "VALUES (x'00ff', '12', 3)"};
        const QStringList checkpoint{
            "CREATE TABLE activity_checkpoint (tid INTEGER, begin INTEGER, end INTEGER)",
            "INSERT INTO activity_checkpoint VALUES (1, 1400, 1460)"};
        const QStringList rates{
            "CREATE TABLE project_rates (pid INTEGER PRIMARY KEY, rate REAL NOT NULL)",
            "CREATE TABLE task_rates (tid INTEGER PRIMARY KEY, rate REAL NOT NULL)",
            "CREATE TABLE billable_titles (title TEXT PRIMARY KEY)"};
        QTest::addRow("original") << originalSchema() + rows << defaults;
        QTest::addRow("with the checkpoint")
            << originalSchema() + rows + checkpoint + QStringList{"PRAGMA user_version = 1"}
            << defaults;
        QTest::addRow("billed titles as they came")
            << originalSchema() + rows + checkpoint + rates +
                   QStringList{"INSERT INTO billable_titles VALUES ('Work'), ('Other')",
                               "PRAGMA user_version = 2"}
            << defaults;
        QTest::addRow("billed titles the user chose")
            << originalSchema() + rows + checkpoint + rates +
                   QStringList{"INSERT INTO billable_titles VALUES ('Work'), ('Meeting')",
                               "PRAGMA user_version = 2"}
            << QStringList{"Meeting", "Work"};
    }

    void olderFileIsUpgradedInPlace()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, billable);
        QStringList before;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
            other.setDatabaseName(m_path);
            QVERIFY(other.open());
            for (const QString &sql : statements)
                QVERIFY2(QSqlQuery(other).exec(sql), qPrintable(sql));
            before = quotedRows(other);
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        QVERIFY(before.size() >= 5);

        const Storage::OpenResult result = open();
        QVERIFY2(result.status == Storage::OpenResult::Opened, qPrintable(result.detail));
        QVERIFY(!result.createdSchema);
        QCOMPARE(row(QStringLiteral("PRAGMA user_version")).value(0).toInt(), 4);
        const QStringList after = quotedRows(m_db);
        for (const QString &line : std::as_const(before))
            QVERIFY2(after.contains(line), qPrintable(line));
        QCOMPARE(count(QStringLiteral("tasks")), 1);
        QCOMPARE(count(QStringLiteral("project_rates")), 0);
        QCOMPARE(count(QStringLiteral("task_rates")), 0);
        QSqlQuery titles(QStringLiteral("SELECT title FROM billable_titles ORDER BY title"));
        QStringList billed;
        while (titles.next())
            billed << titles.value(0).toString();
        QCOMPARE(billed, billable);
        titles.finish();

        m_db.close();
        const QByteArray hash = fileHash(m_path);
        QCOMPARE(open().status, Storage::OpenResult::Opened);
        m_db.close();
        QCOMPARE(fileHash(m_path), hash);
    }

    void queries_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<int>("activeTid");
        QTest::addColumn<int>("activePid");
        QTest::addColumn<int>("screenshots");

        QTest::addRow("default rows") << QStringList() << 1 << 1 << 0;
        QTest::addRow("no task active")
            << QStringList{"UPDATE tasks SET active = 0"} << -1 << 0 << 0;
        QTest::addRow("task of another project")
            << QStringList{"INSERT INTO projects (name) VALUES ('Two')",
                           "UPDATE tasks SET active = 0",
                           "INSERT INTO tasks (title, pid, active) VALUES ('T', 2, 1)"}
            << 2 << 2 << 0;
        QTest::addRow("several active: lowest tid")
            << QStringList{"UPDATE tasks SET active = 0",
                           "INSERT INTO tasks (title, pid, active) VALUES ('A', 1, 1)",
                           "INSERT INTO tasks (title, pid, active) VALUES ('B', 1, 1)"}
            << 2 << 1 << 0;
        QTest::addRow("screenshots of every day counted")
            << QStringList{"INSERT INTO screenshots (filename, date_created) VALUES ('a', 1)",
                           "INSERT INTO screenshots (filename, date_created) VALUES ('b', "
                           "2000000000)",
                           "INSERT INTO screenshots (filename, date_created) VALUES ('c', 3)"}
            << 1 << 1 << 3;
    }

    void queries()
    {
        QFETCH(QStringList, setup);
        QFETCH(int, activeTid);
        QFETCH(int, activePid);
        QFETCH(int, screenshots);
        QCOMPARE(open().status, Storage::OpenResult::Opened);
        for (const QString &sql : setup) {
            QSqlQuery query;
            QVERIFY2(query.exec(sql), qPrintable(sql));
        }
        QCOMPARE(Storage::ProjectStore::activeTaskTid(), activeTid);
        QCOMPARE(Storage::ProjectStore::taskPid(activeTid), activePid);
        QCOMPARE(Storage::ScreenshotStore::count(), screenshots);
        QCOMPARE(Storage::ProjectStore::taskPid(999), 0);
    }

    void failingStatementSaysWhy_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reason");
        QTest::addRow("cannot be prepared") << "SELECT * FROM nothere"
                                            << "no such table";
        QTest::addRow("fails when run") << "INSERT INTO projects (pid, name) VALUES (1, 'twice')"
                                        << "UNIQUE constraint";
    }

    void failingStatementSaysWhy()
    {
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        QCOMPARE(open().status, Storage::OpenResult::Opened);
        QSqlQuery query;
        query.prepare(sql);
        QString error;
        QVERIFY(!Storage::execQuery(query, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void queriesFailSoftlyWithoutDatabase()
    {
        // No open connection: the "none" values, not a crash.
        QCOMPARE(Storage::ProjectStore::activeTaskTid(), -1);
        QCOMPARE(Storage::ProjectStore::taskPid(1), 0);
        QCOMPARE(Storage::ScreenshotStore::count(), 0);
    }
};

TOLVY_TEST_MAIN(TestDatabase, QCoreApplication)
#include "tst_database.moc"
