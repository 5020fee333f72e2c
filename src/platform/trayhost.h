#pragma once

// Whether Qt's tray icon lives in a StatusNotifierItem host (KDE Plasma, GNOME with its
// AppIndicator extension, most panels of today) rather than in an XEmbed tray. Such a host
// reports a click on the icon as an activation and never a double-click; Qt makes the same
// choice, from the same question, when the icon is created.
bool trayIsStatusNotifierHost();
