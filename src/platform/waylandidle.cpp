#include "platform/waylandidle.h"

#include "core/clock.h"
#include "core/logging.h"
#include "platform/waylandconnection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

void IdleSince::idled()
{
    m_since = m_clock.monotonicMSecs() - TimeoutMs;
}

qint64 IdleSince::idleMilliseconds() const
{
    return m_since < 0 ? 0 : qMax<qint64>(0, m_clock.monotonicMSecs() - m_since);
}

namespace {

class ExtIdle final : public WaylandIdle
{
public:
    ExtIdle(ext_idle_notifier_v1 *notifier, wl_seat *seat, const Clock &clock)
        : WaylandIdle(clock), m_notifier(notifier)
    {
        static const ext_idle_notification_v1_listener listener = {
            [](void *data, ext_idle_notification_v1 *) {
                static_cast<ExtIdle *>(data)->m_idle.idled();
            },
            [](void *data, ext_idle_notification_v1 *) {
                static_cast<ExtIdle *>(data)->m_idle.resumed();
            }};
        m_notification =
            ext_idle_notifier_v1_get_idle_notification(m_notifier, IdleSince::TimeoutMs, seat);
        ext_idle_notification_v1_add_listener(m_notification, &listener, this);
    }
    ~ExtIdle() override
    {
        ext_idle_notification_v1_destroy(m_notification);
        ext_idle_notifier_v1_destroy(m_notifier);
    }
    const char *source() const override { return "ext_idle_notifier_v1"; }

private:
    ext_idle_notifier_v1 *m_notifier;
    ext_idle_notification_v1 *m_notification = nullptr;
};

class KdeIdle final : public WaylandIdle
{
public:
    KdeIdle(org_kde_kwin_idle *idle, wl_seat *seat, const Clock &clock)
        : WaylandIdle(clock), m_manager(idle)
    {
        static const org_kde_kwin_idle_timeout_listener listener = {
            [](void *data, org_kde_kwin_idle_timeout *) {
                static_cast<KdeIdle *>(data)->m_idle.idled();
            },
            [](void *data, org_kde_kwin_idle_timeout *) {
                static_cast<KdeIdle *>(data)->m_idle.resumed();
            }};
        m_timeout = org_kde_kwin_idle_get_idle_timeout(m_manager, seat, IdleSince::TimeoutMs);
        org_kde_kwin_idle_timeout_add_listener(m_timeout, &listener, this);
    }
    ~KdeIdle() override
    {
        org_kde_kwin_idle_timeout_release(m_timeout);
        org_kde_kwin_idle_destroy(m_manager);
    }
    const char *source() const override { return "org_kde_kwin_idle"; }

private:
    org_kde_kwin_idle *m_manager;
    org_kde_kwin_idle_timeout *m_timeout = nullptr;
};

} // namespace

std::unique_ptr<WaylandIdle> WaylandIdle::create(WaylandConnection &connection, wl_seat *seat,
                                                 const Clock &clock)
{
    if (!seat)
        return nullptr;
    std::unique_ptr<WaylandIdle> idle;
    if (auto *notifier = static_cast<ext_idle_notifier_v1 *>(
            connection.bind(&ext_idle_notifier_v1_interface, 1))) {
        idle = std::make_unique<ExtIdle>(notifier, seat, clock);
    } else if (auto *kde = static_cast<org_kde_kwin_idle *>(
                   connection.bind(&org_kde_kwin_idle_interface, 1))) {
        idle = std::make_unique<KdeIdle>(kde, seat, clock);
    }
    if (idle)
        connection.flush();
    return idle;
}

namespace {
QDBusMessage mutterIdletime()
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                          QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                          QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                          QStringLiteral("GetIdletime"));
}
constexpr int MutterAnswerMs = 500;
} // namespace

std::unique_ptr<MutterIdle> MutterIdle::create()
{
    const QDBusReply<quint64> idle =
        QDBusConnection::sessionBus().call(mutterIdletime(), QDBus::Block, MutterAnswerMs);
    if (!idle.isValid())
        return nullptr;
    return std::unique_ptr<MutterIdle>(new MutterIdle);
}

qint64 MutterIdle::idleMilliseconds() const
{
    // Once a second, on the GUI thread: Mutter answers in well under a millisecond.
    const QDBusReply<quint64> idle =
        QDBusConnection::sessionBus().call(mutterIdletime(), QDBus::Block, MutterAnswerMs);
    if (!idle.isValid()) {
        qCDebug(lcPlatform) << "Mutter did not tell the idle time:" << idle.error().message();
        return 0;
    }
    return qint64(idle.value());
}
