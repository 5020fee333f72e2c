#include "platform/autostart.h"

// No way to start at login is known here.
QString Autostart::location()
{
    return QString();
}

bool Autostart::enabled()
{
    return false;
}

bool Autostart::setEnabled(bool on, QString *error)
{
    if (!on)
        return true;
    if (error)
        *error = QStringLiteral("Starting at login is not supported on this system.");
    return false;
}
