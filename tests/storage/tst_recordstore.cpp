#include "projectrows.h"
#include "storage/recordstore.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using Storage::Interval;
namespace RecordStore = Storage::RecordStore;

namespace {

constexpr qint64 base = 1796112000; // 2026-12-01 08:00 UTC

Interval row(int tid, qint64 begin, qint64 end, const QString &type, const QString &title = {},
             const QString &description = {})
{
    Interval interval;
    interval.tid = tid;
    interval.begin = begin;
    interval.end = end;
    interval.length = end - begin;
    interval.type = type;
    interval.title = title;
    interval.description = description;
    return interval;
}

// A row's columns as SQL literals: NULL and '' look different.
QString stored(int aid)
{
    return Rows::value(QStringLiteral("SELECT quote(aid)||' '||quote(tid)||' '||quote(begin)||' '||"
                                      "quote(end)||' '||quote(length)||' '||quote(title)||' '||"
                                      "quote(description)||' '||quote(type) FROM activity "
                                      "WHERE aid = %1")
                           .arg(aid))
        .toString();
}

} // namespace

// The record's rows as they go in and come out, in a file as the program makes it and in
// one that another tool has added columns to.
class TestRecordStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> m_db;

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<DatabaseFixture>();
        QVERIFY(m_db->opened);
    }
    void cleanup() { m_db.reset(); }

    void rowsGoInAndComeOutAsTheyAre_data()
    {
        QTest::addColumn<QStringList>("alter");
        QTest::addRow("as the program makes it") << QStringList();
        // Named like what the report's read adds, and filled with values that are not ours:
        // a read that took them would show another project, task or rate.
        QTest::addRow("another tool's columns after ours")
            << QStringList{"ALTER TABLE activity ADD COLUMN project TEXT DEFAULT 'Theirs'",
                           "ALTER TABLE activity ADD COLUMN task TEXT DEFAULT 'Theirs'",
                           "ALTER TABLE activity ADD COLUMN pid INTEGER DEFAULT 99",
                           "ALTER TABLE activity ADD COLUMN rate REAL DEFAULT 99",
                           "ALTER TABLE activity ADD COLUMN synced INTEGER NOT NULL DEFAULT 0",
                           "ALTER TABLE activity_checkpoint ADD COLUMN host TEXT DEFAULT 'x'"};
    }
    void rowsGoInAndComeOutAsTheyAre()
    {
        QFETCH(QStringList, alter);
        for (const QString &sql : std::as_const(alter))
            QVERIFY2(Rows::exec(sql), qPrintable(sql));
        const int pid = Rows::project(QStringLiteral("Acme"));
        const int tid = Rows::task(pid, QStringLiteral("Build"));
        QVERIFY(Rows::exec(QStringLiteral("INSERT INTO project_rates (pid, rate) VALUES (?, 60)"),
                           {pid}));

        // The recorder's row leaves title and description NULL; one added by hand has
        // them; an undo brings a row back under its own aid.
        Interval desktop = row(tid, base, base + 600, QStringLiteral("Desktop"));
        Interval manual = row(tid, base + 600, base + 900, QStringLiteral("Manual"),
                              QStringLiteral("Call"), QStringLiteral("With the client"));
        Interval undone = row(tid, base + 900, base + 960, QStringLiteral("Away"),
                              QStringLiteral("Break"), QString());
        undone.aid = 500;
        QString error;
        for (Interval *interval : {&desktop, &manual, &undone})
            QVERIFY2(RecordStore::insert(*interval, &error), qPrintable(error));
        QVERIFY(desktop.aid > 0);
        QVERIFY(manual.aid > desktop.aid);
        QCOMPARE(undone.aid, 500);
        QCOMPARE(stored(desktop.aid), QStringLiteral("%1 %2 %3 %4 600 NULL NULL 'Desktop'")
                                          .arg(desktop.aid)
                                          .arg(tid)
                                          .arg(base)
                                          .arg(base + 600));
        QCOMPARE(stored(manual.aid),
                 QStringLiteral("%1 %2 %3 %4 300 'Call' 'With the client' 'Manual'")
                     .arg(manual.aid)
                     .arg(tid)
                     .arg(base + 600)
                     .arg(base + 900));

        const QList<Interval> all{desktop, manual, undone};
        QCOMPARE(RecordStore::interval(manual.aid), std::optional<Interval>(manual));
        QCOMPARE(RecordStore::intervalsOf(tid), all);
        QCOMPARE(RecordStore::overlapping(base + 599, base + 601),
                 std::optional<QList<Interval>>(QList<Interval>{desktop, manual}));
        const auto read = RecordStore::taskIntervals(base, base + 3600, QString(), 0, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->size(), all.size());
        for (int i = 0; i < all.size(); ++i) {
            const Storage::TaskInterval &got = read->at(i);
            QCOMPARE(static_cast<const Interval &>(got), all.at(i));
            QCOMPARE(got.pid, pid);
            QCOMPARE(got.project, QStringLiteral("Acme"));
            QCOMPARE(got.task, QStringLiteral("Build"));
            QCOMPARE(got.rate, std::optional<double>(60));
        }

        // The kept intervals are booked in the order they were kept, which a clock set
        // back makes other than by begin.
        const QList<Storage::RunningInterval> kept{{tid, base + 2000, base + 2100},
                                                   {tid, base + 1000, base + 1100}};
        QVERIFY2(RecordStore::replaceCheckpoint(kept, &error), qPrintable(error));
        const QList<Storage::RunningInterval> back = RecordStore::checkpoint();
        QCOMPARE(back.size(), 2);
        for (int i = 0; i < back.size(); ++i) {
            QCOMPARE(back.at(i).tid, kept.at(i).tid);
            QCOMPARE(back.at(i).begin, kept.at(i).begin);
            QCOMPARE(back.at(i).end, kept.at(i).end);
        }
        QVERIFY2(RecordStore::replaceCheckpoint({}, &error), qPrintable(error));
        QVERIFY(RecordStore::checkpoint().isEmpty());
    }

    // The command-line export opens the file read-only, so a file from before the
    // checkpoint and the rates is read as it is: its rows, without amounts.
    void olderFileIsReadWithoutCheckpointOrRates()
    {
        const QString path = m_db->path(QStringLiteral("older.db"));
        {
            QSqlDatabase older = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "older");
            older.setDatabaseName(path);
            QVERIFY(older.open());
            QSqlQuery query(older);
            for (const char *sql :
                 {"CREATE TABLE activity (aid INTEGER PRIMARY KEY AUTOINCREMENT,tid INTEGER,begin "
                  "INTEGER,end INTEGER,length INTEGER,title TEXT,description TEXT, type TEXT)",
                  "CREATE TABLE projects (description TEXT, pid INTEGER PRIMARY KEY, name TEXT, "
                  "date_created NUMERIC)",
                  "CREATE TABLE tasks (tid INTEGER PRIMARY KEY AUTOINCREMENT,title TEXT,"
                  "description TEXT,date_created INTEGER,pid INTEGER,complete INTEGER DEFAULT "
                  "(0),active INTEGER DEFAULT (0))",
                  "INSERT INTO projects (pid, name) VALUES (1, 'Old')",
                  "INSERT INTO tasks (tid, title, pid) VALUES (1, 'Task #1', 1)",
                  "INSERT INTO activity (tid, begin, end, length, type) VALUES (1, 1796112000, "
                  "1796112600, 600, 'Desktop')"})
                QVERIFY2(query.exec(QLatin1String(sql)), sql);
            older.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "export");
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QString error;
            const auto read =
                RecordStore::taskIntervals(base, base + 3600, QStringLiteral("Old"), 0, &error, db);
            QVERIFY2(read, qPrintable(error));
            QCOMPARE(read->size(), 1);
            QCOMPARE(read->first().length, qint64(600));
            QCOMPARE(read->first().task, QStringLiteral("Task #1"));
            QVERIFY(!read->first().rate);
            QVERIFY(RecordStore::checkpoint(db).isEmpty());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("export"));
    }
};

TOLVY_TEST_MAIN(TestRecordStore, QCoreApplication)
#include "tst_recordstore.moc"
