#pragma once

// Whether this process's tray icon lives in a StatusNotifierItem host (KDE Plasma, GNOME
// with its AppIndicator extension, most panels of today) rather than in an XEmbed tray:
// the host's watcher lists an item of this process. Such a host reports a click on the
// icon as an activation and never a double-click.
bool trayIconIsStatusNotifierItem();
