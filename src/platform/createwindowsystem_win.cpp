#include "platform/windowsystem.h"
#include "platform/winwindowsystem.h"

std::unique_ptr<WindowSystem> createWindowSystem()
{
    return std::make_unique<WinWindowSystem>();
}
