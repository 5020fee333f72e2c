#include "app/singleinstance.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>

Q_DECLARE_METATYPE(InstanceRequests)

// The running instance's socket is open to every process of the user: only the lines a
// later start writes may do anything, and a malformed peer is cut off.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SingleInstance> m_running;
    InstanceRequests m_received;

    static InstanceRequest show() { return {InstanceRequest::Show, 0}; }
    static InstanceRequest capture() { return {InstanceRequest::CaptureNow, 0}; }
    static InstanceRequest pause(int minutes) { return {InstanceRequest::Pause, minutes}; }
    static InstanceRequest resume() { return {InstanceRequest::Resume, 0}; }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_running = std::make_unique<SingleInstance>(m_dir->path());
        QVERIFY(m_running->acquire());
        m_received.clear();
        connect(m_running.get(), &SingleInstance::requested, this,
                [this](const InstanceRequest &request) { m_received << request; });
    }

    void cleanup() { m_running.reset(); }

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
        QCOMPARE(m_received, carriedOut);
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
        QVERIFY(next.acquire());
        InstanceRequests received;
        connect(&next, &SingleInstance::requested, this,
                [&](const InstanceRequest &request) { received << request; });
        SingleInstance later(dir.path());
        QVERIFY(!later.acquire({show()}));
        QTRY_COMPARE_WITH_TIMEOUT(received, InstanceRequests{show()}, 5000);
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
        QVERIFY(!later.acquire(requests));
        QTRY_COMPARE_WITH_TIMEOUT(m_received, requests, 5000);
    }
};

TOLVY_TEST_MAIN(TestSingleInstance, QCoreApplication)
#include "tst_singleinstance.moc"
