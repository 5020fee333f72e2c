#include "activity/activityrecorder.h"
#include "desktoptools.h"
#include "program.h"
#include "readonlyfile.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

// The real program on a real desktop: its window, its single instance, its fatal start.
class TestAppStart : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::vector<std::unique_ptr<QProcess>> m_running;
    int m_moves = 0;

    QString dataDir() const { return m_home->filePath(QStringLiteral("data/BriskoTolvy")); }

    QProcess *start(const QProcessEnvironment &extra = QProcessEnvironment())
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : extra.keys())
            env.insert(name, extra.value(name));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process->start(qEnvironmentVariable("TOLVY_BINARY"), {});
        if (!process->waitForStarted())
            qWarning() << "cannot start" << process->program();
        m_running.push_back(std::move(process));
        return m_running.back().get();
    }

    // The settings file the program finds at its start.
    bool writeSettings(const QByteArray &lines)
    {
        QDir().mkpath(m_home->filePath(QStringLiteral("config/Corvane")));
        QFile conf(m_home->filePath(QStringLiteral("config/Corvane/Brisko-Tolvy.conf")));
        return conf.open(QIODevice::WriteOnly) && conf.write("[General]\n" + lines) > 0;
    }

    static QByteArray hash(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    }

    QList<quint64> mainWindows() { return windowsNamed(QStringLiteral("Brisko Tolvy")); }

    // A move of the pointer: input, as the user's.
    void work()
    {
        runTool(QStringLiteral("xdotool"),
                {"mousemove", QString::number(300 + (m_moves++ % 40) * 7), "300"});
    }

    // Starts the program while the user goes on working, until its window is up.
    bool startWhileWorking()
    {
        work();
        start();
        return waitUntil([&] {
            work();
            return mainWindows().size() == 1;
        });
    }

    // The program may be writing at that moment: wait for its lock instead of failing.
    QString sql(const QString &statement)
    {
        return QString::fromUtf8(runTool(QStringLiteral("sqlite3"),
                                         {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                                          dataDir() + QStringLiteral("/tolvy.db"), statement}))
            .trimmed();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(QFile::exists(qEnvironmentVariable("TOLVY_BINARY"))); }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
    }

    void cleanup()
    {
        for (auto &process : m_running) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        m_running.clear();
        QVERIFY(waitUntil([&] { return mainWindows().isEmpty(); }, 5000));
    }

    void firstStartShowsWindowAndCreatesDatabase()
    {
        QProcess *app = start();
        QVERIFY(waitUntil([&] { return mainWindows().size() == 1; }));
        QCOMPARE(app->state(), QProcess::Running);
        QCOMPARE(sql(QStringLiteral("SELECT name FROM projects")),
                 QStringLiteral("Default project"));
        QCOMPARE(sql(QStringLiteral("SELECT title, pid, active FROM tasks")),
                 QStringLiteral("Task #1|1|1"));
        QVERIFY(QDir(dataDir() + QStringLiteral("/screenshots")).exists());
        QVERIFY(QDir(dataDir() + QStringLiteral("/thumbnails")).exists());
    }

    void secondStartShowsTheFirst()
    {
        QProcess *first = start();
        QVERIFY(waitUntil([&] { return mainWindows().size() == 1; }));
        const quint64 window = mainWindows().constFirst();
        runTool(QStringLiteral("xdotool"), {"windowminimize", "--sync", QString::number(window)});
        QVERIFY(waitUntil([&] { return mainWindows().isEmpty(); }, 5000));

        QProcess *second = start();
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        // The running one came back to the front, and it is still the only one. A sanitizer
        // build on a busy machine can take seconds to map it again.
        QVERIFY(waitUntil([&] { return mainWindows() == QList<quint64>{window}; }));
        QVERIFY(waitUntil([&] { return rootActiveWindow() == window; }));
        QCOMPARE(first->state(), QProcess::Running);
    }

    void startWorksAfterACrash()
    {
        QProcess *first = start();
        QVERIFY(waitUntil([&] { return mainWindows().size() == 1; }));
        first->kill(); // SIGKILL: no clean-up of the lock or the socket
        QVERIFY(first->waitForFinished());
        QVERIFY(waitUntil([&] { return mainWindows().isEmpty(); }, 5000));

        QProcess *again = start();
        QVERIFY(waitUntil([&] { return mainWindows().size() == 1; }));
        QCOMPARE(again->state(), QProcess::Running);
    }

    void capturesTheScreenWhileTheUserWorks()
    {
        // Every second, away after 3 idle seconds.
        QVERIFY(writeSettings("screenshot_seconds_total=1\ninactive_seconds_total=3\n"));

        const QString title = QStringLiteral("Front window of the capture test");
        QProcess other;
        other.start(QStringLiteral("xmessage"), {"-title", title, "Some work going on"});
        QVERIFY(other.waitForStarted());
        QList<quint64> found;
        QVERIFY(waitUntil([&] { return !(found = windowsNamed(title)).isEmpty(); }));
        const quint64 front = found.first();

        // The user works all along, from before the start: a start that takes longer than
        // the threshold on a busy machine would otherwise begin with an absence, and its
        // question would be the window in front.
        QVERIFY(startWhileWorking());
        runTool(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(front)});
        const QString where =
            QStringLiteral(" FROM screenshots WHERE window_name = '%1'").arg(title);
        // The user works on until two screenshots of it are stored; a sanitizer build on a
        // busy machine takes its time over each.
        QVERIFY(waitUntil(
            [&] {
                work();
                return sql("SELECT Count(*)" + where).toInt() >= 2;
            },
            30000));
        QCOMPARE(sql("SELECT DISTINCT window_id" + where), QString::number(qint32(front)));

        const QString root =
            QString::fromUtf8(runTool(QStringLiteral("xdotool"), {"getdisplaygeometry"})).trimmed();
        const QStringList files =
            sql("SELECT filename || '|' || thumbnail_filename" + where).split('\n');
        for (const QString &pair : files) {
            const QString shot = pair.section('|', 0, 0), thumb = pair.section('|', 1, 1);
            QCOMPARE(QString::fromUtf8(runTool("identify", {"-format", "%m %w %h", shot})),
                     "JPEG " + root);
            QCOMPARE(QString::fromUtf8(runTool("identify", {"-format", "%m %h", thumb})),
                     QStringLiteral("JPEG 100"));
        }

        // No input for longer than the threshold: no more screenshots. A file is named by
        // the moment of its grab; its row may come seconds later from a busy worker. A grab
        // may begin while idle is below 4 s (whole seconds count), and take up to a second.
        // An unchanged screen's capture carries the last file's name, so the rows must also
        // stop coming once a grab begun before could have been stored.
        const qint64 quietSince = QDateTime::currentMSecsSinceEpoch();
        QTest::qWait(7000);
        const QString rows = sql(QStringLiteral("SELECT Count(*) FROM screenshots"));
        QTest::qWait(4000);
        QCOMPARE(sql(QStringLiteral("SELECT Count(*) FROM screenshots")), rows);
        QStringList late;
        for (const QString &file : sql("SELECT filename FROM screenshots").split('\n')) {
            const qint64 grabbed = QFileInfo(file).fileName().section('-', 0, 0).toLongLong();
            if (grabbed > quietSince + 5000)
                late << QStringLiteral("%1 ms after").arg(grabbed - quietSince);
        }
        QVERIFY2(late.isEmpty(), qPrintable("grabbed while away: " + late.join(", ")));
        other.kill();
        other.waitForFinished();
    }

    // A password manager in front: no grab, so no file and no row, while it is there;
    // captures again as soon as another window is in front.
    void privateWindowInFrontIsNeverCaptured()
    {
        QVERIFY(writeSettings("screenshot_seconds_total=1\ninactive_seconds_total=30\n"));
        WorkWindow secrets(QStringLiteral("KeePassXC - secrets"));
        WorkWindow notes(QStringLiteral("Notes of the exclusion test"));
        QVERIFY(secrets.open());
        QVERIFY(startWhileWorking());
        QString why;
        QVERIFY2(secrets.inFront(&why), qPrintable(why));
        // A capture started before it came to the front may still be on its way.
        QTest::qWait(2000);
        const auto files = [&] {
            return QDir(dataDir() + QStringLiteral("/screenshots")).entryList(QDir::Files).size() +
                   QDir(dataDir() + QStringLiteral("/thumbnails")).entryList(QDir::Files).size();
        };
        const QString rows = sql(QStringLiteral("SELECT Count(*) FROM screenshots"));
        const qsizetype before = files();
        for (int i = 0; i < 25; ++i) { // five captures' time
            work();
            QTest::qWait(200);
        }
        QVERIFY2(rootActiveWindow() == secrets.window(), "the private window lost the front");
        QCOMPARE(sql(QStringLiteral("SELECT Count(*) FROM screenshots")), rows);
        QCOMPARE(files(), before);
        QCOMPARE(sql(QStringLiteral("SELECT Count(*) FROM screenshots WHERE window_name LIKE "
                                    "'%KeePassXC%'")),
                 QStringLiteral("0"));

        QVERIFY(notes.open());
        QVERIFY2(notes.inFront(&why), qPrintable(why));
        QVERIFY(waitUntil(
            [&] {
                work();
                return sql(QStringLiteral("SELECT Count(*) FROM screenshots WHERE window_name = "
                                          "'Notes of the exclusion test'"))
                           .toInt() >= 1;
            },
            30000));
        QVERIFY(files() >= before + 2);
    }

    // The user comes back to another program and types on there: the question shows on
    // top without the keyboard, takes it when clicked, and gives it back once answered.
    void awayAndBackAsksHowTheTimeWasSpent()
    {
        QVERIFY(writeSettings("inactive_seconds_total=3\n"));
        const QString title = QStringLiteral("Terminal of the away test");
        QProcess terminal;
        terminal.start(QStringLiteral("xmessage"), {"-title", title, "Typing goes on here"});
        QVERIFY(terminal.waitForStarted());
        auto stop = qScopeGuard([&] {
            terminal.kill();
            terminal.waitForFinished();
        });
        QList<quint64> found;
        QVERIFY(waitUntil([&] { return !(found = windowsNamed(title)).isEmpty(); }));
        const quint64 typedIn = found.first();

        QVERIFY(startWhileWorking());
        runTool(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(typedIn)});
        for (int i = 0; i < 8; ++i) {
            work();
            QTest::qWait(250);
        }
        // No input for longer than the threshold: the interval of use is booked.
        QVERIFY(waitUntil(
            [&] { return sql("SELECT Count(*) FROM activity WHERE type = 'Desktop'") == "1"; },
            10000));
        QCOMPARE(sql("SELECT tid, title IS NULL, length > 0 FROM activity"),
                 QStringLiteral("1|1|1"));

        runTool(QStringLiteral("xdotool"), {"mousemove", "600", "500"});
        QList<quint64> dialogs;
        QVERIFY(waitUntil(
            [&] { return !(dialogs = windowsNamed(QStringLiteral("Welcome back..."))).isEmpty(); },
            10000));
        const QString dialog = QString::number(dialogs[0]);
        const QByteArray state = runTool(QStringLiteral("xprop"), {"-id", dialog, "_NET_WM_STATE"});
        QVERIFY2(state.contains("_NET_WM_STATE_ABOVE"), state.constData());
        // Typing on: the keys stay with the terminal, now and a moment later.
        runTool(QStringLiteral("xdotool"), {"type", "--delay", "20", "ls -l"});
        QTest::qWait(1000);
        QCOMPARE(rootActiveWindow(), typedIn);

        // A click into the question gives it the keyboard; Escape answers "Nothing".
        runTool(QStringLiteral("xdotool"),
                {"mousemove", "--window", dialog, "12", "12", "click", "1"});
        QVERIFY(waitUntil([&] { return rootActiveWindow() == dialogs[0]; }, 10000));
        runTool(QStringLiteral("xdotool"), {"key", "Escape"});
        QVERIFY(waitUntil([&] { return windowsNamed(QStringLiteral("Welcome back...")).isEmpty(); },
                          10000));
        QVERIFY(waitUntil([&] { return rootActiveWindow() == typedIn; }, 10000));
        QTest::qWait(500); // and it stays there
        QCOMPARE(rootActiveWindow(), typedIn);
        QCOMPARE(sql("SELECT Count(*) FROM activity WHERE type = 'Away'"), QStringLiteral("0"));
    }

    // An invoice made while the program runs holds the time still running: the export of
    // a second process reads it from the checkpoint, marked as running, no more than
    // CheckpointSeconds behind. It reads through the write-ahead log the program keeps,
    // which is the user's alone, like the file.
    void exportWhileRunningHoldsTheRunningInterval()
    {
        QVERIFY(startWhileWorking());
        QElapsedTimer running;
        running.start();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("DISPLAY"));
        const QDate today = QDate::currentDate();
        const QStringList arguments{"--export", "csv",
                                    "--from",   today.addDays(-1).toString(Qt::ISODate),
                                    "--to",     today.addDays(1).toString(Qt::ISODate)};
        QByteArray csv;
        qint64 ran = 0; // seconds the program ran, at least, when the export read
        // The running interval's line: running, with its screenshots, as captured.
        const QRegularExpression runningLine(QStringLiteral(",yes,\\d+,captured\r\n"));
        while (!QString::fromUtf8(csv).contains(runningLine) && running.elapsed() < 60000) {
            for (int i = 0; i < 5; ++i) {
                work();
                QTest::qWait(1000);
            }
            ran = running.elapsed() / 1000;
            QProcess exporter;
            exporter.setProcessEnvironment(env);
            exporter.start(qEnvironmentVariable("TOLVY_BINARY"), arguments);
            QVERIFY(exporter.waitForFinished(60000));
            QCOMPARE(exporter.exitCode(), 0);
            csv = exporter.readAllStandardOutput();
        }
        const QList<QByteArray> lines = csv.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const QList<QByteArray> cells = lines.at(1).trimmed().split(',');
        QCOMPARE(cells.mid(3, 3), (QList<QByteArray>{"Default project", "Task #1", "Desktop"}));
        QVERIFY2(cells.value(8).toInt() >= ran - ActivityRecorder::CheckpointSeconds - 1,
                 qPrintable(QStringLiteral("ran %1 s: ").arg(ran) + lines.at(1)));
        const QList<QByteArray> header = lines.at(0).trimmed().split(',');
        QCOMPARE(cells.value(int(header.indexOf("billable"))), QByteArray("yes"));
        QCOMPARE(cells.value(int(header.indexOf("running"))), QByteArray("yes"));
        // Nothing was booked yet: the line is the running interval's alone.
        QCOMPARE(sql("SELECT Count(*) FROM activity"), QStringLiteral("0"));
        const QString db = dataDir() + QStringLiteral("/tolvy.db");
        QCOMPARE(sql("PRAGMA journal_mode"), QStringLiteral("wal"));
        for (const QString &file : {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")}) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QCOMPARE(QFile::permissions(file),
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        }
    }

    // A shutdown or a kill from a terminal ends the program through its own exit: the time
    // at the computer until then is booked.
    void endedBySignalBooksTheRunningInterval_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addRow("SIGTERM") << int(SIGTERM);
        QTest::addRow("SIGINT") << int(SIGINT);
    }

    void endedBySignalBooksTheRunningInterval()
    {
        QFETCH(int, signal);
        QProcess *app = start();
        QVERIFY(waitUntil([&] { return mainWindows().size() == 1; }));
        const qint64 started = QDateTime::currentSecsSinceEpoch();
        for (int i = 0; i < 12; ++i) {
            runTool(QStringLiteral("xdotool"), {"mousemove", QString::number(200 + i * 9), "300"});
            QTest::qWait(250);
        }
        QCOMPARE(sql("SELECT Count(*) FROM activity"), QStringLiteral("0"));
        QCOMPARE(::kill(pid_t(app->processId()), signal), 0);
        QVERIFY(app->waitForFinished(20000));
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);
        const QStringList row = sql("SELECT tid, type, begin, length, end - begin FROM activity")
                                    .split(QLatin1Char('|'));
        QCOMPARE(row.size(), 5);
        QCOMPARE(row[0], QStringLiteral("1"));
        QCOMPARE(row[1], QStringLiteral("Desktop"));
        QVERIFY2(row[2].toLongLong() <= started, qPrintable(row.join('|')));
        QVERIFY2(row[3].toLongLong() >= 3, qPrintable(row.join('|')));
        QCOMPARE(row[3], row[4]);
        QCOMPARE(sql("SELECT Count(*) FROM activity_checkpoint"), QStringLiteral("0"));
    }

    // NTP sets the clock while the user works: the program runs under libfaketime, whose
    // offset file is changed on the way; the monotonic and boot clocks are left alone, as
    // a real step leaves them. The time is booked as it passed: no phantom hour, no
    // absence, no use dropped.
    void wallClockStepWhileWorkingIsNoAbsence_data()
    {
        QTest::addColumn<int>("step");
        QTest::addRow("+1 h") << 3600;
        QTest::addRow("-10 min") << -600;
    }

    void wallClockStepWhileWorkingIsNoAbsence()
    {
        QFETCH(int, step);
        QString library;
        for (const QString &folder : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
            const QString path =
                QStringLiteral("/usr/lib/%1/faketime/libfaketime.so.1").arg(folder);
            if (QFile::exists(path))
                library = path;
        }
        QVERIFY2(!library.isEmpty(), "libfaketime is missing: scripts/test installs faketime");
        const QString offsetFile = m_home->filePath(QStringLiteral("faketime"));
        const auto setOffset = [&](int seconds) {
            QFile file(offsetFile);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(QByteArray(seconds < 0 ? "" : "+") + QByteArray::number(seconds) +
                              "\n") > 0;
        };
        QVERIFY(setOffset(0));
        QProcessEnvironment faked;
        faked.insert(QStringLiteral("LD_PRELOAD"), library);
        faked.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), offsetFile);
        faked.insert(QStringLiteral("FAKETIME_CACHE_DURATION"), QStringLiteral("1"));
        faked.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        // A sanitizer build wants its runtime first; the preloaded library comes before it.
        if (qEnvironmentVariableIsSet("ASAN_OPTIONS")) {
            faked.insert(QStringLiteral("ASAN_OPTIONS"),
                         qEnvironmentVariable("ASAN_OPTIONS") +
                             QStringLiteral(":verify_asan_link_order=0"));
        }
        const qint64 started = QDateTime::currentSecsSinceEpoch();
        QProcess *app = start(faked);
        QVERIFY(waitUntil([&] { return mainWindows().size() == 1; }));
        const auto work = [&](int seconds) {
            for (int i = 0; i < seconds * 4; ++i) {
                runTool(QStringLiteral("xdotool"),
                        {"mousemove", QString::number(200 + i % 40 * 9), "300"});
                QTest::qWait(250);
            }
        };
        work(4);
        QVERIFY(setOffset(step));
        work(6);
        QCOMPARE(::kill(pid_t(app->processId()), SIGTERM), 0);
        QVERIFY(app->waitForFinished(20000));
        const qint64 ran = QDateTime::currentSecsSinceEpoch() - started;

        QVERIFY(windowsNamed(QStringLiteral("Welcome back...")).isEmpty());
        const QString rows = sql("SELECT type, begin, end, length FROM activity");
        const QStringList row = rows.split(QLatin1Char('|'));
        QVERIFY2(row.size() == 4, qPrintable(rows)); // one row, and no absence
        QCOMPARE(row[0], QStringLiteral("Desktop"));
        const qint64 begin = row[1].toLongLong(), end = row[2].toLongLong();
        const qint64 length = row[3].toLongLong();
        QCOMPARE(length, end - begin);
        QVERIFY2(length >= 8 && length <= ran, qPrintable(rows));
        // In the clock as it was set: the interval followed the step.
        QVERIFY2(qAbs(end - (started + ran + step)) <= 3, qPrintable(rows));
    }

    void unusableDatabaseTellsTheUserAndFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // in the message, which also goes to the log
        QTest::addRow("directory") << "directory"
                                   << "is not a file";
        QTest::addRow("random bytes") << "random"
                                      << "file is not a database";
        QTest::addRow("read-only") << "readonly"
                                   << "is read-only";
        QTest::addRow("another program's") << "foreign"
                                           << "is not a Brisko Tolvy database";
    }

    void unusableDatabaseTellsTheUserAndFails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString db = dataDir() + QStringLiteral("/tolvy.db");
        QVERIFY(QDir().mkpath(dataDir()));
        if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(db));
        } else if (kind == QLatin1String("random")) {
            QFile file(db);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QRandomGenerator rng(7);
            for (int i = 0; i < 4096; ++i)
                file.putChar(char(rng.bounded(256)));
        } else if (kind == QLatin1String("readonly")) {
            // A database of ours, from an earlier start that ended cleanly: a kill could
            // leave a journal of its own behind.
            QProcess *first = start();
            QVERIFY(waitUntil([&] { return mainWindows().size() == 1; }));
            first->terminate();
            QVERIFY(first->waitForFinished(20000));
            QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
            QVERIFY(waitUntil([&] { return mainWindows().isEmpty(); }, 5000));
            QCOMPARE(sql(QStringLiteral("SELECT name FROM projects")),
                     QStringLiteral("Default project"));
            if (!makeReadOnly(db))
                QSKIP("the file cannot be made read-only for root here: no chattr +i, no private "
                      "mount");
        } else {
            sql(QStringLiteral("CREATE TABLE notes (id INTEGER, body TEXT); INSERT INTO notes "
                               "VALUES (1, 'keep me');"));
        }
        auto writable = qScopeGuard([&] { makeWritable(db); });
        const QByteArray before = QFileInfo(db).isFile() ? hash(db) : QByteArray();

        QProcess *app = start();
        // The message box carries the program's name; the main window never shows.
        QList<quint64> boxes;
        QVERIFY(waitUntil([&] { return !(boxes = mainWindows()).isEmpty(); }));
        runTool(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(boxes[0])});
        // Not "key --window": that fails on the window the key closes before it sends the
        // release, and the key then stays down and repeats into the next test's dialogs.
        runTool(QStringLiteral("xdotool"), {"key", "Return"});
        QVERIFY(app->waitForFinished(10000));
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QVERIFY(app->exitCode() != 0);
        const QString log = QString::fromUtf8(app->readAllStandardError());
        QVERIFY2(log.contains(reason), qPrintable(log));
        if (kind == QLatin1String("directory")) {
            QVERIFY(QFileInfo(db).isDir());
        } else {
            QCOMPARE(hash(db), before);
            QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
        }
    }
};

TOLVY_TEST_MAIN(TestAppStart, QCoreApplication)
#include "tst_appstart.moc"
