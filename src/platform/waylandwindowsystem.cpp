#include "platform/waylandwindowsystem.h"

#include "core/logging.h"
#include "platform/kwinscreenshot.h"
#include "platform/kwinscript.h"
#include "platform/portalscreenshot.h"
#include "platform/swayipc.h"
#include "platform/waylandconnection.h"
#include "platform/waylandidle.h"
#include "platform/wlrscreencopy.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>

#include <wayland-client.h>

namespace {

// The program's top-level window that has the focus, popups counted as their window's.
// Qt and the compositor number windows each from 1: ours carry this bit in the names the
// program sees, so that no other program's window is ever taken for one of ours.
constexpr WId OwnBit = WId(1) << 62;

QWindow *ownFocusWindow()
{
    QWindow *window = QGuiApplication::focusWindow();
    while (window && window->type() == Qt::Popup && window->transientParent())
        window = window->transientParent();
    return window;
}

} // namespace

std::unique_ptr<WaylandWindowSystem> WaylandWindowSystem::create(const Clock &clock)
{
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::connect();
    if (!connection)
        return nullptr;
    std::unique_ptr<WaylandWindowSystem> system(new WaylandWindowSystem(std::move(connection)));
    WaylandConnection &c = *system->m_connection;
    system->m_seat = static_cast<wl_seat *>(c.bind(&wl_seat_interface, 1));
    system->m_idle = WaylandIdle::create(c, system->m_seat, clock);
    if (!system->m_idle)
        system->m_idle = MutterIdle::create();
    system->m_screen = WlrScreencopy::create(c);
    if (!system->m_screen)
        system->m_screen = KWinScreenShot::create();
    if (!system->m_screen)
        system->m_screen = PortalScreenshot::create();
    const QString sway = SwayIpc::socketPath();
    if (!sway.isEmpty() && QFileInfo::exists(sway))
        system->m_frontSource = std::make_unique<SwayIpc>(sway);
    else
        system->m_frontSource = KWinScript::create();

    auto named = [](const QString &source) {
        return source.isEmpty() ? QStringLiteral("nothing") : source;
    };
    qCInfo(lcPlatform).noquote() << "Wayland: idle time from" << named(system->idleSource())
                                 << "- screenshots from" << named(system->grabSource())
                                 << "- window titles from" << named(system->titleSource());
    if (!system->m_idle)
        qCWarning(lcPlatform) << "This compositor tells no idle time: it reads 0";
    if (system->grabSource().isEmpty())
        qCWarning(lcPlatform) << "This compositor lets no program copy the screen";
    if (!system->m_frontSource)
        qCWarning(lcPlatform) << "This desktop names no window in front: titles stay empty";
    return system;
}

WaylandWindowSystem::WaylandWindowSystem(std::unique_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection))
{
}

WaylandWindowSystem::~WaylandWindowSystem()
{
    m_frontSource.reset();
    m_screen.reset();
    m_idle.reset();
    if (m_seat)
        wl_seat_destroy(m_seat);
    m_connection->flush();
}

QString WaylandWindowSystem::idleSource() const
{
    return m_idle ? QString::fromLatin1(m_idle->source()) : QString();
}

QString WaylandWindowSystem::grabSource() const
{
    return m_screen ? m_screen->source() : QString();
}

QString WaylandWindowSystem::titleSource() const
{
    return m_frontSource ? m_frontSource->source() : QString();
}

qint64 WaylandWindowSystem::idleMilliseconds()
{
    return m_idle ? m_idle->idleMilliseconds() : 0;
}

WId WaylandWindowSystem::activeWindow()
{
    m_front = {};
    const bool told = m_frontSource && m_frontSource->focused(&m_front);
    if (m_frontSource && !told)
        qCDebug(lcPlatform) << "The compositor did not say which window has the focus";
    const qint64 self = QCoreApplication::applicationPid();
    // The compositor has the last word when it names another program's window: Qt's focus
    // window can stay set after ours lost the focus (seen on KWin), and captures would stop.
    const bool another = told && m_front.id != 0 && m_front.pid != 0 && m_front.pid != self;
    if (QWindow *own = ownFocusWindow()) {
        if (!another)
            return own->winId() | OwnBit;
        if (!m_toldOwnFocusStale) {
            m_toldOwnFocusStale = true;
            qCDebug(lcPlatform) << "Qt has our window focused, the compositor" << m_front.title;
        }
    }
    // The compositor may focus a new window of ours before Qt hears of it: still ours.
    if (m_front.pid == self) {
        for (QWindow *mine : QGuiApplication::topLevelWindows()) {
            if (mine->isVisible() && mine->handle())
                return mine->winId() | OwnBit;
        }
    }
    return WId(m_front.id);
}

QString WaylandWindowSystem::windowTitle(WId window)
{
    if (!window)
        return {};
    if (window & OwnBit) {
        const QWindowList own = QGuiApplication::topLevelWindows();
        for (QWindow *mine : own) {
            if (mine->handle() && mine->winId() == (window & ~OwnBit))
                return mine->title();
        }
        return {};
    }
    return WId(m_front.id) == window ? m_front.title : QString();
}

QList<WId> WaylandWindowSystem::ownWindows()
{
    QList<WId> windows = WindowSystem::ownWindows();
    for (WId &window : windows)
        window |= OwnBit;
    return windows;
}

QString WaylandWindowSystem::windowClass(WId window)
{
    // Known for the window the compositor last named as focused, the only one asked about.
    return window && WId(m_front.id) == window ? m_front.windowClass : QString();
}

void WaylandWindowSystem::grabDesktopLater(std::function<void(const QImage &)> done)
{
    if (m_screen)
        m_screen->grab(std::move(done));
    else
        done(QImage());
}

WindowSystem::CapturePermission WaylandWindowSystem::capturePermission() const
{
    // Nothing to ask where nothing copies the screen.
    return m_screen ? m_screen->permission() : CapturePermission::Granted;
}

void WaylandWindowSystem::askCapturePermission(std::function<void(CapturePermission)> answered)
{
    if (m_screen)
        m_screen->askPermission(std::move(answered));
    else
        answered(capturePermission());
}
