#include "activity/activitytracker.h"
#include "testmain.h"

#include <QCoreApplication>

// Each case: a start time, a threshold and ticks "now:idle"; the tracker's decisions are
// written as a log and compared with what the user's record must say.
class TestActivityTracker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ticks_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<QString>("expected");

        // Each range is half-open: an interval of use ends at the last input, and the
        // absence begins there and ends at the return, where the next interval begins.
        QTest::addRow("close at the threshold, then back")
            << 20 << "1030:0 1049:19 1050:20 1051:21 1100:0 1101:0"
            << "1050 use 1000-1030 length 30; 1100 away 1030-1100";
        QTest::addRow("late tick past the threshold") << 20 << "1030:0 1049:19 1052:22"
                                                      << "1052 use 1000-1030 length 30";
        QTest::addRow("already idle at start: no use, then back")
            << 20 << "1001:300 1010:309 1020:0"
            << "1001 closed, no use; 1020 away 1000-1020";
        QTest::addRow("idle at start, then used") << 20 << "1001:6 1005:10 1010:0 1029:19 1030:20"
                                                  << "1030 use 1000-1010 length 10";
        QTest::addRow("threshold 0 counts as 1")
            << 0 << "1001:0 1002:1 1003:0"
            << "1002 use 1000-1001 length 1; 1003 away 1001-1003";
        QTest::addRow("an hour asleep, woken by input")
            << 20 << "1001:0 1002:0 4602:0:1003"
            << "4602 use 1000-1002 length 2; 4602 away 1002-4602";
        QTest::addRow("an hour asleep, the idle counter ran on")
            << 20 << "1001:0 1002:1 4602:3601:1003 4603:3602:1004 4610:0:1011"
            << "4602 use 1000-1001 length 1; 4610 away 1001-4610";
        QTest::addRow("asleep while away adds to the absence")
            << 20 << "1010:0 1030:20 1031:21 5000:3990:1032 5001:0:1033"
            << "1030 use 1000-1010 length 10; 5001 away 1010-5001";
        QTest::addRow("a late tick sees the return a little after")
            << 20 << "1020:20 1040:40 1061:2"
            << "1020 closed, no use; 1061 away 1000-1059";
        QTest::addRow("slow ticks below the threshold are use") << 20 << "1015:0 1030:0 1045:5"
                                                                << "";
        QTest::addRow("a busy window delays a tick: no sleep") << 1 << "1001:0 1004:0 1005:0"
                                                               << "";
        QTest::addRow("a long freeze while typing is still use") << 20 << "1001:0 1040:0 1041:0"
                                                                 << "";
        // A wall-clock step that neither the monotonic nor the boot clock shares: the
        // interval follows the clock and holds the seconds that passed, no more, no less.
        QTest::addRow("NTP step of +1 h while typing is no absence")
            << 20 << "1010:0 4610:0:1011:1011 4620:0:1021:1021 4640:20:1041:1041"
            << "4610 clock set by 3599; 4640 use 4599-4620 length 21";
        QTest::addRow("a step of -10 min drops no use")
            << 20 << "1010:0 411:0:1011:1011 421:0:1021:1021 441:20:1041:1041"
            << "411 clock set by -600; 441 use 400-421 length 21";
        QTest::addRow("a step while away is no time away")
            << 20 << "1010:0 1030:20 4631:21:1031:1031 4640:0:1040:1040"
            << "1030 use 1000-1010 length 10; 4631 clock set by 3600; 4640 away 4610-4640";
        QTest::addRow("asleep an hour, and the clock set on waking")
            << 20 << "1010:0 4610:0:1011 8211:0:1012:4611"
            << "4610 use 1000-1010 length 10; 4610 away 1010-4610; 8211 clock set by 3600";
    }

    void ticks()
    {
        QFETCH(int, threshold);
        QFETCH(QString, ticks);
        QFETCH(QString, expected);
        ActivityTracker tracker(1000);
        QStringList log;
        for (const QString &tick : ticks.split(' ')) {
            const qint64 now = tick.section(':', 0, 0).toLongLong();
            const qint64 idle = tick.section(':', 1, 1).toLongLong();
            // A third field is the monotonic clock where it differs (the machine slept), a
            // fourth the boot clock (the wall clock was set).
            const QString mono = tick.section(':', 2, 2), boot = tick.section(':', 3, 3);
            ActivityTracker::Reading reading;
            reading.idleMSecs = idle * 1000;
            reading.wallMSecs = now * 1000;
            reading.monotonicMSecs = (mono.isEmpty() ? now : mono.toLongLong()) * 1000;
            reading.bootMSecs = (boot.isEmpty() ? now : boot.toLongLong()) * 1000;
            const ActivityTracker::Step step = tracker.tick(reading, threshold);
            if (step.wallStep != 0)
                log << QStringLiteral("%1 clock set by %2").arg(now).arg(step.wallStep);
            if (step.closed && step.used) {
                log << QStringLiteral("%1 use %2-%3 length %4")
                           .arg(now)
                           .arg(step.used->begin)
                           .arg(step.used->end)
                           .arg(step.used->length());
            } else if (step.closed) {
                log << QStringLiteral("%1 closed, no use").arg(now);
            }
            if (step.absence) {
                log << QStringLiteral("%1 away %2-%3")
                           .arg(now)
                           .arg(step.absence->begin)
                           .arg(step.absence->end);
            }
        }
        QCOMPARE(log.join(QStringLiteral("; ")), expected);
    }
};

TOLVY_TEST_MAIN(TestActivityTracker, QCoreApplication)
#include "tst_activitytracker.moc"
