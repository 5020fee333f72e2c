#pragma once

#include "ui/common/dialogs.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>

#include <functional>

// Answers for the program's dialogs, questions and menus, primed before the action that
// shows them: the program takes them at once and shows nothing.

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

// The next popup menu chooses the entry of that text (none when empty or not there);
// shown, when given, gets the menu's entries.
inline void chooseInNextMenu(const QString &text, QStringList *shown = nullptr)
{
    Dialogs::Testing::setNextMenu([=](QMenu &menu) {
        if (shown)
            *shown = menuTexts(&menu);
        return menuAction(&menu, text);
    });
}

// The next program dialog, which must be a T, is answered by answer.
template <typename T> void answerNextDialog(std::function<void(T &)> answer)
{
    Dialogs::Testing::setNextDialog([answer](QDialog &dialog) {
        T *wanted = qobject_cast<T *>(&dialog);
        QVERIFY2(wanted, qPrintable(QStringLiteral("the dialog shown is a %1")
                                        .arg(QLatin1String(dialog.metaObject()->className()))));
        answer(*wanted);
    });
}

// Forgets every primed answer and what was shown, for the next test; how many answers
// were primed but never taken. A primed answer may point into the test that ended.
inline int forgetAnswers()
{
    const int unused = Dialogs::Testing::unusedAnswers();
    Dialogs::Testing::reset();
    return unused;
}

// The last question shown since the previous call; empty when none was.
inline Dialogs::Shown lastQuestion()
{
    const QList<Dialogs::Shown> shown = Dialogs::Testing::takeShown();
    return shown.isEmpty() ? Dialogs::Shown() : shown.constLast();
}

// Shows the widget's window for clicks, laid out as the user sees it; false when it did
// not come up. Positions inside it are to be taken after this.
inline bool showForClicks(QWidget *widget)
{
    QWidget *top = widget->window();
    if (!top->isVisible())
        top->show();
    return QTest::qWaitForWindowExposed(top);
}

// A right-click as the window system delivers it: the press goes to the widget's window,
// which turns it into the context-menu event the widget then handles.
inline void rightClick(QWidget *widget, QPoint at)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, widget->mapTo(top, at));
}

// Right-clicks the item's row in tree and chooses the entry of that text; the entries the
// menu showed, empty when none showed (its primed choice is then forgotten).
inline QStringList rightClickRow(QTreeWidget *tree, QTreeWidgetItem *item,
                                 const QString &choose = {})
{
    if (!showForClicks(tree))
        return {QStringLiteral("the window did not show")};
    tree->scrollToItem(item);
    QStringList shown;
    chooseInNextMenu(choose, &shown);
    // A row wider than the view is clicked in the part that shows.
    rightClick(tree->viewport(), (tree->visualItemRect(item) & tree->viewport()->rect()).center());
    if (shown.isEmpty())
        Dialogs::Testing::forgetMenus(); // its own choice, which no menu took
    return shown;
}
