#pragma once

#include <QString>

// Starting the program when the user logs in: the freedesktop autostart entry on Linux,
// the Run value of the user's registry on Windows. Off unless the user turns it on.
namespace Autostart {

// The entry the session starts: $XDG_CONFIG_HOME/autostart/<id>.desktop on Linux.
QString location();

// True when the session will start the program; an entry the desktop's own settings
// switched off (Hidden=true, X-GNOME-Autostart-enabled=false) counts as off.
bool enabled();

// Writes or removes the entry. False, with the reason in error, when that failed.
bool setEnabled(bool on, QString *error = nullptr);

} // namespace Autostart
