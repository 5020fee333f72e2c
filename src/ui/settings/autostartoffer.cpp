#include "ui/settings/autostartoffer.h"

#include "ui/common/dialogs.h"
#include "core/logging.h"
#include "platform/autostart.h"
#include "storage/preferences.h"

#include <QPushButton>

AutostartOffer::AutostartOffer(QWidget *parent)
    : OfferBar(QStringLiteral("autostartOffer"),
               tr("Start Brisko Tolvy when you log in, so that no time goes unrecorded?"), parent)
{
    connect(addButton(tr("Start at login"), "autostartYes"), &QPushButton::clicked, this,
            [this] { answer(true); });
    connect(addButton(tr("Not now"), "autostartNo"), &QPushButton::clicked, this,
            [this] { answer(false); });
}

bool AutostartOffer::due()
{
    return !Prefs::store().value(QLatin1String(Prefs::AutostartAsked), false).toBool() &&
           !Autostart::enabled();
}

void AutostartOffer::answer(bool start)
{
    QString error;
    if (start && !Autostart::setEnabled(true, &error)) {
        qCWarning(lcSettings) << error;
        Dialogs::tell(window(), QMessageBox::Warning, tr("Brisko Tolvy"),
                      tr("Brisko Tolvy cannot be set to start at login."), error);
        return; // asked again at the next start
    }
    Prefs::store().setValue(QLatin1String(Prefs::AutostartAsked), true);
    hide();
    deleteLater();
}
