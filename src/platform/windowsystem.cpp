#include "platform/windowsystem.h"

#include "core/logging.h"

WindowSystem::~WindowSystem() = default;

QString WindowSystem::windowClass(WId)
{
    return {};
}

void WindowSystem::grabDesktopLater(std::function<void(const QImage &)> done)
{
    done(grabDesktop());
}

void WindowSystem::askCapturePermission(std::function<void(CapturePermission)> answered)
{
    answered(capturePermission());
}

NullWindowSystem::NullWindowSystem(const QString &reason)
{
    qCWarning(lcPlatform).noquote()
        << "No window-system support:" << reason
        << "- screenshots, idle time and window titles are not available.";
}

void WindowSystem::activateWindow(WId) {}
