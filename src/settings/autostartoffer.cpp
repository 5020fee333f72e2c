#include "settings/autostartoffer.h"

#include "core/dialogs.h"
#include "core/logging.h"
#include "platform/autostart.h"
#include "storage/preferences.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

AutostartOffer::AutostartOffer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("autostartOffer"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    auto *layout = new QHBoxLayout(this);
    auto *text = new QLabel(tr("Start Brisko Tolvy when you log in, so that no time goes "
                               "unrecorded?"),
                            this);
    text->setForegroundRole(QPalette::ToolTipText);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    auto button = [this, layout](const QString &label, const char *name, bool start) {
        auto *b = new QPushButton(label, this);
        b->setObjectName(QLatin1String(name));
        // Never the window's first focus: a key meant for the window must not answer.
        b->setFocusPolicy(Qt::ClickFocus);
        connect(b, &QPushButton::clicked, this, [this, start] { answer(start); });
        layout->addWidget(b);
    };
    button(tr("Start at login"), "autostartYes", true);
    button(tr("Not now"), "autostartNo", false);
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
