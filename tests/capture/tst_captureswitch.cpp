#include "capture/captureswitch.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QSignalSpy>

// Whether screenshots are taken, as the toolbar, the tray and the command line change it.
class TestCaptureSwitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What each way of pausing and resuming leaves, at once and once a timed pause would
    // have run out.
    void pausesAndResumes_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("onAtOnce");
        QTest::addColumn<bool>("endShown");
        QTest::addColumn<bool>("onLater");
        QTest::addRow("timed pause") << QStringList{"pauseFor"} << false << true << true;
        QTest::addRow("open pause") << QStringList{"pause"} << false << false << false;
        // "Pause" during a timed pause makes it open-ended: it must not resume by itself.
        QTest::addRow("timed, then open")
            << QStringList{"pauseFor", "pause"} << false << false << false;
        QTest::addRow("switched off by hand during a timed pause")
            << QStringList{"pauseFor", "off"} << false << false << false;
        QTest::addRow("resumed by hand") << QStringList{"pauseFor", "on"} << true << false << true;
        QTest::addRow("off by hand, then timed")
            << QStringList{"off", "pauseFor"} << false << true << true;
    }
    void pausesAndResumes()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, onAtOnce);
        QFETCH(bool, endShown);
        QFETCH(bool, onLater);
        Capture::CaptureSwitch capture;
        QSignalSpy changes(&capture, &Capture::CaptureSwitch::changed);
        for (const QString &step : steps) {
            if (step == QLatin1String("pauseFor"))
                capture.pauseFor(1);
            else if (step == QLatin1String("pause"))
                capture.pause();
            else
                capture.setOn(step == QLatin1String("on"));
        }
        QCOMPARE(capture.isOn(), onAtOnce);
        QCOMPARE(capture.pausedUntil().isValid(), endShown);
        QVERIFY(!changes.isEmpty());
        QCOMPARE(changes.last().at(0).toBool(), onAtOnce);
        QTest::qWait(1500);
        QCOMPARE(capture.isOn(), onLater);
        QVERIFY(!capture.pausedUntil().isValid() || !onLater);
        QCOMPARE(changes.last().at(0).toBool(), onLater);
    }
};

TOLVY_TEST_MAIN(TestCaptureSwitch, QCoreApplication)

#include "tst_captureswitch.moc"
