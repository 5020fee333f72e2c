#include "activity/activityrecorder.h"
#include "ui/activity/resumedialog.h"
#include "answers.h"
#include "ui/projects/task.h"
#include "ui/projects/tasktabwidget.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QSystemTrayIcon>

#include <csignal>

// The main window's once-a-second tick against a real database and a fake clock: what it
// books, to which task, what it reports, and that every way out books the running interval.
class TestActivity : public QObject
{
    Q_OBJECT

    static QList<QSqlRecord> desktopRows()
    {
        QList<QSqlRecord> rows;
        QSqlQuery query(
            QStringLiteral("SELECT * FROM activity WHERE type = 'Desktop' ORDER BY aid"));
        while (query.next())
            rows << query.record();
        return rows;
    }
    static QSqlRecord desktopRow() { return desktopRows().value(0); }

    static qint64 now(WindowFixture &f) { return f.clock.wallMSecs() / 1000; }

    // The user works for seconds, one tick a second.
    static void work(WindowFixture &f, int seconds)
    {
        f.ws->idleMs = 0;
        for (int i = 0; i < seconds; ++i) {
            f.clock.advanceSecs(1);
            f.tick();
        }
    }
    // Used for two seconds, then away (the threshold is 1 s).
    static void useThenLeave(WindowFixture &f)
    {
        work(f, 2);
        f.clock.advanceSecs(1);
        f.ws->idleMs = 1000;
        f.tick();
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
        const qint64 start = now(f);
        QSignalSpy reports(&f.context->recorder(), &ActivityRecorder::absenceReported);
        useThenLeave(f);

        QCOMPARE(reports.count(), 0);
        if (!taskActive) {
            // A row of no task would show in no tab and be billed to no one.
            QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM activity")), 0);
            QVERIFY(f.status().contains(QStringLiteral("not saved")));
            return;
        }
        const QSqlRecord row = desktopRow();
        QVERIFY(!row.isEmpty());
        QCOMPARE(row.value("tid").toInt(), 1);
        QVERIFY(row.value("title").isNull());
        QVERIFY(row.value("description").isNull());
        // It ends at the last input, and its length is its range.
        const qint64 begin = row.value("begin").toLongLong(), end = row.value("end").toLongLong();
        QCOMPARE(begin, start);
        QCOMPARE(end, now(f) - 1);
        QCOMPARE(row.value("length").toLongLong(), end - begin);
        QCOMPARE(f.status(), QString()); // cleared while the user is away

        // Back: the absence from the last input to the return, where the next use begins.
        f.clock.advanceSecs(40);
        f.ws->idleMs = 0;
        f.tick();
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports[0][0].toDateTime().toSecsSinceEpoch(), end);
        QCOMPARE(reports[0][1].toDateTime().toSecsSinceEpoch(), now(f));
    }

    void failedInsertStaysVisible()
    {
        WindowFixture f;
        QSqlQuery(QStringLiteral("DROP TABLE activity"));
        QSignalSpy reports(&f.context->recorder(), &ActivityRecorder::absenceReported);
        QImage desktop(64, 40, QImage::Format_RGB32);
        desktop.fill(Qt::gray);
        f.ws->desktop = desktop;
        useThenLeave(f);
        QVERIFY(f.status().contains(QStringLiteral("Your time is not being saved")));
        f.capture(); // a capture does not cover it up
        QVERIFY(f.status().contains(QStringLiteral("Your time is not being saved")));
        // Away all the same: the return is still reported.
        f.clock.advanceSecs(2);
        f.ws->idleMs = 0;
        f.tick();
        QCOMPARE(reports.count(), 1);
        QVERIFY(f.status().contains(QStringLiteral("Your time is not being saved")));
    }

    void taskChosenInTheDialogBecomesTheActiveOne()
    {
        WindowFixture f;
        QSqlQuery(QStringLiteral("INSERT INTO projects (name, date_created) VALUES ('B', 9)"));
        QSqlQuery(QStringLiteral("INSERT INTO tasks (title, pid, active) VALUES ('Report', 2, 0)"));
        Q_EMIT f.window->findChild<resumeDialog *>()->taskChangedSignal(2, 2);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM tasks WHERE active = 1")),
                 1);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")), 2);
        QCOMPARE(f.window->findChild<resumeDialog *>()->currentTaskTid(), 2);
        useThenLeave(f);
        QCOMPARE(desktopRow().value("tid").toInt(), 2);

        // A task that does not exist changes nothing.
        Q_EMIT f.window->findChild<resumeDialog *>()->taskChangedSignal(0, 99);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")), 2);
        QVERIFY(!f.status().isEmpty());
    }

    // "Welcome back..." leaves the keyboard where the user came back to; once the user has
    // clicked into it, answering gives the keyboard back to that window.
    void answerGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("clicked");
        QTest::addRow("answered after a click into it") << true;
        QTest::addRow("never clicked: nothing to give back") << false;
    }
    void answerGivesTheKeyboardBack()
    {
        QFETCH(bool, clicked);
        WindowFixture f;
        auto *resume = f.window->findChild<resumeDialog *>();
        f.ws->frontWindow = 4242;
        useThenLeave(f);
        f.clock.advanceSecs(5);
        work(f, 1); // back
        QTRY_VERIFY(resume->isVisible());
        // The window the user types in; whether the question showed without the keyboard
        // is the window manager's part, tried on a real desktop.
        QWidget other;
        other.show();
        QWidget *typedIn = clicked ? static_cast<QWidget *>(resume) : &other;
        typedIn->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(typedIn));
        resume->findChild<QAbstractButton *>("btnWork")->click();
        QVERIFY(!resume->isVisible());
        QCOMPARE(f.ws->activated, clicked ? QList<WId>{4242} : QList<WId>{});
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM activity WHERE title = "
                                                    "'Work'")),
                 1);
    }

    // 12 minutes on Task #1, then another task made active: the 12 minutes are Task #1's,
    // and what follows is the new task's, from that second on.
    void changeOfTaskClosesTheIntervalAtThatSecond_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addRow("a task tab") << "the task tab";
        QTest::addRow("the resume dialog") << "the resume dialog";
        QTest::addRow("a new task stored as active") << "the task dialog";
    }

    void changeOfTaskClosesTheIntervalAtThatSecond()
    {
        QFETCH(QString, slot);
        WindowFixture f;
        const qint64 start = now(f);
        work(f, 720);
        if (slot == QLatin1String("the task dialog")) {
            answerNextDialog<Task>([](Task &dialog) {
                dialog.findChild<QComboBox *>("taskNameComboBox")->setEditText("New");
                dialog.findChild<QCheckBox *>("active")->setChecked(true);
                dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
            });
            f.trigger("actionTask");
        } else {
            QSqlQuery(
                QStringLiteral("INSERT INTO tasks (title, pid, active) VALUES ('New', 1, 0)"));
            if (slot == QLatin1String("the resume dialog"))
                Q_EMIT f.window->findChild<resumeDialog *>()->taskChangedSignal(1, 2);
            else
                Q_EMIT f.window->findChild<TaskTabWidget *>()->activateTask(2);
        }
        const qint64 changed = now(f);
        work(f, 120);
        f.clock.advanceSecs(1);
        f.ws->idleMs = 1000;
        f.tick();

        const QList<QSqlRecord> rows = desktopRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value("tid").toInt(), 1);
        QCOMPARE(rows[0].value("begin").toLongLong(), start);
        QCOMPARE(rows[0].value("end").toLongLong(), changed);
        QCOMPARE(rows[0].value("length").toLongLong(), 720);
        QCOMPARE(rows[1].value("tid").toInt(), 2);
        QCOMPARE(rows[1].value("begin").toLongLong(), changed);
        QCOMPARE(rows[1].value("length").toLongLong(), 120);
    }

    // Every way out books the running interval before the database closes.
    void everyExitBooksTheRunningInterval_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addRow("File > Exit") << "menu";
        QTest::addRow("the tray's Exit") << "tray";
        QTest::addRow("SIGTERM") << "SIGTERM";
        QTest::addRow("SIGINT") << "SIGINT";
        QTest::addRow("the application quits") << "aboutToQuit";
    }

    void everyExitBooksTheRunningInterval()
    {
        QFETCH(QString, way);
        WindowFixture f;
        const qint64 start = now(f);
        work(f, 90);
        if (way == QLatin1String("menu")) {
            f.trigger("actionExit");
        } else if (way == QLatin1String("tray")) {
            QMenu *menu = f.window->findChild<QSystemTrayIcon *>()->contextMenu();
            QVERIFY(menu);
            QAction *exit = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("&Exit"))
                    exit = action;
            }
            QVERIFY(exit);
            exit->trigger();
        } else if (way.startsWith(QLatin1String("SIG"))) {
            std::raise(way == QLatin1String("SIGTERM") ? SIGTERM : SIGINT);
            ActivityRecorder *recorder = &f.context->recorder();
            QTRY_VERIFY(recorder->finished());
        } else {
            QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        }
        // Opened again to look, as the exit closed it.
        QVERIFY(QSqlDatabase::database().isOpen());
        const QList<QSqlRecord> rows = desktopRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("begin").toLongLong(), start);
        QCOMPARE(rows[0].value("end").toLongLong(), start + 90);
        QCOMPARE(rows[0].value("length").toLongLong(), 90);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM activity_checkpoint")),
                 0);
        // Nothing is booked after the exit.
        work(f, 10);
        QCOMPARE(desktopRows().size(), 1);
    }

    // A crash (here: the window gone without its exit) loses at most the last minute: the
    // checkpoint is booked at the next start, once.
    void crashIsBookedUpToItsCheckpoint()
    {
        WindowFixture f;
        const qint64 start = now(f);
        work(f, 150);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM activity_checkpoint")),
                 1);
        QCOMPARE(desktopRows().size(), 0);
        f.restart();
        const QList<QSqlRecord> rows = desktopRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("tid").toInt(), 1);
        QCOMPARE(rows[0].value("begin").toLongLong(), start);
        const qint64 end = rows[0].value("end").toLongLong();
        QVERIFY2(end >= start + 150 - ActivityRecorder::CheckpointSeconds && end <= start + 150,
                 qPrintable(QString::number(end - start)));
        QCOMPARE(rows[0].value("length").toLongLong(), end - start);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM activity_checkpoint")),
                 0);
        f.restart();
        QCOMPARE(desktopRows().size(), 1);
    }
};

TOLVY_TEST_MAIN(TestActivity, QApplication)
#include "tst_activity.moc"
