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

// Runs answer on the next modal dialog of type T once it is up (the code under test
// runs it with exec()). Gives up after maxTries polls of 20 ms.
template <typename T, typename Answer> void whenModal(Answer answer, int maxTries = 250)
{
    auto *poll = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [=] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < maxTries)
            return;
        poll->stop();
        poll->deleteLater();
        if (dialog)
            answer(dialog);
    });
    poll->start(20);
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
    auto *poll = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [=] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu && ++*tries < maxTries)
            return;
        poll->stop();
        poll->deleteLater();
        if (menu)
            answer(menu);
    });
    poll->start(20);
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
