#include "activity/activitytracker.h"

#include <cmath>

namespace {

qint64 secs(qint64 msecs)
{
    // Down, also before 1970: the second an instant lies in.
    return msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
}

// Two clocks read one after the other differ by a little; this much is a step.
constexpr qint64 stepMSecs = 1500;

} // namespace

ActivityTracker::ActivityTracker(qint64 startSecs) : m_begin(startSecs), m_end(startSecs) {}

void ActivityTracker::close(qint64 lastInput, Step &step)
{
    step.closed = true;
    // The use ends at the last input; the absence begins there. Input from before the
    // interval began (idle already at start) is no use of it.
    const qint64 end = qMax(lastInput, m_begin);
    if (end > m_begin)
        step.used = Range{m_begin, end};
    m_active = false;
    m_end = end;
}

std::optional<ActivityTracker::Range> ActivityTracker::cut(qint64 nowSecs)
{
    if (!m_active || nowSecs <= m_begin)
        return std::nullopt;
    const Range used{m_begin, nowSecs};
    m_begin = nowSecs;
    return used;
}

std::optional<ActivityTracker::Range> ActivityTracker::leave(qint64 nowSecs)
{
    if (!m_active)
        return std::nullopt;
    Step step;
    close(nowSecs, step);
    return step.used;
}

ActivityTracker::Step ActivityTracker::tick(const Reading &reading, int thresholdSeconds)
{
    // 0 would close and reopen an interval every second.
    const qint64 threshold = qMax(1, thresholdSeconds);
    Step step;
    const qint64 now = secs(reading.wallMSecs);
    const qint64 idle = reading.idleMSecs / 1000;

    if (m_hasPrevious) {
        const qint64 wallPassed = reading.wallMSecs - m_previous.wallMSecs;
        const qint64 bootPassed = reading.bootMSecs - m_previous.bootMSecs;
        const qint64 slept = bootPassed - (reading.monotonicMSecs - m_previous.monotonicMSecs);
        // The wall clock was set (NTP, the user): no time passed with it. What is still to
        // be booked moves with the clock, so no phantom time is booked and no use dropped.
        const qint64 stepped = wallPassed - bootPassed;
        if (qAbs(stepped) >= stepMSecs) {
            step.wallStep = std::llround(double(stepped) / 1000.0);
            m_begin += step.wallStep;
            m_end += step.wallStep;
            m_previous.wallMSecs += step.wallStep * 1000;
        }
        // Asleep: the idle counter may not show it, and sleep is never use. The use ended at
        // the last input before it.
        if (m_active && slept > threshold * 1000)
            close(secs(m_previous.wallMSecs) - m_previous.idleMSecs / 1000, step);
    }
    // At the threshold or past it: a late tick must not merge the absence into use.
    if (m_active && idle >= threshold)
        close(now - idle, step);

    // Back: there was input after the interval closed. A late tick may read a little idle
    // time, and the return was then that much earlier.
    if (!m_active && now - idle > m_end) {
        m_active = true;
        m_begin = now - idle;
        step.absence = Range{m_end, m_begin};
    }

    m_previous = reading;
    m_hasPrevious = true;
    return step;
}
