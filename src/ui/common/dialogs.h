#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

// The one road to the program's modal dialogs, folder choosers, questions and popup menus.
// A test primes the next answer before it triggers the action; the call then hands that
// answer back at once instead of showing anything, so no test races a dialog's own setup.
class QDialogButtonBox;

namespace Dialogs {

// A folder the user chose, or empty when the chooser was cancelled.
QString existingDirectory(QWidget *parent, const QString &caption, const QString &start);

// A file to write, or empty when the chooser was cancelled.
QString saveFileName(QWidget *parent, const QString &caption, const QString &start,
                     const QString &filter);

// Gives the box's standard buttons (OK, Save, Cancel, ...) a mnemonic each, as the
// program's own buttons have: Qt's texts have none.
void giveMnemonics(QDialogButtonBox *box);

// Runs dialog modally and returns its result code.
int exec(QDialog &dialog);

// Runs menu at pos (global coordinates); the entry chosen, or null when none was.
QAction *popup(QMenu &menu, const QPoint &pos);

// Asks text with these buttons in this order, defaultButton the default, and no escape
// button: the text of the button pressed, empty when none was.
QString ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            const QStringList &buttons, const QString &defaultButton);

// Tells of a failure the user has to acknowledge.
void tell(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
          const QString &detail = QString());

// The program's about box; richText is the program's own, never text from outside.
void about(QWidget *parent, const QString &title, const QString &richText);

// "Delete Now" or "Cancel", Cancel the default and Escape choosing neither: true only for
// a deliberate "Delete Now".
bool askDeletion(QWidget *parent, const QString &title, const QString &text);

// What a question or a message showed, as a test reads it afterwards.
struct Shown
{
    QString title;
    QString text;
    QString detail;
    QStringList buttons;
    QString defaultButton;
};

// The test side. Answers are used in the order they were primed, one per call of their
// kind. While unattended, a call with no answer primed shows nothing: it fails loudly
// and answers as a cancel would, so a test never hangs on a dialog it did not expect.
namespace Testing {

void setUnattended(bool unattended);
// An empty folder cancels the chooser.
void setNextDirectory(const QString &folder);
// An empty name cancels the chooser.
void setNextSaveFile(const QString &path);
// The text of the button to press; meanwhile, when given, runs while the question is
// open, before the press, as the program's timers would. Meanwhile the box is there as the
// user would get it, though not shown: a top-level QMessageBox.
void setNextAnswer(const QString &button, std::function<void()> meanwhile = {});
// Acts on the dialog as the user would (fills it in, presses a button); a dialog still
// open afterwards is rejected.
void setNextDialog(std::function<void(QDialog &)> answer);
// Returns the entry to choose, or null to close the menu; a disabled entry chooses none,
// as a click on it would.
void setNextMenu(std::function<QAction *(QMenu &)> choose);
// The questions and messages shown since the last call, oldest first.
QList<Shown> takeShown();
// Where the last file chooser started, folder and proposed name.
QString lastFileStart();
// Forgets the primed menu choices; how many there were.
int forgetMenus();
// How many primed answers no call has used yet.
int unusedAnswers();
// Forgets primed answers and what was shown.
void reset();

} // namespace Testing

} // namespace Dialogs
