#include "desktoptools.h"
#include "program.h"
#include "projectrows.h"
#include "testmain.h"
#include "ui/activity/resumedialog.h"

#include <QApplication>
#include <QToolButton>

#include <csignal>
#include <sys/types.h>

// The real program on a real desktop, the question after an absence answered with a click
// of the pointer: the record on the file afterwards is what the user bills.
class TestAwayAnswer : public QObject
{
    Q_OBJECT

    int m_moves = 0;

    // A move of the pointer: input, as the user's, away from where the question shows.
    void work()
    {
        runTool(QStringLiteral("xdotool"),
                {"mousemove", QString::number(20 + (m_moves++ % 40) * 3), "20"});
    }

    // The program may be writing at that moment: wait for its lock instead of failing.
    static QString sql(const Program &app, const QString &statement)
    {
        return QString::fromUtf8(runTool(QStringLiteral("sqlite3"),
                                         {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                                          app.database(), statement}))
            .trimmed();
    }

    // Where a button of the question is within its window of that size. The window system
    // knows only the window: the same dialog, laid out here with the same style and fonts
    // at that size but never mapped, tells where the program placed it.
    static QPoint buttonCentre(const QString &button, const QSize &size)
    {
        resumeDialog mirror(nullptr, nullptr);
        mirror.setAttribute(Qt::WA_DontShowOnScreen);
        mirror.resize(size);
        mirror.show();
        auto *widget = mirror.findChild<QToolButton *>(button);
        const QPoint centre = widget ? widget->mapTo(&mirror, widget->rect().center()) : QPoint();
        mirror.hide();
        return centre;
    }

    static QSize windowSize(const QString &window)
    {
        QSize size;
        const QByteArray shell =
            runTool(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window});
        for (const QByteArray &line : shell.split('\n')) {
            if (line.startsWith("WIDTH="))
                size.setWidth(line.mid(6).toInt());
            else if (line.startsWith("HEIGHT="))
                size.setHeight(line.mid(7).toInt());
        }
        return size;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFile::exists(qEnvironmentVariable("TOLVY_BINARY")));
        // The laid-out copy of the question reads its boxes from a database of its own.
        m_mirrorDatabase = std::make_unique<DatabaseFixture>();
        QVERIFY(m_mirrorDatabase->opened);
    }

    void cleanupTestCase() { m_mirrorDatabase.reset(); }

    // Two clients, the active task in the older one: every answer, with the boxes as they
    // came up, books the time away to the active task and leaves it active, so the use
    // after the return is still booked to it.
    void answerKeepsTheActiveTask_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addRow("Work") << "btnWork"
                              << "Work";
        QTest::addRow("Break") << "btnBreak"
                               << "Break";
        QTest::addRow("Personal") << "btnPersonal"
                                  << "Personal";
        QTest::addRow("Other") << "btnOther"
                               << "Other";
        QTest::addRow("Not away") << "btnNotAway"
                                  << "Not away";
    }

    void answerKeepsTheActiveTask()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        Program app;
        QVERIFY(app.valid());
        // A first start makes the file, which then gets the projects the user made: Client
        // A with Design (active) and Review, then Client B with Support, the newest. What
        // that start booked goes: the record then holds only what the test did.
        QProcess *first = app.start();
        QVERIFY(waitUntil([&] { return Program::windows().size() == 1; }));
        first->terminate();
        QVERIFY(first->waitForFinished(20000));
        QVERIFY(waitUntil([&] { return Program::windows().isEmpty(); }, 5000));
        Program::sql(app.database(),
                     QStringLiteral(
                         "UPDATE projects SET name = 'Client A', date_created = 1000 WHERE pid = 1;"
                         "UPDATE tasks SET title = 'Design', date_created = 1000 WHERE tid = 1;"
                         "INSERT INTO tasks (title, description, date_created, pid, active) "
                         "VALUES ('Review', '', 2000, 1, 0);"
                         "INSERT INTO projects (description, name, date_created) "
                         "VALUES ('', 'Client B', 3000);"
                         "INSERT INTO tasks (title, description, date_created, pid, active) "
                         "VALUES ('Support', '', 4000, 2, 0);"
                         "DELETE FROM activity;"));
        QCOMPARE(sql(app, QStringLiteral("SELECT tid, title FROM tasks WHERE active = 1")),
                 QStringLiteral("1|Design"));
        QCOMPARE(sql(app, QStringLiteral("SELECT tid FROM tasks WHERE title = 'Support'")),
                 QStringLiteral("3"));

        // Away after 3 idle seconds. The user works from before the start, so that a slow
        // start does not begin with an absence.
        QVERIFY(app.writeSettings("inactive_seconds_total=3\n"));
        work();
        QProcess *program = app.start();
        QVERIFY(waitUntil([&] {
            work();
            return Program::windows().size() == 1;
        }));
        // The record counts whole seconds and begins just before the window shows: use
        // shorter than a second after it may fall inside one second and be no interval.
        for (int i = 0; i < 8; ++i) {
            work();
            QTest::qWait(250);
        }
        // No input for longer than the threshold: the interval of use is booked.
        const bool booked = waitUntil(
            [&] { return sql(app, "SELECT Count(*) FROM activity WHERE type = 'Desktop'") == "1"; },
            15000);
        QVERIFY2(booked, qPrintable(sql(app, QStringLiteral("SELECT group_concat(aid || ':' || "
                                                            "type || ' ' || begin || '..' || end, "
                                                            "'; ') FROM activity"))));

        // Back, working until the question shows.
        QList<quint64> dialogs;
        QVERIFY(waitUntil(
            [&] {
                work();
                return !(dialogs = windowsNamed(QStringLiteral("Welcome back..."))).isEmpty();
            },
            10000));
        const QString dialog = QString::number(dialogs[0]);
        const QPoint at = buttonCentre(button, windowSize(dialog));
        QVERIFY2(!at.isNull(), qPrintable(button));
        runTool(QStringLiteral("xdotool"),
                {"mousemove", "--window", dialog, QString::number(at.x()), QString::number(at.y()),
                 "click", "1"});
        QVERIFY(waitUntil([&] { return windowsNamed(QStringLiteral("Welcome back...")).isEmpty(); },
                          10000));
        // The user works on, then the program is ended: the use since the return is booked.
        for (int i = 0; i < 8; ++i) {
            work();
            QTest::qWait(250);
        }
        QCOMPARE(::kill(pid_t(program->processId()), SIGTERM), 0);
        QVERIFY(program->waitForFinished(20000));

        const QString rows =
            sql(app, QStringLiteral("SELECT group_concat(aid || ':' || type || ' ' "
                                    "|| tid || ' ' || begin || '..' || end || ' ' "
                                    "|| quote(title), '; ') FROM activity"));
        QVERIFY2(sql(app, QStringLiteral("SELECT group_concat(tid) FROM tasks WHERE active = 1")) ==
                     QStringLiteral("1"),
                 qPrintable(rows));
        QVERIFY2(sql(app, QStringLiteral("SELECT tid, title FROM activity WHERE type = 'Away'")) ==
                     QStringLiteral("1|") + title,
                 qPrintable(rows));
        // Use since the return, and all of it the active task's.
        QVERIFY2(sql(app, QStringLiteral("SELECT Count(*) FROM activity WHERE type = 'Desktop' AND "
                                         "begin >= (SELECT end FROM activity WHERE type = 'Away')"))
                         .toInt() >= 1,
                 qPrintable(rows));
        QVERIFY2(sql(app, QStringLiteral("SELECT group_concat(DISTINCT tid) FROM activity WHERE "
                                         "type = 'Desktop'")) == QStringLiteral("1"),
                 qPrintable(rows));
    }

private:
    std::unique_ptr<DatabaseFixture> m_mirrorDatabase;
};

TOLVY_TEST_MAIN(TestAwayAnswer, QApplication)
#include "tst_awayanswer.moc"
