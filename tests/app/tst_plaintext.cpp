#include "ui/activity/intervaldialog.h"
#include "answers.h"
#include "ui/gallery/galleryitem.h"
#include "projectrows.h"
#include "ui/projects/menutree.h"
#include "ui/projects/project.h"
#include "ui/projects/task.h"
#include "ui/projects/tasktab.h"
#include "ui/projects/tasktabwidget.h"
#include "ui/reports/timesheettab.h"
#include "shown.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

// A text as a widget holds it, and what the user must read in it.
struct Drawn
{
    QString text;
    Qt::TextFormat format = Qt::AutoText; // a tool tip's: Qt guesses
    QString expected;
};

// Puts the text into one place the way the user gets it there, and returns what is drawn.
using Place = std::function<QList<Drawn>(WindowFixture &, const QString &)>;

// How many fragments of the document are images, and how many links.
std::pair<int, int> imagesAndLinks(const QTextDocument &document)
{
    int images = 0, links = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            images += it.fragment().charFormat().isImageFormat();
            links += it.fragment().charFormat().isAnchor();
        }
    }
    return {images, links};
}

// The text and the detail of the question or message open now, each with the label of the
// box that shows it, or that holds it as given when none shows it as given.
QList<Drawn> openMessageBox()
{
    const Dialogs::Shown shown = lastQuestion();
    QList<QLabel *> labels;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window))
            labels << box->findChildren<QLabel *>();
    }
    QList<Drawn> drawn;
    for (const QString &given : {shown.text, shown.detail}) {
        if (given.isEmpty())
            continue;
        Drawn one{QString(), Qt::PlainText, given};
        for (const QLabel *label : std::as_const(labels)) {
            if (shownText(label->text(), label->textFormat()) == given ||
                (one.text.isEmpty() && label->text() == given))
                one = Drawn{label->text(), label->textFormat(), given};
        }
        drawn << one;
    }
    return drawn;
}

QTreeWidgetItem *itemWith(QTreeWidget *tree, int role, int id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, role).toInt() == id)
            return *it;
    }
    return nullptr;
}

QTreeWidget *taskTree(tasktab *tab)
{
    return tab->findChild<QTreeWidget *>("taskTree");
}

// Wide enough for a right-click on the tabs beside the project tree.
void makeRoom(WindowFixture &f)
{
    f.window->resize(1600, 1000);
}

tasktab *openTab(WindowFixture &f, int pid)
{
    makeRoom(f);
    return f.child<TaskTabWidget>("tabWidget")->showTaskTab(pid);
}

// The timesheet opened on the day of secs.
QTreeWidget *timesheetOn(WindowFixture &f, qint64 secs)
{
    makeRoom(f);
    f.trigger("actionTimesheet");
    auto *tab = f.child<TimesheetTab>("timesheetTab");
    const QDate day = QDateTime::fromSecsSinceEpoch(secs).date();
    tab->setCustomRange(day, day);
    return tab->findChild<QTreeWidget *>("timesheetTree");
}

qint64 yesterdayAt(int hour)
{
    return QDateTime(QDate::currentDate().addDays(-1), QTime(hour, 0)).toSecsSinceEpoch();
}

} // namespace

Q_DECLARE_METATYPE(Place)

// Window titles, names, titles and descriptions come from other programs and from the user;
// wherever Qt would guess the format, such a text could be drawn as HTML, with a local
// image loaded and a link. It is shown as typed instead.
class TestPlainText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { QCOMPARE(forgetAnswers(), 0); }

    void outsideTextIsShownAsTyped_data()
    {
        QTest::addColumn<Place>("place");

        QTest::addRow("window title: gallery tool tip of a capture")
            << Place([](WindowFixture &f, const QString &text) {
                   f.ws->desktop = QImage(64, 48, QImage::Format_RGB32);
                   f.ws->desktop.fill(Qt::darkBlue);
                   f.ws->titles.insert(0, text);
                   f.capture();
                   QListWidgetItem *item = f.child<QListWidget>("listView")->item(0);
                   const qint64 taken =
                       Rows::value("SELECT max(date_created) FROM screenshots").toLongLong();
                   return QList<Drawn>{
                       {item->toolTip(), Qt::AutoText, text + " - " + Gallery::timeText(taken)}};
               });
        QTest::addRow("window title: gallery tool tip of a page")
            << Place([](WindowFixture &f, const QString &text) {
                   WindowFixture::addRows(1, 1400000000, text);
                   f.trigger("actionReload");
                   QListWidgetItem *item = f.child<QListWidget>("listView")->item(0);
                   return QList<Drawn>{{item->toolTip(), Qt::AutoText, text}};
               });
        QTest::addRow("task description: its tool tip")
            << Place([](WindowFixture &f, const QString &text) {
                   const int tid = Rows::task(1, "Described", 100, 0, text);
                   f.restart();
                   QTreeWidgetItem *row = itemWith(taskTree(openTab(f, 1)), TidRole, tid);
                   return QList<Drawn>{{row->toolTip(0), Qt::AutoText, text}};
               });
        QTest::addRow("task description: its tool tip once edited") << Place(
            [](WindowFixture &f, const QString &text) {
                const int tid = Rows::task(1, "Described", 100, 0, "Plain");
                f.restart();
                QTreeWidget *tree = taskTree(openTab(f, 1));
                QTreeWidgetItem *row = itemWith(tree, TidRole, tid);
                tree->setCurrentItem(row);
                answerNextDialog<Task>([&text](Task &dialog) {
                    dialog.findChild<QTextEdit *>("taskDescriptionTextEdit")->setPlainText(text);
                    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
                });
                rightClickRow(tree, row, "Edit Task");
                return QList<Drawn>{{itemWith(tree, TidRole, tid)->toolTip(0), Qt::AutoText, text}};
            });
        // A copy from a web page or a mail brings its markup along.
        QTest::addRow("pasted text: a new project's description")
            << Place([](WindowFixture &f, const QString &text) {
                   auto *copied = new QMimeData;
                   copied->setHtml(text);
                   copied->setText(text);
                   QGuiApplication::clipboard()->setMimeData(copied);
                   QList<Drawn> drawn;
                   answerNextDialog<Project>([&drawn, &text](Project &dialog) {
                       auto *description = dialog.findChild<QTextEdit *>("projectDescription");
                       description->setFocus();
                       description->paste();
                       drawn << Drawn{description->toHtml(), Qt::RichText, text};
                       dialog.reject();
                   });
                   f.trigger("actionNew_Project");
                   return drawn;
               });
        QTest::addRow("interval description: timesheet tool tip")
            << Place([](WindowFixture &f, const QString &text) {
                   const int aid = Rows::activity(1, yesterdayAt(9), yesterdayAt(10), 3600);
                   Rows::exec("UPDATE activity SET description = ? WHERE aid = ?", {text, aid});
                   QTreeWidgetItem *row =
                       itemWith(timesheetOn(f, yesterdayAt(9)), TimesheetTab::AidRole, aid);
                   return QList<Drawn>{{row->toolTip(0), Qt::AutoText, text}};
               });
        QTest::addRow("interval title: the refusal of an overlapping correction")
            << Place([](WindowFixture &f, const QString &text) {
                   Rows::activity(1, yesterdayAt(9), yesterdayAt(10), 3600, text, "Away");
                   const int later = Rows::activity(1, yesterdayAt(11), yesterdayAt(12), 3600);
                   QTreeWidget *tree = timesheetOn(f, yesterdayAt(9));
                   QList<Drawn> drawn;
                   answerNextDialog<IntervalDialog>([&drawn](IntervalDialog &dialog) {
                       dialog.findChild<QDateTimeEdit *>("intervalBegin")
                           ->setDateTime(QDateTime::fromSecsSinceEpoch(yesterdayAt(9) + 1800));
                       dialog.accept();
                       const auto *error = dialog.findChild<QLabel *>("intervalError");
                       drawn << Drawn{error->text(), error->textFormat(), error->text()};
                   });
                   rightClickRow(tree, itemWith(tree, TimesheetTab::AidRole, later),
                                 "&Edit Interval...");
                   return drawn;
               });
        QTest::addRow("task name: the Delete Task question") << Place(
            [](WindowFixture &f, const QString &text) {
                const int tid = Rows::task(1, text, 100);
                f.restart();
                QTreeWidget *tree = taskTree(openTab(f, 1));
                QList<Drawn> drawn;
                Dialogs::Testing::setNextAnswer("Cancel", [&drawn] { drawn = openMessageBox(); });
                rightClickRow(tree, itemWith(tree, TidRole, tid), "Delete Task");
                return drawn;
            });
        QTest::addRow("project name: the Delete Project question") << Place(
            [](WindowFixture &f, const QString &text) {
                const int pid = Rows::project(text, 10);
                f.restart();
                auto *tree = f.window->findChild<MenuTree *>();
                QList<Drawn> drawn;
                Dialogs::Testing::setNextAnswer("Cancel", [&drawn] { drawn = openMessageBox(); });
                rightClickRow(tree, tree->projectItem(pid), "Delete Project");
                return drawn;
            });
        // Every message goes through the one seam; its detail quotes errors and files.
        QTest::addRow("error: a message's text and detail")
            << Place([](WindowFixture &f, const QString &text) {
                   QList<Drawn> drawn;
                   Dialogs::Testing::setNextAnswer("OK", [&drawn] { drawn = openMessageBox(); });
                   Dialogs::tell(f.window.get(), QMessageBox::Warning, "Failed",
                                 "Not saved: " + text, "Because of " + text);
                   return drawn;
               });
        QTest::addRow("task name: the task clock")
            << Place([](WindowFixture &f, const QString &text) {
                   Rows::exec("UPDATE tasks SET title = ? WHERE tid = 1", {text});
                   f.restart();
                   auto *label = f.child<QLabel>("taskClockLabel");
                   return QList<Drawn>{{label->text(), label->textFormat(), label->text()}};
               });
        // Left plain: a StatusNotifierItem host shows it as plain text, and in the tool tip
        // of an XEmbed icon Qt looks for a tag on the first line only, which is ours.
        QTest::addRow("task name: the tray's tool tip")
            << Place([](WindowFixture &f, const QString &text) {
                   Rows::exec("UPDATE tasks SET title = ? WHERE tid = 1", {text});
                   f.restart();
                   const QString tip = f.window->findChild<QSystemTrayIcon *>()->toolTip();
                   return QList<Drawn>{{tip, Qt::AutoText, tip}};
               });
    }
    void outsideTextIsShownAsTyped()
    {
        QFETCH(Place, place);
        // Bold, a local image Qt would load and draw, and a link.
        const QString text = QStringLiteral(
            "<b>x</b><img src=file:///usr/share/pixmaps/debian-logo.png><a href=http://x>l</a>");
        WindowFixture f;
        const QList<Drawn> drawn = place(f, text);
        QVERIFY(!drawn.isEmpty());
        for (const Drawn &one : drawn) {
            QVERIFY2(one.expected.contains(text), qPrintable(one.expected));
            const std::unique_ptr<QTextDocument> document = renderedText(one.text, one.format);
            QCOMPARE(document->toPlainText(), one.expected);
            QCOMPARE(imagesAndLinks(*document), std::make_pair(0, 0));
        }
    }
};

TOLVY_TEST_MAIN(TestPlainText, QApplication)
#include "tst_plaintext.moc"
