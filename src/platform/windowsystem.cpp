#include "platform/windowsystem.h"

#include "core/logging.h"

#include <QGuiApplication>

WindowQueries::~WindowQueries() = default;

QString WindowQueries::windowClass(WId)
{
    return {};
}

WindowSystem::~WindowSystem() = default;

std::unique_ptr<WindowQueries> WindowSystem::queriesForAnotherThread()
{
    return nullptr;
}

bool WindowSystem::watchIdle(qint64, std::function<void()>)
{
    return false;
}

QList<WId> WindowSystem::ownWindows()
{
    QList<WId> windows;
    for (QWindow *window : QGuiApplication::allWindows()) {
        // handle(): only windows that exist on the window system; winId() would make one.
        if (window->handle())
            windows << window->winId();
    }
    return windows;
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
