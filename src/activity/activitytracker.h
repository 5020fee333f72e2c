#pragma once

#include <QtGlobal>

#include <optional>

// Cuts the user's time into intervals of use separated by absences, from the idle time
// read once a second. Times are seconds since the epoch. It decides; the caller stores
// the interval and asks about the absence.
class ActivityTracker
{
public:
    struct Interval
    {
        qint64 begin = 0;
        qint64 end = 0;    // the moment the interval was closed
        qint64 length = 0; // of use: the idle seconds at the close left out; never negative
    };
    struct Absence
    {
        qint64 begin = 0; // where the last interval ended
        qint64 end = 0;   // its last second: one before the new interval began
    };
    struct Step
    {
        bool closed = false;          // an interval ended at this tick
        std::optional<Interval> used; // and this is it; none when there was no use in it
        std::optional<Absence> absence;
    };

    explicit ActivityTracker(qint64 startSecs);

    // monotonicSecs: a clock that stops while the machine sleeps (QElapsedTimer's). Only
    // a wall-clock jump it does not share is sleep; a tick late for another reason is not.
    Step tick(qint64 idleSeconds, qint64 nowSecs, int thresholdSeconds, qint64 monotonicSecs);

    bool active() const { return m_begin != 0; }
    qint64 begin() const { return m_begin; } // 0 while away
    qint64 lastEnd() const { return m_end; }

private:
    Interval close(qint64 usedUntil, qint64 closedAt, Step &step);

    qint64 m_begin;
    qint64 m_end = 0;
    qint64 m_previousTick = 0;
    qint64 m_previousMonotonic = 0;
    qint64 m_previousIdle = 0;
};
