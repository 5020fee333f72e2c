#pragma once

#include <QtGlobal>

#include <optional>

// Cuts the user's time into intervals of use separated by absences, from the idle time
// read once a second. Times are seconds since the epoch, each range half-open: an interval
// [begin, end) holds end - begin seconds, and the next range begins where it ends. It
// decides; the caller books the interval and asks about the absence.
class ActivityTracker
{
public:
    struct Reading
    {
        qint64 idleMSecs = 0; // since the last input
        qint64 wallMSecs = 0;
        qint64 monotonicMSecs = 0; // stops while the machine sleeps
        qint64 bootMSecs = 0;      // runs on while it sleeps
    };
    struct Range
    {
        qint64 begin = 0;
        qint64 end = 0;
        qint64 length() const { return end - begin; }
    };
    struct Step
    {
        bool closed = false;       // an interval ended at this tick
        std::optional<Range> used; // and this is it; none when there was no input in it
        std::optional<Range> absence;
        qint64 wallStep = 0; // seconds the wall clock was set by, apart from time passing
    };

    explicit ActivityTracker(qint64 startSecs);

    Step tick(const Reading &reading, int thresholdSeconds);

    // Ends the running interval at nowSecs (a change of task, the exit) and begins the next
    // one there. None while away, or when it holds no second.
    std::optional<Range> cut(qint64 nowSecs);

    // Ends the running interval at nowSecs as an absence begins there (the machine goes to
    // sleep). None while away, or when it holds no second.
    std::optional<Range> leave(qint64 nowSecs);

    bool active() const { return m_active; }
    qint64 begin() const { return m_begin; } // of the running interval
    qint64 lastEnd() const { return m_end; } // of the last closed one: the absence begins

private:
    void close(qint64 lastInput, Step &step);

    bool m_active = true;
    qint64 m_begin;
    qint64 m_end = 0;
    bool m_hasPrevious = false;
    Reading m_previous;
};
