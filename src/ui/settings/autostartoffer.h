#pragma once

#include "ui/common/offerbar.h"

// The one-time question whether to start the program at login: a bar inside the main
// window rather than a dialog, so that it never stands in the way of a start (at login,
// hidden in the tray, or unattended). Answered, it is not shown again; Settings ▸
// Preferences changes the answer later.
class AutostartOffer : public OfferBar
{
    Q_OBJECT

public:
    explicit AutostartOffer(QWidget *parent = nullptr);

    // Not yet answered, and the program does not start at login already.
    static bool due();

private:
    void answer(bool start);
};
