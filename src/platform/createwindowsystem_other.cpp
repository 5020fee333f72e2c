#include "platform/windowsystem.h"

std::unique_ptr<WindowSystem> createWindowSystem()
{
    return std::make_unique<NullWindowSystem>(QStringLiteral("this platform is not supported"));
}
