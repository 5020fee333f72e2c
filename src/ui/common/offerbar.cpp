#include "ui/common/offerbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

OfferBar::OfferBar(const QString &objectName, const QString &text, QWidget *parent) : QFrame(parent)
{
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    m_layout = new QHBoxLayout(this);
    auto *label = new QLabel(text, this);
    label->setForegroundRole(QPalette::ToolTipText);
    label->setWordWrap(true);
    m_layout->addWidget(label, 1);
}

QPushButton *OfferBar::addButton(const QString &label, const char *objectName)
{
    auto *button = new QPushButton(label, this);
    button->setObjectName(QLatin1String(objectName));
    button->setFocusPolicy(Qt::ClickFocus);
    m_layout->addWidget(button);
    return button;
}
