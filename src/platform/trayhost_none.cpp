#include "platform/trayhost.h"

bool trayIconIsStatusNotifierItem()
{
    return false;
}
