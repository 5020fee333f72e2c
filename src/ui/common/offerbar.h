#pragma once

#include <QFrame>

class QHBoxLayout;
class QPushButton;

// A question or offer inside the main window, in the colours of a tool tip: a sentence and
// its buttons. A bar rather than a dialog never stands in the way of a start.
class OfferBar : public QFrame
{
public:
    OfferBar(const QString &objectName, const QString &text, QWidget *parent = nullptr);

protected:
    // Never the window's first focus: a key meant for the window must not answer.
    QPushButton *addButton(const QString &label, const char *objectName);

private:
    QHBoxLayout *m_layout;
};
