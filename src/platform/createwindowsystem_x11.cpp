#include "core/clock.h"
#include "platform/waylandwindowsystem.h"
#include "platform/windowsystem.h"
#include "platform/x11windowsystem.h"

#include <QGuiApplication>

std::unique_ptr<WindowSystem> createWindowSystem()
{
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        if (auto wayland = WaylandWindowSystem::create(Clock::system()))
            return wayland;
        return std::make_unique<NullWindowSystem>(
            QStringLiteral("no Wayland compositor answers a connection of our own"));
    }
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display())
        return std::make_unique<X11WindowSystem>(x11->display());
    return std::make_unique<NullWindowSystem>(
        QStringLiteral("the platform \"%1\" is neither X11 nor Wayland")
            .arg(QGuiApplication::platformName()));
}
