#include "activity/resumedialog.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSqlRecord>

// The main window's once-a-second tick against a real database: what it books, to which
// task, and what it reports.
class TestActivity : public QObject
{
    Q_OBJECT

    static QSqlRecord desktopRow()
    {
        QSqlQuery query(QStringLiteral("SELECT * FROM activity WHERE type = 'Desktop'"));
        return query.next() ? query.record() : QSqlRecord();
    }

    // Used for a little over two seconds, then away (the threshold is 1 s).
    static void useThenLeave(WindowFixture &f)
    {
        f.ws->idleMs = 0;
        f.invoke("activity");
        QTest::qWait(2200);
        f.ws->idleMs = 1000;
        f.invoke("activity");
    }

private Q_SLOTS:
    void init() { Prefs::store().setValue(QLatin1String(Prefs::InactiveSecondsTotal), 1); }
    void cleanup() { Prefs::store().clear(); }

    void intervalIsBookedToTheActiveTask_data()
    {
        QTest::addColumn<bool>("taskActive");
        QTest::addRow("Task #1 active") << true;
        QTest::addRow("no active task") << false;
    }

    void intervalIsBookedToTheActiveTask()
    {
        QFETCH(bool, taskActive);
        WindowFixture f;
        if (!taskActive) {
            QSqlQuery(QStringLiteral("UPDATE tasks SET active = 0"));
            f.restart();
        }
        f.window->statusBar()->showMessage(QStringLiteral("Screenshot saved."));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QSignalSpy reports(f.window.get(), &MainWindow::updateResume);
        useThenLeave(f);

        const QSqlRecord row = desktopRow();
        QVERIFY(!row.isEmpty());
        QCOMPARE(row.value("tid").toInt(), taskActive ? 1 : -1);
        QVERIFY(row.value("title").isNull());
        QVERIFY(row.value("description").isNull());
        const qint64 begin = row.value("begin").toLongLong(), end = row.value("end").toLongLong();
        QVERIFY(begin <= before && end >= before + 2);
        QCOMPARE(row.value("length").toLongLong(), end - begin - 1);
        QCOMPARE(f.status(), QString()); // cleared while the user is away
        QCOMPARE(reports.count(), 0);

        // Back: the absence from the end of the interval to the second before now.
        QTest::qWait(1100);
        f.ws->idleMs = 0;
        f.invoke("activity");
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports[0][0].toDateTime().toSecsSinceEpoch(), end);
        QCOMPARE(reports[0][1].toDateTime().toSecsSinceEpoch(),
                 QDateTime::currentSecsSinceEpoch() - 1);
    }

    void failedInsertStaysVisible()
    {
        WindowFixture f;
        QSqlQuery(QStringLiteral("DROP TABLE activity"));
        QSignalSpy reports(f.window.get(), &MainWindow::updateResume);
        QImage desktop(64, 40, QImage::Format_RGB32);
        desktop.fill(Qt::gray);
        f.ws->desktop = desktop;
        useThenLeave(f);
        QVERIFY(f.status().contains(QStringLiteral("not saved")));
        f.invoke("shootScreen"); // a capture does not cover it up
        QVERIFY(f.status().contains(QStringLiteral("not saved")));
        // Away all the same: the return is still reported.
        QTest::qWait(1100);
        f.ws->idleMs = 0;
        f.invoke("activity");
        QCOMPARE(reports.count(), 1);
        QVERIFY(f.status().contains(QStringLiteral("not saved")));
    }

    void taskChosenInTheDialogBecomesTheActiveOne()
    {
        WindowFixture f;
        QSqlQuery(QStringLiteral("INSERT INTO projects (name, date_created) VALUES ('B', 9)"));
        QSqlQuery(QStringLiteral("INSERT INTO tasks (title, pid, active) VALUES ('Report', 2, 0)"));
        QMetaObject::invokeMethod(f.window.get(), "changeTaskResultSlot", Q_ARG(int, 2),
                                  Q_ARG(int, 2));
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM tasks WHERE active = 1")),
                 1);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")), 2);
        QCOMPARE(f.window->findChild<resumeDialog *>()->currentTaskTid(), 2);
        useThenLeave(f);
        QCOMPARE(desktopRow().value("tid").toInt(), 2);

        // A task that does not exist changes nothing.
        QMetaObject::invokeMethod(f.window.get(), "changeTaskResultSlot", Q_ARG(int, 0),
                                  Q_ARG(int, 99));
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")), 2);
        QVERIFY(!f.status().isEmpty());
    }
};

TOLVY_TEST_MAIN(TestActivity, QApplication)
#include "tst_activity.moc"
