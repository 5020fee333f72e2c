#include "core/money.h"
#include "projectrows.h"
#include "storage/projectstore.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using Storage::ProjectStore::Order;
namespace Store = Storage::ProjectStore;

class TestProjectStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The export reads a file as it is, read-only: one from a version before the rates, or
    // one whose tables were made in another column order, reads as ours does.
    void rowsAreReadByName_data()
    {
        QTest::addColumn<QStringList>("schema");
        QTest::addColumn<bool>("rates");
        QTest::addRow("ours")
            << QStringList{"CREATE TABLE projects (description TEXT, pid INTEGER PRIMARY KEY, "
                           "name TEXT, date_created NUMERIC)",
                           "CREATE TABLE tasks (tid INTEGER PRIMARY KEY AUTOINCREMENT, title "
                           "TEXT, description TEXT, date_created INTEGER, pid INTEGER, complete "
                           "INTEGER DEFAULT (0), active INTEGER DEFAULT (0))",
                           "CREATE TABLE project_rates (pid INTEGER PRIMARY KEY, rate REAL)",
                           "CREATE TABLE task_rates (tid INTEGER PRIMARY KEY, rate REAL)"}
            << true;
        QTest::addRow("other column order, no rates")
            << QStringList{"CREATE TABLE projects (date_created NUMERIC, name TEXT, pid INTEGER "
                           "PRIMARY KEY, description TEXT)",
                           "CREATE TABLE tasks (active INTEGER DEFAULT (0), complete INTEGER "
                           "DEFAULT (0), pid INTEGER, date_created INTEGER, description TEXT, "
                           "title TEXT, tid INTEGER PRIMARY KEY AUTOINCREMENT)"}
            << false;
    }

    void rowsAreReadByName()
    {
        QFETCH(QStringList, schema);
        QFETCH(bool, rates);
        QTemporaryDir dir;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
            db.setDatabaseName(dir.filePath(QStringLiteral("old.db")));
            QVERIFY(db.open());
            for (const QString &sql : schema)
                QVERIFY2(Rows::exec(sql), qPrintable(sql));
            QVERIFY(Rows::exec("INSERT INTO projects (pid, name, description, date_created) "
                               "VALUES (7, 'Client', 'Their site', 500)"));
            QVERIFY(Rows::exec("INSERT INTO projects (pid, name, description, date_created) "
                               "VALUES (3, 'Own', '', 900)"));
            QVERIFY(Rows::exec("INSERT INTO tasks (tid, title, description, date_created, pid, "
                               "complete, active) VALUES (4, 'Design', 'Pages', 600, 7, 1, 0)"));
            QVERIFY(Rows::exec("INSERT INTO tasks (tid, title, description, date_created, pid, "
                               "complete, active) VALUES (9, 'Build', '', 700, 7, 0, 1)"));
            if (rates)
                QVERIFY(Rows::exec("INSERT INTO project_rates (pid, rate) VALUES (7, 80)"));

            QCOMPARE(Store::hasRates(), rates);
            const QList<Storage::Project> projects = Store::projects(Order::NewestFirst);
            QCOMPARE(projects.size(), 2);
            QCOMPARE(projects.at(0).pid, 3);
            const Storage::Project &client = projects.at(1);
            QCOMPARE(client.pid, 7);
            QCOMPARE(client.name, QStringLiteral("Client"));
            QCOMPARE(client.description, QStringLiteral("Their site"));
            QCOMPARE(client.created, qint64(500));

            const QList<Storage::Task> tasks = Store::tasksOf(7);
            QCOMPARE(tasks.size(), 2);
            QCOMPARE(tasks.at(0).tid, 9); // the newer
            QVERIFY(tasks.at(0).active);
            QVERIFY(!tasks.at(0).complete);
            const Storage::Task &design = tasks.at(1);
            QCOMPARE(design.tid, 4);
            QCOMPARE(design.pid, 7);
            QCOMPARE(design.title, QStringLiteral("Design"));
            QCOMPARE(design.description, QStringLiteral("Pages"));
            QCOMPARE(design.created, qint64(600));
            QVERIFY(design.complete);
            QVERIFY(!design.active);
            QCOMPARE(Store::activeTaskTid(), 9);

            QString error;
            const std::optional<Storage::NamedTask> named = Store::namedTask(4, &error);
            QVERIFY2(named, qPrintable(error));
            QCOMPARE(named->title, QStringLiteral("Design"));
            QCOMPARE(named->project, std::optional(QStringLiteral("Client")));
            QCOMPARE(named->rate, rates ? std::optional(80.0) : std::nullopt);
            QCOMPARE(Store::namedTasks().size(), 2);
            QCOMPARE(Store::namedTasks().at(0).title, QStringLiteral("Build"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    // Money takes a rate to four decimals: the store keeps them, whichever way it is read.
    void rateKeepsFourDecimals_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("cents");
        QTest::addRow("whole") << 120.0 << qint64(3600) << qint64(12000);
        QTest::addRow("half a unit") << 85.5 << qint64(1800) << qint64(4275);
        QTest::addRow("four decimals") << 12.3456 << qint64(360000) << qint64(123456);
        QTest::addRow("the smallest step") << 0.0001 << qint64(360000) << qint64(1);
        QTest::addRow("large") << 99999.9999 << qint64(36) << qint64(100000);
    }

    void rateKeepsFourDecimals()
    {
        QFETCH(double, rate);
        QFETCH(qint64, seconds);
        QFETCH(qint64, cents);
        DatabaseFixture f;
        QVERIFY(f.opened);
        const int pid = Rows::project("Billed");
        const int tid = Rows::task(pid, "Design");

        QVERIFY(Store::setProjectRate(pid, rate));
        QCOMPARE(Store::projectRate(pid), std::optional(rate));
        // Without a rate of its own a task is billed at its project's.
        QCOMPARE(Store::namedTask(tid)->rate, std::optional(rate));
        QVERIFY(Store::setTaskRate(tid, rate));
        QVERIFY(Store::setProjectRate(pid, 1));
        QCOMPARE(Store::taskRate(tid), std::optional(rate));
        const std::optional<double> billed = Store::namedTask(tid)->rate;
        QCOMPARE(billed, std::optional(rate));
        QCOMPARE(Money::centsFor(seconds, *billed), cents);

        QVERIFY(Store::setTaskRate(tid, std::nullopt));
        QCOMPARE(Store::taskRate(tid), std::nullopt);
        QCOMPARE(Store::namedTask(tid)->rate, std::optional(1.0));
    }

    // A row deleted meanwhile is not reported as saved.
    void updateOfARowThatIsGone()
    {
        DatabaseFixture f;
        QVERIFY(f.opened);
        const int pid = Rows::project("Gone");
        const int tid = Rows::task(pid, "Gone too");
        QVERIFY(Rows::exec("DELETE FROM tasks WHERE tid = ?", {tid}));
        QVERIFY(Rows::exec("DELETE FROM projects WHERE pid = ?", {pid}));
        QString error;
        QVERIFY(!Store::updateProject({pid, "Renamed", {}, 1}, &error));
        QCOMPARE(error, QStringLiteral("The project is no longer there."));
        error.clear();
        QVERIFY(!Store::updateTask({tid, 1, "Renamed", {}, 1, false, false}, &error));
        QCOMPARE(error, QStringLiteral("The task is no longer there."));
    }
};

TOLVY_TEST_MAIN(TestProjectStore, QCoreApplication)
#include "tst_projectstore.moc"
