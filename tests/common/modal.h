#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

// Polls every 20 ms for the widget find returns and hands it to answer once it is up;
// gives up after maxTries polls without calling answer.
template <typename T, typename Find, typename Answer>
void whenUp(Find find, Answer answer, int maxTries)
{
    auto *poll = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [=] {
        T *widget = qobject_cast<T *>(find());
        if (!widget && ++*tries < maxTries)
            return;
        poll->stop();
        poll->deleteLater();
        if (widget)
            answer(widget);
    });
    poll->start(20);
}

// Runs answer on the next modal dialog of type T once it is up (the code under test
// runs it with exec()).
template <typename T, typename Answer> void whenModal(Answer answer, int maxTries = 250)
{
    whenUp<T>([] { return QApplication::activeModalWidget(); }, answer, maxTries);
}

// Answers the next question box with the button of that text; notes the default button.
inline void answerQuestion(const QString &button, QString *defaultButton = nullptr)
{
    whenModal<QMessageBox>([=](QMessageBox *box) {
        if (defaultButton)
            *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button)
                b->click();
        }
    });
}

// Watches for a popup menu while the code under test may run one with exec(): answer gets
// the menu, which it must trigger an entry of or close. When no popup shows within the
// tries, answer is not called.
inline void whenPopup(std::function<void(QMenu *)> answer, int maxTries = 25)
{
    whenUp<QMenu>([] { return QApplication::activePopupWidget(); }, answer, maxTries);
}

// The texts of a menu's entries, "-" for a separator.
inline QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

inline QAction *menuAction(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
