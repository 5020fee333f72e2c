#include "activity/activitytracker.h"

ActivityTracker::ActivityTracker(qint64 startSecs) : m_begin(startSecs) {}

ActivityTracker::Interval ActivityTracker::close(qint64 usedUntil, qint64 closedAt, Step &step)
{
    Interval interval;
    interval.begin = m_begin;
    interval.end = closedAt;
    interval.length = qMax<qint64>(0, usedUntil - m_begin);
    step.closed = true;
    // No input at all since it began (idle already at start): nothing to book as use.
    if (usedUntil > m_begin)
        step.used = interval;
    m_begin = 0;
    m_end = closedAt;
    return interval;
}

ActivityTracker::Step ActivityTracker::tick(qint64 idleSeconds, qint64 nowSecs,
                                            int thresholdSeconds, qint64 monotonicSecs)
{
    // 0 would close and reopen an interval every second.
    const qint64 threshold = qMax(1, thresholdSeconds);
    Step step;

    const qint64 slept = (nowSecs - m_previousTick) - (monotonicSecs - m_previousMonotonic);
    if (active() && m_previousTick != 0 && slept > threshold) {
        // The clock jumped ahead between two ticks: the machine slept. The idle counter may
        // not show it, and sleep is never use: the interval ends at the tick before.
        close(m_previousTick - m_previousIdle, m_previousTick, step);
    } else if (active() && idleSeconds >= threshold) {
        // At the threshold or past it: a late tick must not merge the absence into use.
        close(nowSecs - idleSeconds, nowSecs, step);
    }

    // Back: there was input after the interval closed. Usually the idle time reads 0; a
    // late tick may read a little more, and the return was then that much earlier. After
    // a sleep the waking input comes in the same tick.
    if (!active() && idleSeconds < nowSecs - m_end) {
        m_begin = nowSecs - idleSeconds;
        step.absence = Absence{m_end, m_begin - 1};
    }

    m_previousTick = nowSecs;
    m_previousMonotonic = monotonicSecs;
    m_previousIdle = idleSeconds;
    return step;
}
