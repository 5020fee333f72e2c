#include "ui/settings/permissionoffer.h"

#include <QPointer>
#include <QPushButton>

PermissionOffer::PermissionOffer(WindowSystem &windowSystem, QWidget *parent)
    : OfferBar(QStringLiteral("permissionOffer"),
               tr("This desktop asks you once whether Brisko Tolvy may take screenshots, and "
                  "only while its window is in front; until you answer, no screenshots are "
                  "taken."),
               parent),
      m_windowSystem(windowSystem)
{
    QPushButton *allow = addButton(tr("Allo&w screenshots on this desktop…"), "permissionAsk");
    connect(allow, &QPushButton::clicked, this, [this, allow] {
        allow->setEnabled(false);
        QPointer<PermissionOffer> self(this);
        m_windowSystem.askCapturePermission(
            [self, allow](WindowSystem::CapturePermission permission) {
                if (!self)
                    return;
                // Unknown: the question did not come up; the user may try again.
                allow->setEnabled(true);
                if (permission != WindowSystem::CapturePermission::Unknown) {
                    self->hide();
                    self->deleteLater();
                }
                Q_EMIT self->answered(permission);
            });
    });
}
