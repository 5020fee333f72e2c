#include "ui/common/dialogs.h"

#include "core/displaytext.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <deque>
#include <utility>

namespace Dialogs {

namespace {

struct Answer
{
    QString button;
    std::function<void()> meanwhile; // what happens while the question is open
};

struct Primed
{
    bool unattended = false;
    std::deque<QString> directories;
    std::deque<QString> files;
    std::deque<Answer> answers;
    std::deque<std::function<void(QDialog &)>> dialogs;
    std::deque<std::function<QAction *(QMenu &)>> menus;
    QList<Shown> shown;
    QString fileStart;
};

Primed &primed()
{
    static Primed p;
    return p;
}

// The next primed answer of a kind; false when there is none and a real dialog may show.
template <typename T>
bool takeNext(std::deque<T> &queue, T *answer, const char *what, const QString &title = {})
{
    if (!queue.empty()) {
        *answer = std::move(queue.front());
        queue.pop_front();
        return true;
    }
    if (primed().unattended)
        qFatal("A %s (\"%s\") was shown with no answer primed", what, qPrintable(title));
    return false;
}

// Kept for a test to read; a user's program keeps nothing.
void record(const Shown &shown)
{
    Primed &p = primed();
    if (p.unattended || !p.answers.empty())
        p.shown.append(shown);
}

// The box the user sees, built also when a test answers it, so the test meets its texts as
// shown. On the heap: a parent that goes while the box is open takes the box with it.
// Questions name tasks and projects, messages quote errors and files: all are shown as
// typed. The box's text format leaves its informative label guessing (Qt 6.4), so the
// detail goes as rich text made from it.
QMessageBox *messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                        const QString &text, const QString &detail)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(DisplayText::asRichText(detail));
    return box;
}

} // namespace

QString existingDirectory(QWidget *parent, const QString &caption, const QString &start)
{
    QString folder;
    if (takeNext(primed().directories, &folder, "folder chooser"))
        return folder;
    return QFileDialog::getExistingDirectory(
        parent, caption, start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &start,
                     const QString &filter)
{
    QString file;
    primed().fileStart = start;
    if (takeNext(primed().files, &file, "file chooser"))
        return file;
    return QFileDialog::getSaveFileName(parent, caption, start, filter);
}

void giveMnemonics(QDialogButtonBox *box)
{
    static const struct
    {
        QDialogButtonBox::StandardButton button;
        const char *text;
    } texts[] = {
        {QDialogButtonBox::Ok, QT_TRANSLATE_NOOP("Dialogs", "&OK")},
        {QDialogButtonBox::Save, QT_TRANSLATE_NOOP("Dialogs", "&Save")},
        {QDialogButtonBox::Cancel, QT_TRANSLATE_NOOP("Dialogs", "&Cancel")},
        {QDialogButtonBox::Close, QT_TRANSLATE_NOOP("Dialogs", "C&lose")},
        {QDialogButtonBox::Apply, QT_TRANSLATE_NOOP("Dialogs", "&Apply")},
    };
    for (const auto &entry : texts) {
        if (QPushButton *button = box->button(entry.button))
            button->setText(QCoreApplication::translate("Dialogs", entry.text));
    }
}

int exec(QDialog &dialog)
{
    std::function<void(QDialog &)> answer;
    if (!takeNext(primed().dialogs, &answer, "dialog"))
        return dialog.exec();
    // Shown as exec() would show it, so the answer meets the widgets the user meets.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    answer(dialog);
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

QAction *popup(QMenu &menu, const QPoint &pos)
{
    std::function<QAction *(QMenu &)> choose;
    if (!takeNext(primed().menus, &choose, "popup menu"))
        return menu.exec(pos);
    QAction *chosen = choose(menu);
    if (!chosen || !chosen->isEnabled() || chosen->isSeparator() || chosen->menu())
        return nullptr;
    chosen->trigger();
    return chosen;
}

QString ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            const QStringList &buttons, const QString &defaultButton)
{
    record({title, text, QString(), buttons, defaultButton});
    const QPointer<QMessageBox> question = messageBox(parent, icon, title, text, QString());
    const auto done = qScopeGuard([&question] { delete question.data(); });
    // Action roles keep the buttons in this order on every desktop, and Escape chooses none.
    QList<QAbstractButton *> added;
    for (const QString &button : buttons) {
        added << question->addButton(button, QMessageBox::ActionRole);
        if (button == defaultButton)
            question->setDefaultButton(static_cast<QPushButton *>(added.last()));
    }
    question->setEscapeButton(static_cast<QAbstractButton *>(nullptr));

    Answer primedAnswer;
    if (takeNext(primed().answers, &primedAnswer, "question", title)) {
        if (primedAnswer.meanwhile)
            primedAnswer.meanwhile();
        const QString &answer = primedAnswer.button;
        if (!buttons.contains(answer) && primed().unattended)
            qFatal("The answer \"%s\" is no button of \"%s\"", qPrintable(answer),
                   qPrintable(title));
        return buttons.contains(answer) ? answer : QString();
    }

    question->exec();
    if (!question)
        return QString(); // gone with its parent
    // By the button, not its text: a desktop may add accelerators to the text it shows.
    const int clicked = int(added.indexOf(question->clickedButton()));
    return clicked >= 0 ? buttons.at(clicked) : QString();
}

void tell(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
          const QString &detail)
{
    const QString ok = QCoreApplication::translate("QPlatformTheme", "OK");
    record({title, text, detail, {ok}, ok});
    const QPointer<QMessageBox> box = messageBox(parent, icon, title, text, detail);
    const auto done = qScopeGuard([&box] { delete box.data(); });
    box->setStandardButtons(QMessageBox::Ok);
    Answer answer;
    if (takeNext(primed().answers, &answer, "message", title)) {
        if (answer.meanwhile)
            answer.meanwhile();
        return;
    }
    box->exec();
}

void about(QWidget *parent, const QString &title, const QString &richText)
{
    const QString ok = QCoreApplication::translate("QPlatformTheme", "OK");
    record({title, richText, QString(), {ok}, ok});
    Answer answer;
    if (takeNext(primed().answers, &answer, "message", title)) {
        if (answer.meanwhile)
            answer.meanwhile();
        return;
    }
    QMessageBox::about(parent, title, richText);
}

bool askDeletion(QWidget *parent, const QString &title, const QString &text)
{
    const QString deleteNow = QCoreApplication::translate("MainWindow", "Delete Now");
    const QString cancel = QCoreApplication::translate("MainWindow", "Cancel");
    return ask(parent, QMessageBox::Warning, title, text, {deleteNow, cancel}, cancel) == deleteNow;
}

namespace Testing {

void setUnattended(bool unattended)
{
    primed().unattended = unattended;
}

void setNextDirectory(const QString &folder)
{
    primed().directories.push_back(folder);
}

void setNextSaveFile(const QString &path)
{
    primed().files.push_back(path);
}

void setNextAnswer(const QString &button, std::function<void()> meanwhile)
{
    primed().answers.push_back({button, std::move(meanwhile)});
}

void setNextDialog(std::function<void(QDialog &)> answer)
{
    primed().dialogs.push_back(std::move(answer));
}

void setNextMenu(std::function<QAction *(QMenu &)> choose)
{
    primed().menus.push_back(std::move(choose));
}

QList<Shown> takeShown()
{
    return std::exchange(primed().shown, {});
}

QString lastFileStart()
{
    return primed().fileStart;
}

int forgetMenus()
{
    return int(std::exchange(primed().menus, {}).size());
}

int unusedAnswers()
{
    const Primed &p = primed();
    return int(p.directories.size() + p.files.size() + p.answers.size() + p.dialogs.size() +
               p.menus.size());
}

void reset()
{
    const bool unattended = primed().unattended;
    primed() = Primed();
    primed().unattended = unattended;
}

} // namespace Testing

} // namespace Dialogs
