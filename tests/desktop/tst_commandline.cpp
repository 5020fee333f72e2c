#include "otheruser.h"
#include "program.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

using Starts = QList<QStringList>;
Q_DECLARE_METATYPE(Starts)

// The real program's command line: what a start answers on its own, and what a later
// start hands to the one that runs.
class TestCommandLine : public QObject
{
    Q_OBJECT

    std::unique_ptr<Program> m_program;
    // Run on a desktop with a system tray and on one without; TOLVY_EXPECT_TRAY says which.
    const bool m_tray = qEnvironmentVariableIntValue("TOLVY_EXPECT_TRAY") == 1;

    int screenshots() const
    {
        return Program::sql(m_program->database(),
                            QStringLiteral("SELECT Count(*) FROM screenshots"))
            .toInt();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(QFile::exists(qEnvironmentVariable("TOLVY_BINARY"))); }

    void init()
    {
        m_program = std::make_unique<Program>();
        QVERIFY(m_program->valid());
    }

    void cleanup()
    {
        m_program.reset();
        QVERIFY(waitUntil([] { return Program::windows().isEmpty(); }, 5000));
    }

    void answersAndEnds_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // in its standard output
        QTest::addColumn<QString>("err"); // in its standard error
        const QString version = QStringLiteral("brisko-tolvy %1\n").arg(TOLVY_VERSION);
        QTest::addRow("--help") << QStringList{"--help"} << 0 << "Usage: brisko-tolvy [options]"
                                << "";
        QTest::addRow("-h lists the options") << QStringList{"-h"} << 0 << "--pause <minutes>"
                                              << "";
        QTest::addRow("--version") << QStringList{"--version"} << 0 << version << "";
        QTest::addRow("-v") << QStringList{"-v"} << 0 << version << "";
        QTest::addRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                        << "Unknown option 'frobnicate'.";
        QTest::addRow("letters are no short options") << QStringList{"-hv"} << 2 << ""
                                                      << "Unknown option 'hv'.";
        QTest::addRow("stray argument") << QStringList{"notes.txt"} << 2 << ""
                                        << "Unexpected argument 'notes.txt'.";
        QTest::addRow("--pause without minutes") << QStringList{"--pause"} << 2 << ""
                                                 << "Missing value after '--pause'.";
        for (const char *minutes : {"0", "1441", "-3", "ten", "2.5"}) {
            QTest::addRow("--pause %s", minutes)
                << QStringList{"--pause", minutes} << 2 << ""
                << QStringLiteral("not '%1'").arg(QLatin1String(minutes));
        }
        QTest::addRow("pause and resume at once")
            << QStringList{"--pause", "5", "--resume"} << 2 << ""
            << "cannot be given together";
    }

    // None of these needs a display: the installed program answers them in a terminal.
    void answersAndEnds()
    {
        if (!m_tray)
            QSKIP("needs no desktop: run once, on the one with a tray");
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Program::Run run = m_program->runAgain(arguments, {QStringLiteral("DISPLAY=")});
        QCOMPARE(run.status, status);
        QVERIFY2(run.out.contains(out), qPrintable(run.out));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        if (status != 0)
            QVERIFY(run.out.isEmpty());
        else
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        // Nothing was started or created on the way.
        QVERIFY(!QFile::exists(m_program->dataDir()));
    }

    // Started from a folder that holds a file named as one of its libraries (a download, a
    // checkout), the program loads its own, never that one.
    void librariesAreNeverTakenFromTheCurrentFolder()
    {
        if (!m_tray)
            QSKIP("needs no desktop: run once, on the one with a tray");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const char *name : {"libQt6Core.so.6", "libX11.so.6", "libc.so.6"}) {
            QFile planted(folder.filePath(QLatin1String(name)));
            QVERIFY(planted.open(QIODevice::WriteOnly) && planted.write("not a library\n") > 0);
        }
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(qEnvironmentVariable("TOLVY_BINARY"), {QStringLiteral("--version")});
        QVERIFY(process.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(err));
        QVERIFY(process.readAllStandardOutput().startsWith("brisko-tolvy "));
    }

    void laterStartsDriveTheRunningOne_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<int>("atStart");  // the first start's own capture: none when paused
        QTest::addColumn<Starts>("later"); // each a start of its own, in turn
        QTest::addColumn<int>("captures"); // beyond those of the first start
        QTest::addColumn<bool>("shown");   // the main window at the end
        const QStringList hidden{"--hidden"};
        QTest::addRow("--hidden stays in the tray") << hidden << 1 << Starts{} << 0 << false;
        QTest::addRow("a plain later start shows") << hidden << 1 << Starts{{}} << 0 << true;
        QTest::addRow("--show") << hidden << 1 << Starts{{"--show"}} << 0 << true;
        QTest::addRow("--hidden again, as at login, leaves it hidden")
            << hidden << 1 << Starts{{"--hidden"}} << 0 << false;
        QTest::addRow("--capture-now") << hidden << 1 << Starts{{"--capture-now"}} << 1 << false;
        QTest::addRow("--capture-now twice")
            << hidden << 1 << Starts{{"--capture-now"}, {"--capture-now"}} << 2 << false;
        // Asked for, a screenshot is taken while paused too.
        QTest::addRow("--pause, then --capture-now")
            << hidden << 1 << Starts{{"--pause", "10"}, {"--capture-now"}} << 1 << false;
        QTest::addRow("--resume after --pause")
            << hidden << 1 << Starts{{"--pause", "10"}, {"--resume"}, {"--capture-now"}} << 1
            << false;
        QTest::addRow("--pause at the first start") << QStringList{"--hidden", "--pause", "10"} << 0
                                                    << Starts{{"--capture-now"}} << 1 << false;
        QTest::addRow("--capture-now at the first start")
            << QStringList{"--hidden", "--capture-now"} << 1 << Starts{} << 1 << false;
        QTest::addRow("--resume with nothing paused")
            << hidden << 1 << Starts{{"--resume"}, {"--capture-now"}} << 1 << false;
    }

    void laterStartsDriveTheRunningOne()
    {
        if (!m_tray)
            QSKIP("--hidden needs a tray");
        QFETCH(QStringList, first);
        QFETCH(int, atStart);
        QFETCH(Starts, later);
        QFETCH(int, captures);
        QFETCH(bool, shown);
        // No capture but the ones asked for, and never away.
        QVERIFY(m_program->writeSettings("screenshot_seconds_total=3600\n"
                                         "inactive_seconds_total=3600\n"));
        WorkWindow work(QStringLiteral("Work of the command line test"));
        QVERIFY(work.open());
        QString why;
        QVERIFY2(work.inFront(&why), qPrintable(why));

        m_program->start({}, true, first);
        // The first start's own capture is asked for as the record begins, and stored soon
        // after; a switch asked for on the command line is set before that.
        QVERIFY2(waitUntil([&] {
                     return m_program->errors().contains(QLatin1String("The record begins")) &&
                            screenshots() >= atStart;
                 }),
                 qPrintable(m_program->errors()));
        for (const QStringList &arguments : later) {
            const Program::Run run = m_program->runAgain(arguments);
            QVERIFY2(run.status == 0, qPrintable(run.err));
            QVERIFY(m_program->running());
        }
        const auto done = [&] {
            return screenshots() == atStart + captures && Program::windows().isEmpty() != shown;
        };
        QVERIFY(waitUntil(done, 10000));
        // What should not happen has had its time to.
        QTest::qWait(1500);
        QVERIFY(done());
        if (captures > 0) {
            QCOMPARE(Program::sql(m_program->database(),
                                  QStringLiteral("SELECT window_name FROM screenshots "
                                                 "ORDER BY sid DESC LIMIT 1")),
                     QStringLiteral("Work of the command line test"));
        }
    }

    void captureNowSaysWhatHappened_data()
    {
        QTest::addColumn<QString>("front");      // the title of the window in front
        QTest::addColumn<QStringList>("before"); // a later start of its own, first
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString work = QStringLiteral("Work of the command line test");
        QTest::addRow("taken") << work << QStringList() << 0 << "Screenshot taken\n"
                               << "";
        QTest::addRow("taken while paused")
            << work << QStringList{"--pause", "10"} << 0 << "Screenshot taken\n"
            << "";
        QTest::addRow("a private window in front")
            << QStringLiteral("KeePassXC - secrets") << QStringList() << 1 << ""
            << "brisko-tolvy: No screenshot taken: a private window is in front.\n";
        QTest::addRow("a private window in front, paused")
            << QStringLiteral("KeePassXC - secrets") << QStringList{"--pause", "10"} << 1 << ""
            << "brisko-tolvy: No screenshot taken: a private window is in front.\n";
    }

    // A later start with --capture-now says what the running one did, and its status tells
    // a script whether there is a screenshot.
    void captureNowSaysWhatHappened()
    {
        if (!m_tray)
            QSKIP("--hidden needs a tray");
        QFETCH(QString, front);
        QFETCH(QStringList, before);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QVERIFY(m_program->writeSettings("screenshot_seconds_total=3600\n"
                                         "inactive_seconds_total=3600\n"));
        WorkWindow work(front);
        QVERIFY(work.open());
        QString why;
        QVERIFY2(work.inFront(&why), qPrintable(why));
        m_program->start({}, false, {QStringLiteral("--hidden")});
        // Up, and its own first attempt made: taken, or not for the private window.
        QVERIFY(waitUntil([&] { return QFile::exists(m_program->database()); }));
        QTest::qWait(2000);
        const int taken = screenshots();
        if (!before.isEmpty())
            QCOMPARE(m_program->runAgain(before).status, 0);
        const Program::Run run = m_program->runAgain({"--capture-now"});
        QCOMPARE(run.status, status);
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, err);
        QCOMPARE(screenshots(), taken + (status == 0 ? 1 : 0));
    }

    // With no runtime folder, the socket's folder is in the shared temporary folder, where
    // another user has made it first. The program runs all the same; a later start does
    // not hand the other user its request, says why it cannot reach the program, and fails.
    void laterStartThatCannotReachItSaysSo()
    {
        if (!m_tray)
            QSKIP("needs no tray: run once, on the desktop with one");
        if (geteuid() != 0)
            QSKIP("needs root, to run a process of another user");
        QTemporaryDir shared;
        QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QString folder = shared.filePath(QStringLiteral("BriskoTolvy-0"));
        Squatter squatter;
        QVERIFY(squatter.start(folder + QLatin1Char('/') + guessableName(m_program->dataDir()),
                               folder, shared.path()));
        const QStringList environment{QStringLiteral("XDG_RUNTIME_DIR="),
                                      QStringLiteral("TMPDIR=") + shared.path()};
        QVERIFY(m_program->writeSettings("screenshot_seconds_total=3600\n"));
        m_program->start(environment, true);
        QVERIFY(waitUntil([] { return !Program::windows().isEmpty(); }));

        const Program::Run run = m_program->runAgain({"--pause", "30"}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(folder + QStringLiteral(" belongs to another user")),
                 qPrintable(run.err));
        QVERIFY(m_program->running());
        QVERIFY2(m_program->errors().contains(QStringLiteral("Cannot listen for other starts")),
                 qPrintable(m_program->errors()));
        QCOMPARE(QString::fromLatin1(squatter.heard()), QString());
    }

    // Earlier versions left the settings, the data folder and the pictures open to other
    // users; a start closes them, and what it writes itself is closed from the first.
    void startClosesWhatOthersCouldRead()
    {
        if (!m_tray)
            QSKIP("needs no tray: run once, on the desktop with one");
        QVERIFY(m_program->writeSettings("screenshot_seconds_total=3600\n"
                                         "inactive_seconds_total=3600\n"));
        const QString settings =
            m_program->home() + QStringLiteral("/config/Corvane/Brisko-Tolvy.conf");
        const QStringList folders{m_program->dataDir(), m_program->screenshotDir(),
                                  m_program->thumbnailDir()};
        const QStringList old{m_program->screenshotDir() + QStringLiteral("/1-screenshot.jpg"),
                              m_program->thumbnailDir() + QStringLiteral("/1-t-screenshot.jpg")};
        for (const QString &folder : folders)
            QVERIFY(QDir().mkpath(folder) && chmod(QFile::encodeName(folder), 0755) == 0);
        for (const QString &path : old + QStringList{settings}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append) && file.write("x") == 1);
            file.close();
            QVERIFY(chmod(QFile::encodeName(path), 0644) == 0);
        }
        WorkWindow work(QStringLiteral("Work of the file mode test"));
        QVERIFY(work.open());
        QString why;
        QVERIFY2(work.inFront(&why), qPrintable(why));

        m_program->start();
        QVERIFY(waitUntil([&] { return screenshots() >= 1; }));
        const auto mode = [](const QString &path) {
            struct stat info;
            return lstat(QFile::encodeName(path).constData(), &info) == 0
                       ? QString::number(info.st_mode & 07777, 8)
                       : QStringLiteral("missing");
        };
        QStringList files = old + QStringList{settings};
        for (const QString &folder : {m_program->screenshotDir(), m_program->thumbnailDir()}) {
            for (const QString &name : QDir(folder).entryList(QDir::Files))
                files << folder + QLatin1Char('/') + name;
        }
        QVERIFY(files.size() >= old.size() + 3); // the new capture's two files are there
        for (const QString &folder : folders)
            QCOMPARE(folder + QLatin1Char(' ') + mode(folder), folder + QStringLiteral(" 700"));
        for (const QString &file : files)
            QCOMPARE(file + QLatin1Char(' ') + mode(file), file + QStringLiteral(" 600"));
    }

    void hiddenWithoutATray_data()
    {
        QTest::addColumn<bool>("trayComesLate");
        QTest::addRow("no tray: the window shows after a while") << false;
        QTest::addRow("a tray that comes up late: it stays there") << true;
    }

    // At login the panel with the tray may come up after the program, or never.
    void hiddenWithoutATray()
    {
        QFETCH(bool, trayComesLate);
        if (m_tray)
            QSKIP("needs a desktop without a tray");
        m_program->start({}, false, {QStringLiteral("--hidden")});
        QTest::qWait(1500);
        QVERIFY(m_program->running());
        QVERIFY(Program::windows().isEmpty()); // not yet: it waits for a tray
        QProcess trayer;
        if (trayComesLate) {
            trayer.start(QStringLiteral("trayer"), {"--edge", "bottom", "--height", "24"});
            QVERIFY(trayer.waitForStarted());
        }
        const bool shown = waitUntil([] { return !Program::windows().isEmpty(); }, 15000);
        QCOMPARE(shown, !trayComesLate);
        if (trayComesLate) {
            trayer.kill();
            trayer.waitForFinished();
        }
    }
};

TOLVY_TEST_MAIN(TestCommandLine, QCoreApplication)
#include "tst_commandline.moc"
