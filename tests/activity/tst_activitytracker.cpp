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

        QTest::addRow("close at the threshold, then back")
            << 20 << "1030:0 1049:19 1050:20 1051:21 1100:0 1101:0"
            << "1050 use 1000-1050 length 30; 1100 away 1050-1099";
        QTest::addRow("late tick past the threshold") << 20 << "1030:0 1049:19 1052:22"
                                                      << "1052 use 1000-1052 length 30";
        QTest::addRow("already idle at start: no use, then back")
            << 20 << "1001:300 1010:309 1020:0"
            << "1001 closed, no use; 1020 away 1001-1019";
        QTest::addRow("idle at start, then used") << 20 << "1001:6 1005:10 1010:0 1029:19 1030:20"
                                                  << "1030 use 1000-1030 length 10";
        QTest::addRow("threshold 0 counts as 1")
            << 0 << "1001:0 1002:1 1003:0"
            << "1002 use 1000-1002 length 1; 1003 away 1002-1002";
        QTest::addRow("an hour asleep, woken by input")
            << 20 << "1001:0 1002:0 4602:0:1003"
            << "4602 use 1000-1002 length 2; 4602 away 1002-4601";
        QTest::addRow("an hour asleep, the idle counter ran on")
            << 20 << "1001:0 1002:1 4602:3601:1003 4603:3602:1004 4610:0:1011"
            << "4602 use 1000-1002 length 1; 4610 away 1002-4609";
        QTest::addRow("asleep while away adds to the absence")
            << 20 << "1010:0 1030:20 1031:21 5000:3990:1032 5001:0:1033"
            << "1030 use 1000-1030 length 10; 5001 away 1030-5000";
        QTest::addRow("a late tick sees the return a little after")
            << 20 << "1020:20 1040:40 1061:2"
            << "1020 closed, no use; 1061 away 1020-1058";
        QTest::addRow("slow ticks below the threshold are use") << 20 << "1015:0 1030:0 1045:5"
                                                                << "";
        QTest::addRow("a busy window delays a tick: no sleep") << 1 << "1001:0 1004:0 1005:0"
                                                               << "";
        QTest::addRow("a long freeze while typing is still use") << 20 << "1001:0 1040:0 1041:0"
                                                                 << "";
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
            // A third field is the monotonic clock where it differs: the machine slept.
            const QString mono = tick.section(':', 2, 2);
            const ActivityTracker::Step step =
                tracker.tick(idle, now, threshold, mono.isEmpty() ? now : mono.toLongLong());
            if (step.closed && step.used) {
                log << QStringLiteral("%1 use %2-%3 length %4")
                           .arg(now)
                           .arg(step.used->begin)
                           .arg(step.used->end)
                           .arg(step.used->length);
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
