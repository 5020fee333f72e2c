#include "platform/fakewindowsystem.h"

QImage FakeWindowSystem::grabDesktop()
{
    ++grabCount;
    return desktop;
}
