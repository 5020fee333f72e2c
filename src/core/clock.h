#pragma once

#include <QtGlobal>

// The three clocks that decide about time, behind one interface so that tests can drive
// them. All in milliseconds.
class Clock
{
public:
    virtual ~Clock() = default;
    // Since the epoch, UTC: what is stored. NTP or the user may step it.
    virtual qint64 wallMSecs() const = 0;
    // Never steps; stops while the machine sleeps.
    virtual qint64 monotonicMSecs() const = 0;
    // Never steps; runs on while the machine sleeps. Minus the monotonic clock: time asleep.
    virtual qint64 bootMSecs() const = 0;

    // The machine's own clocks.
    static Clock &system();
};
