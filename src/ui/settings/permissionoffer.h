#pragma once

#include "platform/windowsystem.h"

#include "ui/common/offerbar.h"

// A desktop that asks the user before a program may take screenshots (GNOME) asks only
// while a window of the program has the focus: the question comes from this bar in the
// main window, at the user's click, instead of from a capture in the background.
class PermissionOffer : public OfferBar
{
    Q_OBJECT

public:
    // windowSystem is borrowed and must outlive the bar.
    PermissionOffer(WindowSystem &windowSystem, QWidget *parent = nullptr);

Q_SIGNALS:
    void answered(WindowSystem::CapturePermission permission);

private:
    WindowSystem &m_windowSystem;
};
