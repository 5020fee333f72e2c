#include "activity/activityrecorder.h"
#include "fakeclock.h"
#include "fakewindowsystem.h"
#include "mounts.h"
#include "storage/database.h"
#include "storage/preferences.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

// Whole days run through the record's owner on a fake clock, a fake idle counter and a
// real database. Each day is a script of what the user and the machine do; whatever
// happens, every second is in at most one row, and the booked lengths add up to the time
// the program ran, within 1 s per row. A day may run on a small disk that fills up and
// gets room again (under tests/common/privatemounts).
class TestActivityRecorder : public QObject
{
    Q_OBJECT

    struct Row
    {
        int aid, tid;
        qint64 begin, end, length;
        QString type;
        qint64 offset; // of the wall clock from the true time when the row was booked
    };

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    FakeClock m_clock;
    FakeWindowSystem m_ws;
    std::unique_ptr<ActivityRecorder> m_recorder;
    std::unique_ptr<QSignalSpy> m_reports;
    std::unique_ptr<QSignalSpy> m_saving;
    qint64 m_offset = 0; // wall minus true time: the sum of the steps
    QList<Row> m_rows;
    int m_tid = 1;
    QString m_mount;  // the small disk the database is on, for a day that fills it
    QString m_filler; // the file that fills it
    // The window system announces the threshold and the return; the record is looked at
    // then and when the recorder asks for it, on the monotonic clock as a timer runs.
    bool m_announced = false;
    qint64 m_dueMonotonic = -1;
    int m_looks = 0;

    void startRecorder()
    {
        m_recorder = std::make_unique<ActivityRecorder>(&m_ws, m_clock);
        m_reports =
            std::make_unique<QSignalSpy>(m_recorder.get(), &ActivityRecorder::absenceReported);
        m_saving = std::make_unique<QSignalSpy>(m_recorder.get(), &ActivityRecorder::savingChanged);
        m_ws.announcesIdle = m_announced;
        connect(m_recorder.get(), &ActivityRecorder::idleChanged, this, [this] { tick(); });
        connect(m_recorder.get(), &ActivityRecorder::nextTickChanged, this, [this] { schedule(); });
        m_recorder->start(m_tid);
        QCOMPARE(m_recorder->watchesIdle(), m_announced);
        m_dueMonotonic = m_clock.monotonicMSecs() + 1000;
        collect();
    }

    // New rows, each with the clock's offset of the moment it was booked.
    void collect()
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT aid, tid, begin, end, length, type FROM activity "
                                     "WHERE aid > :aid ORDER BY aid"));
        query.bindValue(QStringLiteral(":aid"), m_rows.isEmpty() ? 0 : m_rows.last().aid);
        QVERIFY(query.exec());
        while (query.next()) {
            m_rows << Row{query.value(0).toInt(),
                          query.value(1).toInt(),
                          query.value(2).toLongLong(),
                          query.value(3).toLongLong(),
                          query.value(4).toLongLong(),
                          query.value(5).toString(),
                          m_offset};
        }
    }

    void tick()
    {
        m_recorder->tick();
        ++m_looks;
        schedule();
        collect();
    }
    void schedule()
    {
        const qint64 next = m_recorder->msecsToNextTick();
        m_dueMonotonic = next < 0 ? -1 : m_clock.monotonicMSecs() + next;
    }
    // One second passes; the user typed in it, or did not.
    void second(bool input)
    {
        m_clock.advanceSecs(1);
        const int looks = m_looks;
        m_ws.setIdle(input ? 0 : m_ws.idleMs + 1000);
        if (!m_announced)
            tick();
        else if (m_looks == looks && m_dueMonotonic >= 0 &&
                 m_clock.monotonicMSecs() >= m_dueMonotonic)
            tick();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    }

    void init()
    {
        const QString path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag()));
        QFile::remove(path);
        QCOMPARE(Storage::openDatabase(m_db, path).status, Storage::OpenResult::Opened);
        QVERIFY(QSqlQuery().exec(
            QStringLiteral("INSERT INTO tasks (title, pid, active) VALUES ('Second', 1, 0)")));
        Prefs::store().setValue(QLatin1String(Prefs::InactiveSecondsTotal), 20);
        // Europe/Berlin, Saturday 24 October 2026, 23:00 CEST: the day crosses midnight and
        // the change back to CET at 03:00.
        m_clock = FakeClock(1792875600LL * 1000);
        m_offset = 0;
        m_rows.clear();
        m_tid = 1;
        m_ws.idleMs = 0;
        m_ws.idleChanged = nullptr;
        m_looks = 0;
    }

    void cleanup()
    {
        m_reports.reset();
        m_saving.reset();
        m_recorder.reset();
        m_db.close();
        Prefs::store().clear();
        if (!m_mount.isEmpty())
            Mounts::unmount(m_mount);
        m_mount.clear();
        m_filler.clear();
    }

    void scriptedDay_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("desktopRows");
        QTest::addColumn<int>("awayRows");
        QTest::addColumn<int>("lostAtMost"); // seconds a crash may lose
        // Each day twice: the idle time asked for every second, and announced by the
        // window system with the record looked at only when it needs to be.
        const auto day = [](const char *name, const QString &script, int desktopRows, int awayRows,
                            int lostAtMost) {
            for (const bool announced : {false, true}) {
                QTest::addRow("%s, %s", name, announced ? "announced" : "asked")
                    << announced << script << desktopRows << awayRows << lostAtMost;
            }
        };

        // work:n    n seconds of typing           idle:n  n seconds without input
        // late:n    one tick n seconds late        answer  the dialog books what is pending
        // sleep:n   suspended n seconds            step:n  the wall clock is set by n
        // suspend:n suspended n seconds, announced
        // threshold:n  the away threshold changes  task:n  task n is made active
        // exit      the program quits              crash   killed, started again later
        // full      the disk fills to the last byte room    the filler is removed
        // unreadable  the tasks cannot be looked up  readable  they can again
        // kept:n    n ended intervals wait to be written, none of them in the table
        day("a whole day",
            "work:600 idle:10 work:300 idle:900 work:5 answer work:1200 "
            "idle:400 work:30 idle:100 work:60 answer "
            "late:8 work:100 sleep:3600 work:200 answer "
            "step:3600 work:300 step:-600 work:300 "
            "work:3600 idle:700 work:10 answer "
            "threshold:300 idle:200 threshold:60 idle:5 work:100 answer "
            "work:200 task:2 work:200 idle:90 work:50 answer "
            "work:150 crash work:400 exit",
            10, 7, ActivityRecorder::CheckpointSeconds);
        day("asleep while away, the clock set on waking",
            "work:100 idle:60 sleep:7200 step:-3600 work:10 answer work:100 exit", 2, 1, 0);
        day("an announced suspend while typing and one while idle",
            "work:100 suspend:3600 work:100 answer idle:10 suspend:600 work:5 answer exit", 3, 2,
            0);
        day("dialog left open over two absences and a step",
            "work:300 idle:120 work:60 idle:120 work:60 step:900 work:60 answer work:60 "
            "exit",
            3, 2, 0);
        // Nothing is lost on a full disk: what ends there is written once there is room,
        // in order, each once.
        day("three intervals end on a full disk",
            "threshold:5 work:100 full work:20 idle:9 kept:1 work:20 idle:9 kept:2 work:20 "
            "idle:9 kept:3 work:5 task:2 kept:4 work:5 room work:5 kept:0 answer work:30 exit",
            5, 3, 0);
        // Nor when the task cannot be looked up for a while: a failed read is no missing task.
        day("the task cannot be looked up for a while",
            "threshold:5 work:100 unreadable work:20 idle:9 kept:1 work:20 idle:9 kept:2 "
            "readable work:5 kept:0 answer work:30 exit",
            3, 2, 0);
        day("the program quits before it tries again",
            "threshold:5 work:50 full work:20 idle:30 kept:1 work:20 room exit answer", 2, 1, 0);
        day("a crash, started again on a full disk",
            "threshold:5 work:35 full crash kept:1 work:20 idle:30 kept:2 room work:10 kept:0 "
            "answer exit",
            3, 1, ActivityRecorder::CheckpointSeconds);
    }

    void scriptedDay()
    {
        QFETCH(bool, announced);
        QFETCH(QString, script);
        QFETCH(int, desktopRows);
        QFETCH(int, awayRows);
        QFETCH(int, lostAtMost);

        if (script.contains(QLatin1String("full"))) {
            if (!Mounts::allowed())
                QSKIP(Mounts::NotAllowed);
            m_db.close();
            m_mount = m_dir.filePath(QStringLiteral("disk"));
            QVERIFY(QDir().mkpath(m_mount));
            const QString why = Mounts::tmpfs(m_mount, QStringLiteral("size=1m,mode=0700"));
            if (!why.isEmpty()) {
                m_mount.clear();
                QSKIP(qPrintable(why));
            }
            QCOMPARE(Storage::openDatabase(m_db, m_mount + QStringLiteral("/tolvy.db")).status,
                     Storage::OpenResult::Opened);
            QVERIFY(QSqlQuery().exec(
                QStringLiteral("INSERT INTO tasks (title, pid, active) VALUES ('Second', 1, 0)")));
        }
        m_announced = announced;
        startRecorder();
        int rowsWhenFull = 0;
        QString notSavedBecause; // what the recorder says while intervals wait
        qint64 ran = 0;          // true seconds the program ran
        for (const QString &command : script.split(' ')) {
            const QString what = command.section(':', 0, 0);
            const qint64 n = command.section(':', 1, 1).toLongLong();
            if (what == QLatin1String("work") || what == QLatin1String("idle")) {
                for (qint64 i = 0; i < n; ++i)
                    second(what == QLatin1String("work"));
                ran += n;
            } else if (what == QLatin1String("late")) {
                m_clock.advanceSecs(n);
                m_ws.idleMs = 0;
                tick();
                ran += n;
            } else if (what == QLatin1String("sleep") || what == QLatin1String("suspend")) {
                // "suspend": the system says so first, as logind does.
                if (what == QLatin1String("suspend")) {
                    m_recorder->sleepStarting();
                    collect();
                }
                m_clock.sleepSecs(n);
                ran += n;
            } else if (what == QLatin1String("step")) {
                m_clock.stepWallSecs(n);
                m_offset += n;
            } else if (what == QLatin1String("threshold")) {
                Prefs::store().setValue(QLatin1String(Prefs::InactiveSecondsTotal), int(n));
                m_recorder->reloadThreshold();
                tick();
            } else if (what == QLatin1String("task")) {
                m_tid = int(n);
                m_recorder->setActiveTask(m_tid);
                collect();
            } else if (what == QLatin1String("answer")) {
                QList<ActivityRecorder::Range> absences;
                for (const QList<QVariant> &report : std::as_const(*m_reports))
                    absences << ActivityRecorder::Range{report[0].toDateTime().toSecsSinceEpoch(),
                                                        report[1].toDateTime().toSecsSinceEpoch()};
                m_reports->clear();
                QVERIFY(!absences.isEmpty());
                QString error;
                QCOMPARE(
                    m_recorder
                        ->bookAbsences(absences, m_tid, QStringLiteral("Work"), QString(), &error)
                        .size(),
                    absences.size());
                collect();
            } else if (what == QLatin1String("exit")) {
                m_recorder->finish();
                collect();
            } else if (what == QLatin1String("crash")) {
                m_reports.reset();
                m_saving.reset();
                m_recorder.reset(); // no way out: what the checkpoint holds is what is left
                m_ws.idleChanged = nullptr;
                m_clock.advanceSecs(120);
                startRecorder();
            } else if (what == QLatin1String("full")) {
                m_filler = Mounts::fill(m_mount);
                rowsWhenFull = int(m_rows.size());
                notSavedBecause = QStringLiteral("the disk is full");
            } else if (what == QLatin1String("unreadable") || what == QLatin1String("readable")) {
                const bool hide = what == QLatin1String("unreadable");
                QVERIFY(QSqlQuery().exec(hide ? "ALTER TABLE tasks RENAME TO tasks_hidden"
                                              : "ALTER TABLE tasks_hidden RENAME TO tasks"));
                rowsWhenFull = int(m_rows.size());
                notSavedBecause = QStringLiteral("no such table: tasks");
            } else if (what == QLatin1String("room")) {
                QVERIFY(QFile::remove(m_filler));
            } else if (what == QLatin1String("kept")) {
                QString kept;
                for (const ActivityRecorder::Unsaved &interval : m_recorder->unsaved())
                    kept += QStringLiteral(" %1+%2")
                                .arg(interval.range.begin)
                                .arg(interval.range.length());
                QVERIFY2(m_recorder->unsaved().size() == n, qPrintable(command + ":" + kept));
                if (n > 0) {
                    QCOMPARE(int(m_rows.size()), rowsWhenFull);
                    QVERIFY2(m_recorder->notSaved().contains(notSavedBecause),
                             qPrintable(m_recorder->notSaved()));
                    QVERIFY(!m_saving->isEmpty());
                    QCOMPARE(m_saving->last().value(0).toString(), m_recorder->notSaved());
                } else {
                    QVERIFY(m_recorder->notSaved().isEmpty());
                    QVERIFY(!m_saving->isEmpty());
                    QCOMPARE(m_saving->last().value(0).toString(), QString());
                }
                // Kept in order, apart from each other and from the running interval.
                const auto running = m_recorder->running();
                qint64 end = 0;
                for (const ActivityRecorder::Unsaved &interval : m_recorder->unsaved()) {
                    QVERIFY2(interval.range.begin >= end && interval.range.length() > 0,
                             qPrintable(kept));
                    end = interval.range.end;
                }
                QVERIFY2(!running || running->begin >= end, qPrintable(kept));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown command ") + command));
            }
        }
        QVERIFY2(m_reports->isEmpty(), "an absence was left unanswered");

        // On the true timeline: no second in two rows, each length its range.
        std::sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
            return a.begin - a.offset < b.begin - b.offset;
        });
        qint64 booked = 0;
        QStringList shown;
        for (int i = 0; i < m_rows.size(); ++i) {
            const Row &row = m_rows[i];
            shown << QStringLiteral("%1 %2 %3+%4")
                         .arg(row.type)
                         .arg(row.tid)
                         .arg(row.begin - row.offset)
                         .arg(row.length);
            QCOMPARE(row.length, row.end - row.begin);
            QVERIFY(row.length > 0);
            QVERIFY2(row.tid == 1 || row.tid == 2, qPrintable(shown.last()));
            if (i > 0) {
                const Row &before = m_rows[i - 1];
                QVERIFY2(row.begin - row.offset >= before.end - before.offset,
                         qPrintable(shown.join('\n')));
            }
            booked += row.length;
        }
        const int desktop = int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &row) {
            return row.type == QLatin1String("Desktop");
        }));
        QCOMPARE(desktop, desktopRows);
        QCOMPARE(int(m_rows.size()) - desktop, awayRows);
        const qint64 missing = ran - booked;
        QVERIFY2(missing >= -m_rows.size() && missing <= lostAtMost + m_rows.size(),
                 qPrintable(QStringLiteral("ran %1 s, booked %2 s:\n").arg(ran).arg(booked) +
                            shown.join('\n')));
        QCOMPARE(WindowFixtureFreeCount(QStringLiteral("activity_checkpoint")), 0);
    }

private:
    static int WindowFixtureFreeCount(const QString &table)
    {
        QSqlQuery query;
        return query.exec(QStringLiteral("SELECT Count(*) FROM ") + table) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    }
};

int main(int argc, char **argv)
{
    // Local times of the script's day are Berlin's, with its change of the clocks.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    useTestProfile();
    QCoreApplication app(argc, argv);
    TestActivityRecorder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_activityrecorder.moc"
