#include "platform/waylandconnection.h"

#include "core/logging.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <wayland-client.h>

std::unique_ptr<WaylandConnection> WaylandConnection::connect()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        qCWarning(lcPlatform) << "No Wayland compositor answers:" << strerror(errno);
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    if (wl_display_roundtrip(display) < 0) {
        qCWarning(lcPlatform) << "The Wayland compositor closed the connection at once";
        return nullptr;
    }
    connection->m_initialRoundtrip = false;
    return connection;
}

WaylandConnection::WaylandConnection(wl_display *display) : m_display(display)
{
    static const wl_registry_listener listener = {&WaylandConnection::onGlobal,
                                                  &WaylandConnection::onGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { dispatch(0); });
}

WaylandConnection::~WaylandConnection()
{
    delete m_notifier;
    wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

void WaylandConnection::onGlobal(void *data, wl_registry *, uint32_t name, const char *interface,
                                 uint32_t version)
{
    auto *self = static_cast<WaylandConnection *>(data);
    self->m_globals.push_back({name, QString::fromLatin1(interface), version});
    if (!self->m_initialRoundtrip && self->globalAdded)
        self->globalAdded(self->m_globals.back());
}

void WaylandConnection::onGlobalRemove(void *data, wl_registry *, uint32_t name)
{
    auto *self = static_cast<WaylandConnection *>(data);
    for (auto it = self->m_globals.begin(); it != self->m_globals.end(); ++it) {
        if (it->name == name) {
            self->m_globals.erase(it);
            break;
        }
    }
    if (self->globalRemoved)
        self->globalRemoved(name);
}

bool WaylandConnection::has(const char *interface) const
{
    for (const Global &global : m_globals) {
        if (global.interface == QLatin1String(interface))
            return true;
    }
    return false;
}

void *WaylandConnection::bind(const wl_interface *interface, uint32_t version,
                              uint32_t *boundVersion)
{
    for (const Global &global : m_globals) {
        if (global.interface == QLatin1String(interface->name)) {
            if (boundVersion)
                *boundVersion = qMin(version, global.version);
            return bind(global, interface, version);
        }
    }
    return nullptr;
}

void *WaylandConnection::bind(const Global &global, const wl_interface *interface, uint32_t version)
{
    return wl_registry_bind(m_registry, global.name, interface, qMin(version, global.version));
}

void WaylandConnection::flush()
{
    // A full socket buffer (EAGAIN) empties at the next dispatch.
    wl_display_flush(m_display);
}

bool WaylandConnection::broken() const
{
    return wl_display_get_error(m_display) != 0;
}

bool WaylandConnection::dispatch(int timeoutMs)
{
    if (broken())
        return false;
    // Never blocks unless asked to: the notifier can announce data already read during a wait.
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    wl_display_flush(m_display);
    pollfd fd = {wl_display_get_fd(m_display), POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) > 0)
        wl_display_read_events(m_display);
    else
        wl_display_cancel_read(m_display);
    wl_display_dispatch_pending(m_display);
    if (broken()) {
        m_notifier->setEnabled(false);
        qCWarning(lcPlatform) << "The Wayland connection broke:"
                              << strerror(wl_display_get_error(m_display));
        return false;
    }
    return true;
}

bool WaylandConnection::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    wl_display_dispatch_pending(m_display);
    while (!done()) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || !dispatch(int(left)))
            return false;
    }
    return true;
}
