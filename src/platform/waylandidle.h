#pragma once

#include <QtGlobal>

#include <memory>

class Clock;
class WaylandConnection;
struct wl_seat;

// Idle time from a compositor that only says "idle now" and "back": a notification after
// one second without input, and the monotonic clock since then.
class IdleSince
{
public:
    static constexpr int TimeoutMs = 1000;
    explicit IdleSince(const Clock &clock) : m_clock(clock) {}
    void idled();
    void resumed() { m_since = -1; }
    qint64 idleMilliseconds() const;

private:
    const Clock &m_clock;
    qint64 m_since = -1; // monotonic; -1 while the user is active
};

// ext_idle_notifier_v1, else org_kde_kwin_idle.
class WaylandIdle
{
public:
    // Null when the compositor has neither protocol.
    static std::unique_ptr<WaylandIdle> create(WaylandConnection &connection, wl_seat *seat,
                                               const Clock &clock);
    virtual ~WaylandIdle() = default;
    virtual const char *protocol() const = 0;
    qint64 idleMilliseconds() const { return m_idle.idleMilliseconds(); }

protected:
    explicit WaylandIdle(const Clock &clock) : m_idle(clock) {}
    IdleSince m_idle;
};
