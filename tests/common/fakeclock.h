#pragma once

#include "core/clock.h"

// A clock whose three readings the test sets; advance() moves all three as real time does.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(qint64 wall = 0) : wall(wall) {}
    qint64 wallMSecs() const override { return wall; }
    qint64 monotonicMSecs() const override { return monotonic; }
    qint64 bootMSecs() const override { return boot; }

    void advance(qint64 msecs)
    {
        wall += msecs;
        monotonic += msecs;
        boot += msecs;
    }
    void advanceSecs(qint64 secs) { advance(secs * 1000); }
    // Asleep: the wall and boot clocks run on, the monotonic one does not.
    void sleepSecs(qint64 secs)
    {
        wall += secs * 1000;
        boot += secs * 1000;
    }
    // NTP or the user set the wall clock; no time passed.
    void stepWallSecs(qint64 secs) { wall += secs * 1000; }

    qint64 wall = 0;
    qint64 monotonic = 1'000'000;
    qint64 boot = 1'000'000;
};
