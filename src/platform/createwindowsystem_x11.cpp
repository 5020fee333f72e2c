#include "platform/windowsystem.h"
#include "platform/x11windowsystem.h"

#include <QGuiApplication>

std::unique_ptr<WindowSystem> createWindowSystem()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display())
        return std::make_unique<X11WindowSystem>(x11->display());
    return std::make_unique<NullWindowSystem>(
        QStringLiteral("the platform \"%1\" is not X11 (Wayland needs XWayland)")
            .arg(QGuiApplication::platformName()));
}
