#include "app/singleinstance.h"
#include "otheruser.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(InstanceRequests)

// The running instance's socket is open to every process of the user: only the lines a
// later start writes may do anything, and a malformed peer is cut off.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // On a thread of its own, as a running instance is another process: a later start
    // that waits for an answer blocks this one.
    QThread m_thread;
    std::unique_ptr<SingleInstance> m_running;
    mutable QMutex m_lock;
    InstanceRequests m_received;
    std::optional<InstanceReply> m_answer; // what the running instance replies, if anything

    InstanceRequests received() const
    {
        QMutexLocker locker(&m_lock);
        return m_received;
    }

    static InstanceRequest show() { return {InstanceRequest::Show, 0}; }
    static InstanceRequest capture() { return {InstanceRequest::CaptureNow, 0}; }
    static InstanceRequest pause(int minutes) { return {InstanceRequest::Pause, minutes}; }
    static InstanceRequest resume() { return {InstanceRequest::Resume, 0}; }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_running = std::make_unique<SingleInstance>(m_dir->path());
        QCOMPARE(m_running->acquire(), SingleInstance::Running);
        m_received.clear();
        m_answer.reset();
        connect(
            m_running.get(), &SingleInstance::requested, m_running.get(),
            [this](const InstanceRequest &request, const InstanceReplier &reply) {
                QMutexLocker locker(&m_lock);
                m_received << request;
                if (reply && m_answer)
                    reply(*m_answer);
            },
            Qt::DirectConnection);
        m_running->moveToThread(&m_thread);
        m_thread.start();
        // Its loop running, with the descriptors it holds for good.
        QMetaObject::invokeMethod(
            m_running.get(), [] {}, Qt::BlockingQueuedConnection);
    }

    void cleanup()
    {
        m_thread.quit();
        m_thread.wait();
        m_running.reset();
    }

    void peerIsHeardUntilItSendsWhatNoStartWrites_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<InstanceRequests>("carriedOut");
        QTest::addColumn<bool>("cutOff");
        QTest::addRow("show") << QByteArray("show\n") << InstanceRequests{show()} << false;
        QTest::addRow("each kind")
            << QByteArray("show\ncapture-now\npause 10\nresume\n")
            << InstanceRequests{show(), capture(), pause(10), resume()} << false;
        QTest::addRow("longest pause")
            << QByteArray("pause 1440\n") << InstanceRequests{pause(1440)} << false;
        QTest::addRow("shortest pause")
            << QByteArray("pause 1\n") << InstanceRequests{pause(1)} << false;
        QTest::addRow("unknown word after a good one")
            << QByteArray("capture-now\nquit\nshow\n") << InstanceRequests{capture()} << true;
        for (const char *bad :
             {"pause 0", "pause 1441", "pause -5", "pause +5", "pause 5x", "pause  5", "pause 0x10",
              "pause 99999999999", "pause", "PAUSE 5", "show\r", " show", "", "show now"}) {
            const QByteArray name = "'" + QByteArray(bad).replace('\r', "\\r") + "'";
            QTest::newRow(name.constData()) << QByteArray(bad) + '\n' << InstanceRequests{} << true;
        }
        QTest::addRow("nul byte") << QByteArray("sh\0ow\n", 6) << InstanceRequests{} << true;
        QTest::addRow("overlong line") << QByteArray(4096, 'x') + '\n'
                                       << InstanceRequests{} << true;
        QTest::addRow("no line end, ever") << QByteArray(4096, 'x') << InstanceRequests{} << true;
        QTest::addRow("flood of good lines")
            << QByteArray("show\n").repeated(50) << InstanceRequests(8, show()) << true;
        QTest::addRow("line not finished yet")
            << QByteArray("capture-now\nsho") << InstanceRequests{capture()} << false;
    }

    void peerIsHeardUntilItSendsWhatNoStartWrites()
    {
        QFETCH(QByteArray, sent);
        QFETCH(InstanceRequests, carriedOut);
        QFETCH(bool, cutOff);
        QLocalSocket peer;
        peer.connectToServer(m_running->serverName());
        QVERIFY(peer.waitForConnected(5000));
        peer.write(sent);
        QVERIFY(peer.waitForBytesWritten(5000));
        if (cutOff) {
            QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 5000);
        } else {
            // Whatever the server makes of it, it has made within this time.
            QTest::qWait(300);
            QCOMPARE(peer.state(), QLocalSocket::ConnectedState);
        }
        QCOMPARE(received(), carriedOut);
    }

    // A crash can leave the lock behind: naming no owner (killed between its creation and
    // the writing of its owner) or a process that is gone. The next start runs all the
    // same, and later starts reach it.
    void lockLeftByACrash_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addRow("no owner written") << QByteArray();
        QTest::addRow("owner gone") << QByteArray("2147483000\nbrisko-tolvy\n\n");
    }
    void lockLeftByACrash()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        QFile lock(dir.filePath(QStringLiteral("tolvy.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QCOMPARE(lock.write(contents), contents.size());
        lock.close();
        SingleInstance next(dir.path());
        QCOMPARE(next.acquire(), SingleInstance::Running);
        InstanceRequests received;
        connect(&next, &SingleInstance::requested, this,
                [&](const InstanceRequest &request) { received << request; });
        SingleInstance later(dir.path());
        QCOMPARE(later.acquire({show()}), SingleInstance::HandedOver);
        QTRY_COMPARE_WITH_TIMEOUT(received, InstanceRequests{show()}, 5000);
    }

    // A kill leaves the socket file behind, in the runtime folder or, from an earlier
    // version, in the temporary folder. The next start replaces or removes it.
    void socketLeftByAKill_data()
    {
        QTest::addColumn<bool>("earlierVersion");
        QTest::addRow("in the runtime folder") << false;
        QTest::addRow("in the temporary folder, by an earlier version") << true;
    }

    void socketLeftByAKill()
    {
        QFETCH(bool, earlierVersion);
        QTemporaryDir dir;
        const QString dataDir = dir.filePath(QStringLiteral("data"));
        const EnvironmentChange tmp("TMPDIR", dir.path());
        const QString left =
            (earlierVersion ? dir.path() : qEnvironmentVariable("XDG_RUNTIME_DIR")) +
            QLatin1Char('/') + guessableName(dataDir);
        QProcess killed;
        killed.start(QStringLiteral("/usr/bin/python3"),
                     {"-c",
                      "import os, socket, sys\n"
                      "socket.socket(socket.AF_UNIX).bind(sys.argv[1])\n"
                      "os.kill(os.getpid(), 9)\n",
                      left});
        QVERIFY(killed.waitForFinished());
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(left));

        SingleInstance next(dataDir);
        QCOMPARE(next.acquire(), SingleInstance::Running);
        InstanceRequests received;
        connect(&next, &SingleInstance::requested, this,
                [&](const InstanceRequest &request) { received << request; });
        SingleInstance later(dataDir);
        QCOMPARE(later.acquire({resume()}), SingleInstance::HandedOver);
        QTRY_COMPARE_WITH_TIMEOUT(received, InstanceRequests{resume()}, 5000);
        if (earlierVersion)
            QVERIFY(!QFileInfo::exists(left));
    }

    void laterStartHandsOverItsRequests_data()
    {
        QTest::addColumn<InstanceRequests>("requests");
        QTest::addRow("show") << InstanceRequests{show()};
        QTest::addRow("pause, then capture")
            << InstanceRequests{pause(InstanceRequest::MaxPauseMinutes), capture()};
        QTest::addRow("resume") << InstanceRequests{resume()};
    }

    void laterStartHandsOverItsRequests()
    {
        QFETCH(InstanceRequests, requests);
        SingleInstance later(m_dir->path());
        QCOMPARE(later.acquire(requests), SingleInstance::HandedOver);
        QTRY_COMPARE_WITH_TIMEOUT(received(), requests, 5000);
    }

    // --capture-now waits for the outcome; without one (an older running version, or no
    // reply in time) the later start has none to tell.
    void laterStartIsToldTheOutcome_data()
    {
        QTest::addColumn<InstanceRequests>("requests");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("text");
        QTest::addRow("taken") << InstanceRequests{capture()} << true << true << "Screenshot taken";
        QTest::addRow("not taken, with a reason over two lines")
            << InstanceRequests{pause(5), capture()} << true << false
            << "No screenshot taken: Cannot write\nthe file";
        QTest::addRow("no answer") << InstanceRequests{capture()} << false << false << "";
        QTest::addRow("nothing to answer") << InstanceRequests{show()} << true << true << "";
    }

    void laterStartIsToldTheOutcome()
    {
        QFETCH(InstanceRequests, requests);
        QFETCH(bool, answered);
        QFETCH(bool, done);
        QFETCH(QString, text);
        if (answered) {
            QMutexLocker locker(&m_lock);
            m_answer = InstanceReply{done, text};
        }
        SingleInstance later(m_dir->path());
        QElapsedTimer took;
        took.start();
        QCOMPARE(later.acquire(requests), SingleInstance::HandedOver);
        QTRY_COMPARE_WITH_TIMEOUT(received(), requests, 5000);
        const bool wantsReply = requests.contains(capture());
        QCOMPARE(later.reply().has_value(), answered && wantsReply);
        if (later.reply()) {
            QCOMPARE(later.reply()->done, done);
            QCOMPARE(later.reply()->text, QString(text).replace(QLatin1Char('\n'), ' '));
        }
        // Told at once when there is an answer.
        if (answered)
            QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
    }

    // Peers that connect and say nothing hold no descriptor for long: a few seconds each,
    // and only a few at once. Once they are gone, a later start is heard again.
    void silentPeersAreLetGo()
    {
        const auto descriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
        const qsizetype before = descriptors();
        constexpr int flood = 300;
        std::vector<std::unique_ptr<QLocalSocket>> peers;
        for (int i = 0; i < flood; ++i) {
            peers.push_back(std::make_unique<QLocalSocket>());
            peers.back()->connectToServer(m_running->serverName());
        }
        QTest::qWait(1000); // the server has taken what it takes
        // Each peer's own end, and a handful on the server's side.
        QVERIFY2(descriptors() - before <= flood + 20,
                 qPrintable(QString::number(descriptors() - before)));
        QTRY_VERIFY_WITH_TIMEOUT(peers.front()->state() == QLocalSocket::UnconnectedState, 10000);
        peers.clear();
        // The server takes and lets go of the ones still queued, a few at a time, each within
        // its lifetime: seconds on a busy machine. A leak never gets there. This test's later
        // start blocks the server's loop, as no real one does.
        QTRY_VERIFY_WITH_TIMEOUT(descriptors() <= before, 30000);
        SingleInstance later(m_dir->path());
        QCOMPARE(later.acquire({capture()}), SingleInstance::HandedOver);
        QTRY_COMPARE_WITH_TIMEOUT(received(), InstanceRequests{capture()}, 10000);
    }

    // Another local user takes the place where the user's instance would listen, before it
    // starts. The user's instance runs all the same, and no later start of the user talks
    // to the other user.
    void anotherUserTakesThePlaceFirst_data()
    {
        QTest::addColumn<QString>("taken");  // "old name", "own folder", "runtime folder"
        QTest::addColumn<bool>("reachable"); // whether a later start reaches the instance
        QTest::addRow("the name in the temporary folder") << "old name" << true;
        QTest::addRow("the runtime folder is another user's") << "runtime folder" << true;
        QTest::addRow("no runtime folder; the program's own folder made first")
            << "own folder" << false;
    }

    void anotherUserTakesThePlaceFirst()
    {
        QFETCH(QString, taken);
        QFETCH(bool, reachable);
        if (geteuid() != 0)
            QSKIP("needs root, to run processes of two other users");
        constexpr uid_t user = 65533;
        // A shared temporary folder as /tmp is: anyone may make files in it, and only
        // remove their own.
        QTemporaryDir shared;
        QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const EnvironmentChange tmp("TMPDIR", shared.path());
        const QString dataDir = shared.filePath(QStringLiteral("data"));
        const QString ownRuntime = shared.filePath(QStringLiteral("run-user"));
        const QString othersRuntime = shared.filePath(QStringLiteral("run-other"));
        QVERIFY(mkdir(QFile::encodeName(othersRuntime).constData(), 0700) == 0);
        QVERIFY(chown(QFile::encodeName(othersRuntime).constData(), Squatter::Uid, Squatter::Uid) ==
                0);
        const EnvironmentChange runtime("XDG_RUNTIME_DIR",
                                        taken == QLatin1String("own folder")       ? QString()
                                        : taken == QLatin1String("runtime folder") ? othersRuntime
                                                                                   : ownRuntime);

        Squatter squatter;
        const QString name = guessableName(dataDir);
        if (taken == QLatin1String("old name")) {
            QVERIFY(squatter.start(shared.filePath(name), {}, shared.path()));
        } else if (taken == QLatin1String("runtime folder")) {
            QVERIFY(squatter.start(othersRuntime + QLatin1Char('/') + name, {}, shared.path()));
        } else {
            const QString folder = shared.filePath(QStringLiteral("BriskoTolvy-%1").arg(user));
            QVERIFY(squatter.start(folder + QLatin1Char('/') + name, folder, shared.path()));
        }

        InstanceRequests received;
        {
            ActingAs as(user);
            QVERIFY(as.acting());
            QVERIFY(mkdir(QFile::encodeName(ownRuntime).constData(), 0700) == 0);
            SingleInstance running(dataDir);
            QCOMPARE(running.acquire(), SingleInstance::Running);
            connect(&running, &SingleInstance::requested, this,
                    [&](const InstanceRequest &request) { received << request; });
            SingleInstance later(dataDir);
            QCOMPARE(later.acquire({pause(30)}),
                     reachable ? SingleInstance::HandedOver : SingleInstance::Unreachable);
            if (!reachable)
                QVERIFY2(later.problem().contains(QLatin1String("belongs to another user")),
                         qPrintable(later.problem()));
            if (reachable) // judged below, once the other user's process has told its part
                static_cast<void>(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
        }
        QCOMPARE(QString::fromLatin1(squatter.heard()), QString());
        QCOMPARE(received, reachable ? InstanceRequests{pause(30)} : InstanceRequests{});
    }
};

TOLVY_TEST_MAIN(TestSingleInstance, QCoreApplication)
#include "tst_singleinstance.moc"
