#include "capture/permissionoffer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

PermissionOffer::PermissionOffer(WindowSystem &windowSystem, QWidget *parent)
    : QFrame(parent), m_windowSystem(windowSystem)
{
    setObjectName(QStringLiteral("permissionOffer"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    auto *layout = new QHBoxLayout(this);
    auto *text = new QLabel(tr("This desktop asks you once whether Brisko Tolvy may take "
                               "screenshots, and only while its window is in front; until you "
                               "answer, no screenshots are taken."),
                            this);
    text->setForegroundRole(QPalette::ToolTipText);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    auto *allow = new QPushButton(tr("Allo&w screenshots on this desktop…"), this);
    allow->setObjectName(QStringLiteral("permissionAsk"));
    layout->addWidget(allow);
    connect(allow, &QPushButton::clicked, this, [this, allow] {
        allow->setEnabled(false);
        QPointer<PermissionOffer> self(this);
        m_windowSystem.askCapturePermission([self](WindowSystem::CapturePermission permission) {
            if (!self)
                return;
            if (permission != WindowSystem::CapturePermission::Unknown) {
                self->hide();
                self->deleteLater();
            } else {
                self->findChild<QPushButton *>(QStringLiteral("permissionAsk"))->setEnabled(true);
            }
            Q_EMIT self->answered(permission);
        });
    });
}
