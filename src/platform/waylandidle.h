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

// Where a Wayland desktop tells the idle time.
class IdleSource
{
public:
    virtual ~IdleSource() = default;
    virtual const char *source() const = 0;
    virtual qint64 idleMilliseconds() const = 0;
};

// ext_idle_notifier_v1, else org_kde_kwin_idle.
class WaylandIdle : public IdleSource
{
public:
    // Null when the compositor has neither protocol.
    static std::unique_ptr<WaylandIdle> create(WaylandConnection &connection, wl_seat *seat,
                                               const Clock &clock);
    qint64 idleMilliseconds() const override { return m_idle.idleMilliseconds(); }

protected:
    explicit WaylandIdle(const Clock &clock) : m_idle(clock) {}
    IdleSince m_idle;
};

// GNOME's compositor has no Wayland idle protocol; it tells the idle time on the session
// bus (org.gnome.Mutter.IdleMonitor).
class MutterIdle : public IdleSource
{
public:
    // Null when Mutter does not answer.
    static std::unique_ptr<MutterIdle> create();
    const char *source() const override { return "org.gnome.Mutter.IdleMonitor"; }
    qint64 idleMilliseconds() const override;

private:
    MutterIdle() = default;
};
