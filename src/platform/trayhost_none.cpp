#include "platform/trayhost.h"

bool trayIsStatusNotifierHost()
{
    return false;
}
