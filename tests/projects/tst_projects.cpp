#include "activity/activityrecorder.h"
#include "ui/activity/resumedialog.h"
#include "answers.h"
#include "projectrows.h"
#include "ui/projects/menutree.h"
#include "ui/projects/project.h"
#include "ui/projects/projectcontroller.h"
#include "ui/projects/task.h"
#include "ui/projects/tasktab.h"
#include "storage/preferences.h"
#include "storage/projectstore.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

bool isActiveStyle(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::ForegroundRole).value<QColor>() == QColor(0, 128, 0) &&
           item->data(0, Qt::FontRole).value<QFont>().bold();
}

QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// The tree's drop handler, which a test cannot reach through the event queue.
struct DropHandler : MenuTree
{
    static auto get() { return &DropHandler::dropEvent; }
};

} // namespace

// The project tree, the task tabs and the one active task, in a whole main window.
class TestProjects : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;
    MenuTree *m_tree = nullptr;
    QTabWidget *m_tabs = nullptr;

    void attach()
    {
        m_tree = m_f->window->findChild<MenuTree *>();
        m_tabs = m_f->child<QTabWidget>("tabWidget");
    }
    void restart()
    {
        m_f->restart();
        attach();
    }

    QTreeWidgetItem *projectsItem() const { return m_tree->topLevelItem(0); }
    QTreeWidgetItem *dateItem(const QString &text) const
    {
        QTreeWidgetItem *date = m_tree->topLevelItem(1);
        for (int i = 0; i < date->childCount(); ++i) {
            if (date->child(i)->text(0) == text)
                return date->child(i);
        }
        return date;
    }
    // A double-click on the item's row, shown in the window as the user sees it.
    void doubleClick(QTreeWidgetItem *item)
    {
        QVERIFY(showForClicks(m_tree));
        m_tree->scrollToItem(item);
        const QRect row = m_tree->visualItemRect(item);
        QVERIFY(m_tree->viewport()->rect().contains(row.center()));
        // Through the window, as the window system delivers it, which makes the second
        // press a double-click.
        QWidget *top = m_tree->window();
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {},
                           m_tree->viewport()->mapTo(top, row.center()));
    }
    tasktab *openTab(int pid)
    {
        doubleClick(m_tree->projectItem(pid));
        return qobject_cast<tasktab *>(m_tabs->currentWidget());
    }
    int tabIndex(int pid) const
    {
        for (int i = 1; i < m_tabs->count(); ++i) {
            if (auto *tab = qobject_cast<tasktab *>(m_tabs->widget(i));
                tab && tab->projectPid() == pid)
                return i;
        }
        return -1;
    }
    QStringList tabTitles() const
    {
        QStringList titles;
        for (int i = 0; i < m_tabs->count(); ++i)
            titles << m_tabs->tabText(i);
        return titles;
    }
    static QTreeWidgetItem *taskRow(tasktab *tab, int tid)
    {
        auto *tree = tab->findChild<QTreeWidget *>("taskTree");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->data(0, TidRole).toInt() == tid)
                return tree->topLevelItem(i);
        }
        return nullptr;
    }
    // "Set Task Active" on the task's row, as the user chooses it.
    static void setActiveInTab(tasktab *tab, int tid)
    {
        tab->findChild<QTreeWidget *>("taskTree")->setCurrentItem(taskRow(tab, tid));
        menuAction(tab->taskMenu(taskRow(tab, tid)).get(), "Set Task Active")->trigger();
    }
    int resumePreselection() const
    {
        auto *resume = m_f->window->findChild<resumeDialog *>();
        return resume->findChild<QComboBox *>("taskComboBox")->currentData().toInt();
    }
    // The gallery's strip, not one of a task tab's.
    QListWidget *gallery() const
    {
        for (auto *list : m_f->window->findChildren<QListWidget *>("listView")) {
            QObject *up = list;
            while (up && !qobject_cast<tasktab *>(up))
                up = up->parent();
            if (!up)
                return list;
        }
        return nullptr;
    }
    int stripCount() const { return gallery()->count(); }
    // The button that closes the tab, on whichever side the style puts it; null for none.
    QAbstractButton *closeButton(int index) const
    {
        for (QTabBar::ButtonPosition side : {QTabBar::RightSide, QTabBar::LeftSide}) {
            if (auto *button =
                    qobject_cast<QAbstractButton *>(m_tabs->tabBar()->tabButton(index, side)))
                return button;
        }
        return nullptr;
    }
    QStringList treeMenu(QTreeWidgetItem *item, const QString &choose = {})
    {
        return rightClickRow(m_tree, item, choose);
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<WindowFixture>();
        attach();
    }
    void cleanup()
    {
        m_f.reset();
        QCOMPARE(forgetAnswers(), 0); // each primed answer was taken
    }

    void treeWithoutProjects()
    {
        QVERIFY(Rows::exec("DELETE FROM projects"));
        restart();
        QCOMPARE(m_tree->topLevelItemCount(), 2);
        QCOMPARE(projectsItem()->text(0), QStringLiteral("Projects"));
        QCOMPARE(projectsItem()->childCount(), 0);
        QVERIFY(!projectsItem()->isExpanded());
        QTreeWidgetItem *date = m_tree->topLevelItem(1);
        QCOMPARE(date->text(0), QStringLiteral("Date"));
        QCOMPARE(childTexts(date), (QStringList{"Past 24 Hours", "Past 7 Days", "Past 30 Days"}));
        QVERIFY(!date->isExpanded());
    }

    // Newest first at the start, the active task's project marked; a new one goes last.
    void treeListsProjects()
    {
        const int old = Rows::project("Old", 10);
        const int fresh = Rows::project("Fresh", QDateTime::currentSecsSinceEpoch() + 100);
        restart();
        QCOMPARE(childTexts(projectsItem()), (QStringList{"Fresh", "Default project", "Old"}));
        QVERIFY(projectsItem()->isExpanded());
        QCOMPARE(m_tree->projectItem(old)->data(0, PidRole).toInt(), old);
        QVERIFY(isActiveStyle(m_tree->projectItem(1)));
        QVERIFY(!isActiveStyle(m_tree->projectItem(fresh)));

        m_tree->addProjectItem(1, "Renamed");
        m_tree->addProjectItem(77, "New");
        QCOMPARE(childTexts(projectsItem()), (QStringList{"Fresh", "Renamed", "Old", "New"}));
        QVERIFY(isActiveStyle(m_tree->projectItem(1)));
        m_tree->addProjectItem(-1, "Not stored");
        QCOMPARE(projectsItem()->childCount(), 4);
    }

    void dateRangeFillsTheGallery_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<qint64>("span");
        QTest::addRow("24 hours") << "Past 24 Hours" << qint64(86400);
        QTest::addRow("7 days") << "Past 7 Days" << qint64(604800);
        QTest::addRow("30 days") << "Past 30 Days" << qint64(2592000);
    }
    void dateRangeFillsTheGallery()
    {
        QFETCH(QString, item);
        QFETCH(qint64, span);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Clear of the bounds by more than the test can take.
        WindowFixture::addRows(1, now - span - 30, "too old");
        WindowFixture::addRows(1, now - span + 30, "inside");
        WindowFixture::addRows(1, now - 30, "inside");
        WindowFixture::addRows(1, now + 30, "future");
        openTab(1);
        // One click, as on a calendar day.
        QVERIFY(showForClicks(m_tree));
        m_tree->scrollToItem(dateItem(item));
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {},
                          m_tree->visualItemRect(dateItem(item)).center());
        QCOMPARE(m_tabs->currentIndex(), 0);
        QListWidget *list = gallery();
        QCOMPARE(list->count(), 2);
        for (int i = 0; i < list->count(); ++i)
            QVERIFY(list->item(i)->text().startsWith("inside"));
        QCOMPARE(m_tabs->tabText(0), QStringLiteral("All Screenshots \u2014 ") + item);
    }

    void branchItemsDoNothing()
    {
        WindowFixture::addRows(3, 1000);
        m_f->trigger("actionReload");
        const int before = stripCount();
        openTab(1);
        for (QTreeWidgetItem *item : {projectsItem(), m_tree->topLevelItem(1)}) {
            doubleClick(item);
            QCOMPARE(stripCount(), before);
            QCOMPARE(m_tabs->currentIndex(), 1);
            QCOMPARE(treeMenu(item), QStringList());
        }
        QCOMPARE(treeMenu(dateItem("Past 7 Days")), QStringList());
    }

    void projectMenu()
    {
        const int other = Rows::project("Other", 10);
        restart();
        QCOMPARE(treeMenu(m_tree->projectItem(other)),
                 (QStringList{"Edit Project", "Delete Project", "-", "Create new task"}));
        // The active task's project cannot go; the menu says why.
        bool found = false;
        QString tip;
        Dialogs::Testing::setNextMenu([&](QMenu &menu) -> QAction * {
            QAction *remove = menuAction(&menu, "Delete Project");
            found = remove;
            if (remove && !remove->isEnabled())
                tip = remove->toolTip();
            return remove; // a click on it does nothing
        });
        QTreeWidgetItem *active = m_tree->projectItem(1);
        QVERIFY(showForClicks(m_tree));
        rightClick(m_tree->viewport(), m_tree->visualItemRect(active).center());
        QVERIFY(found);
        QVERIFY(tip.contains("active task"));
        QVERIFY(m_tree->projectItem(1));
        QCOMPARE(Rows::value("SELECT Count(*) FROM projects WHERE pid = 1").toInt(), 1);
    }

    void dropOfScreenshots_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("project") << "project" << true;
        QTest::addRow("date branch") << "Date" << false;
        QTest::addRow("date range") << "Past 7 Days" << false;
        QTest::addRow("empty space") << "" << false;
    }
    void dropOfScreenshots()
    {
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        WindowFixture::addRows(2, 1000);
        m_f->trigger("actionReload");
        auto *list = m_f->child<QListWidget>("listView");
        std::unique_ptr<QMimeData> data(
            list->model()->mimeData({list->model()->index(0, 0), list->model()->index(1, 0)}));
        m_f->window->show();
        m_tree->expandAll();
        QPoint at(5, m_tree->viewport()->height() - 2);
        if (target == "project")
            at = m_tree->visualItemRect(m_tree->projectItem(1)).center();
        else if (!target.isEmpty())
            at = m_tree->visualItemRect(dateItem(target)).center();
        QVERIFY(target.isEmpty() || m_tree->itemAt(at));
        QVERIFY(!target.isEmpty() || !m_tree->itemAt(at));
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        drop.setAccepted(false);
        // The application delivers drop events only during a real drag: call the handler.
        (m_tree->*DropHandler::get())(&drop);
        QCOMPARE(drop.isAccepted(), accepted);
        if (accepted)
            QCOMPARE(drop.dropAction(), Qt::CopyAction); // a move would empty the strip
        QCOMPARE(list->count(), 2);
        QCOMPARE(WindowFixture::rows(), 2);
        QCOMPARE(projectsItem()->childCount(), 1);
    }

    void oneTabPerProject()
    {
        const int other = Rows::project("Other", 10);
        restart();
        tasktab *first = openTab(1);
        QVERIFY(first);
        openTab(other);
        QCOMPARE(m_tabs->count(), 3);
        QCOMPARE(openTab(1), first);
        QCOMPARE(m_tabs->count(), 3);
        QCOMPARE(tabTitles(), (QStringList{"All Screenshots", "Default project *", "Other"}));

        // The gallery's page stays: it shows no close button, and a request the tab bar
        // could still send closes nothing.
        QVERIFY(!closeButton(0));
        Q_EMIT m_tabs->tabCloseRequested(0);
        QCOMPARE(m_tabs->count(), 3);
        // A closed tab opens afresh, at the end.
        QVERIFY(showForClicks(m_tabs));
        QAbstractButton *close = closeButton(tabIndex(1));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        QCOMPARE(tabTitles(), (QStringList{"All Screenshots", "Other"}));
        const int added = Rows::task(1, "Added meanwhile", 5000);
        tasktab *again = openTab(1);
        QCOMPARE(tabIndex(1), 2);
        QVERIFY(taskRow(again, added));
        QVERIFY(isActiveStyle(taskRow(again, 1)));
        QCOMPARE(m_tabs->tabText(2), QStringLiteral("Default project *"));
    }

    // The active task moves from project A to project B through B's tab, with A's tab
    // open or closed: every view agrees afterwards.
    void activeTaskMovesToAnotherProject_data()
    {
        QTest::addColumn<bool>("oldTabOpen");
        QTest::addRow("old project's tab open") << true;
        QTest::addRow("old project's tab closed") << false;
    }
    void activeTaskMovesToAnotherProject()
    {
        QFETCH(bool, oldTabOpen);
        const int b = Rows::project("Project B * draft", 10);
        const int tidB = Rows::task(b, "B task", 10);
        restart();
        tasktab *tabA = oldTabOpen ? openTab(1) : nullptr;
        tasktab *tabB = openTab(b);
        setActiveInTab(tabB, tidB);

        QCOMPARE(Rows::activeTids(), QList<int>{tidB});
        QVERIFY(isActiveStyle(m_tree->projectItem(b)));
        QVERIFY(!isActiveStyle(m_tree->projectItem(1)));
        QVERIFY(isActiveStyle(taskRow(tabB, tidB)));
        QCOMPARE(m_tabs->currentWidget(), tabB);
        QCOMPARE(m_tabs->tabText(tabIndex(b)), QStringLiteral("Project B * draft *"));
        QCOMPARE(resumePreselection(), tidB);
        if (tabA) {
            QVERIFY(!isActiveStyle(taskRow(tabA, 1)));
            QCOMPARE(m_tabs->tabText(tabIndex(1)), QStringLiteral("Default project"));
        }

        // And back: the name keeps its own " *"; only the marking goes.
        tasktab *back = openTab(1);
        setActiveInTab(back, 1);
        QCOMPARE(Rows::activeTids(), QList<int>{1});
        QCOMPARE(m_tabs->tabText(tabIndex(b)), QStringLiteral("Project B * draft"));
        QVERIFY(!isActiveStyle(taskRow(tabB, tidB)));
        QCOMPARE(m_tabs->tabText(tabIndex(1)), QStringLiteral("Default project *"));
        QCOMPARE(resumePreselection(), 1);
    }

    void activeTaskWithinOneProject()
    {
        const int second = Rows::task(1, "Second", 10);
        tasktab *tab = openTab(1);
        setActiveInTab(tab, second);
        QCOMPARE(Rows::activeTids(), QList<int>{second});
        QVERIFY(isActiveStyle(taskRow(tab, second)));
        QVERIFY(!isActiveStyle(taskRow(tab, 1)));
        QCOMPARE(m_tabs->tabText(tabIndex(1)), QStringLiteral("Default project *"));
        QVERIFY(isActiveStyle(m_tree->projectItem(1)));
    }

    // The resume dialog books an absence to another task: exactly that task is flagged,
    // with or without a tab to show it.
    void resumeDialogChangesTheTask_data()
    {
        QTest::addColumn<bool>("sameProject");
        QTest::addColumn<bool>("tabOpen");
        QTest::addRow("other project, no tab") << false << false;
        QTest::addRow("other project, its tab open") << false << true;
        QTest::addRow("same project, no tab") << true << false;
        QTest::addRow("same project, its tab open") << true << true;
    }
    void resumeDialogChangesTheTask()
    {
        QFETCH(bool, sameProject);
        QFETCH(bool, tabOpen);
        const int pid = sameProject ? 1 : Rows::project("Other", 10);
        const int tid = Rows::task(pid, "Booked", 10);
        restart();
        tasktab *tab = tabOpen ? openTab(pid) : nullptr;
        Q_EMIT m_f->window->findChild<resumeDialog *>()->taskChangedSignal(pid, tid);
        QCOMPARE(Rows::activeTids(), QList<int>{tid});
        QVERIFY(isActiveStyle(m_tree->projectItem(pid)));
        QCOMPARE(isActiveStyle(m_tree->projectItem(1)), sameProject);
        QCOMPARE(resumePreselection(), tid);
        if (tab) {
            QVERIFY(isActiveStyle(taskRow(tab, tid)));
            QCOMPARE(m_tabs->tabText(tabIndex(pid)).endsWith(" *"), true);
        }
        restart(); // read back at the next start
        QVERIFY(isActiveStyle(m_tree->projectItem(pid)));
        QCOMPARE(resumePreselection(), tid);
    }

    // A task saved with "Set this task as active" becomes the active task everywhere.
    void newActiveTaskFromTheWindow_data()
    {
        QTest::addColumn<bool>("sameProject");
        QTest::addColumn<bool>("tabOpen");
        QTest::addRow("other project, its tab open") << false << true;
        QTest::addRow("other project, no tab") << false << false;
        QTest::addRow("same project, its tab open") << true << true;
        QTest::addRow("same project, no tab") << true << false;
    }
    void newActiveTaskFromTheWindow()
    {
        QFETCH(bool, sameProject);
        QFETCH(bool, tabOpen);
        const int pid = sameProject ? 1 : Rows::project("Other", 10);
        restart();
        tasktab *tab = tabOpen ? openTab(pid) : nullptr;
        answerNextDialog<Task>([pid](Task &dialog) {
            auto *projects = dialog.findChild<QComboBox *>("projectsComboxBox");
            projects->setCurrentIndex(projects->findData(pid));
            dialog.findChild<QComboBox *>("taskNameComboBox")->setEditText("Urgent");
            dialog.findChild<QCheckBox *>("active")->setChecked(true);
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        });
        m_f->trigger("actionTask");
        const int tid = Rows::value("SELECT max(tid) FROM tasks").toInt();
        QVERIFY(tid > 1);
        QCOMPARE(
            Rows::value(QStringLiteral("SELECT pid FROM tasks WHERE tid = %1").arg(tid)).toInt(),
            pid);
        QCOMPARE(Rows::activeTids(), QList<int>{tid});
        QVERIFY(isActiveStyle(m_tree->projectItem(pid)));
        QCOMPARE(isActiveStyle(m_tree->projectItem(1)), sameProject);
        QCOMPARE(resumePreselection(), tid);
        if (!tab)
            tab = openTab(pid);
        QVERIFY(isActiveStyle(taskRow(tab, tid)));
        if (sameProject)
            QVERIFY(!isActiveStyle(taskRow(tab, 1)));
        QVERIFY(m_tabs->tabText(tabIndex(pid)).endsWith(" *"));
    }

    void newTaskFromTheTreeGoesToThatProject()
    {
        const int other = Rows::project("Other", 10);
        restart();
        openTab(1); // another project's tab in front
        int preselected = 0;
        answerNextDialog<Task>([&](Task &dialog) {
            preselected = dialog.findChild<QComboBox *>("projectsComboxBox")->currentData().toInt();
            dialog.reject();
        });
        treeMenu(m_tree->projectItem(other), "Create new task");
        QCOMPARE(preselected, other);
    }

    // The toolbar's New Task with the gallery in front: the project in view, else where the
    // work goes on.
    void newTaskFromTheToolbarProposesAProject_data()
    {
        QTest::addColumn<bool>("selectInTree");
        QTest::addColumn<QString>("activeIn");
        QTest::addRow("selected in the tree") << true << "Default project";
        QTest::addRow("the active task's") << false << "Client A";
        QTest::addRow("the selected before the active") << true << "Client B";
    }
    void newTaskFromTheToolbarProposesAProject()
    {
        QFETCH(bool, selectInTree);
        QFETCH(QString, activeIn);
        const int other = Rows::project("Client A", 10);
        const int third = Rows::project("Client B", 20);
        if (activeIn != "Default project") {
            QVERIFY(Rows::exec("UPDATE tasks SET active = 0"));
            Rows::task(activeIn == "Client A" ? other : third, "Design", 10, 1);
        }
        restart();
        m_tabs->setCurrentIndex(0);
        if (selectInTree) {
            QVERIFY(showForClicks(m_tree));
            m_tree->scrollToItem(m_tree->projectItem(other));
            QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {},
                              m_tree->visualItemRect(m_tree->projectItem(other)).center());
            m_tabs->setCurrentIndex(0);
        }
        int preselected = 0;
        answerNextDialog<Task>([&](Task &dialog) {
            preselected = dialog.findChild<QComboBox *>("projectsComboxBox")->currentData().toInt();
            dialog.reject();
        });
        m_f->trigger("actionTask");
        QCOMPARE(preselected, other);
    }

    // A stored change that fails moves nothing: no view shows a task the database does not.
    void failedActivationChangesNothing()
    {
        const int b = Rows::project("B", 10);
        const int tidB = Rows::task(b, "B task", 10);
        restart();
        openTab(1);
        tasktab *tabB = openTab(b);
        QVERIFY(Rows::exec("CREATE TRIGGER no BEFORE UPDATE OF active ON tasks BEGIN "
                           "SELECT RAISE(ABORT, 'database is locked'); END"));
        setActiveInTab(tabB, tidB);
        QVERIFY(m_f->status().contains("database is locked"));
        QCOMPARE(Rows::activeTids(), QList<int>{1});
        QVERIFY(!isActiveStyle(taskRow(tabB, tidB)));
        QVERIFY(isActiveStyle(m_tree->projectItem(1)));
        QVERIFY(!isActiveStyle(m_tree->projectItem(b)));
        QCOMPARE(tabTitles(), (QStringList{"All Screenshots", "Default project *", "B"}));
        QCOMPARE(resumePreselection(), 1);
    }

    // Next and Prev on the toolbar step through the strip of the project's tab in front.
    void nextStepsThroughTheTabInFront()
    {
        Rows::activity(1, 1000, 2000, 1000);
        WindowFixture::addRows(3, 1500);
        tasktab *tab = openTab(1);
        tab->findChild<QTreeWidget *>("taskTree")->setCurrentItem(taskRow(tab, 1)->child(0));
        auto *strip = tab->findChild<QListWidget *>("listView");
        QCOMPARE(strip->count(), 3);
        strip->setCurrentRow(0);
        m_f->trigger("actionImageNext");
        QCOMPARE(m_tabs->currentWidget(), tab);
        QCOMPARE(strip->currentRow(), 1);
        m_f->trigger("actionImagePrev");
        QCOMPARE(strip->currentRow(), 0);
        QCOMPARE(m_tabs->currentWidget(), tab);
    }

    // An "&" in a project's name shows in its tab, and takes no Alt key.
    void ampersandInAProjectName()
    {
        const int rd = Rows::project("R&D", 10);
        restart();
        openTab(rd);
        QCOMPARE(m_tabs->tabText(tabIndex(rd)), QStringLiteral("R&&D"));
    }

    void severalFlaggedTasksAtStart()
    {
        const int second = Rows::task(1, "Second", 10, 1);
        QVERIFY(second > 1);
        restart();
        QCOMPARE(Rows::activeTids().size(), 1);
        tasktab *tab = openTab(1);
        const int active = Rows::activeTids().value(0);
        QVERIFY(isActiveStyle(taskRow(tab, active)));
        QCOMPARE(resumePreselection(), active);
    }

    // "Edit Task" moves the active task to another project: its time and its marking
    // go with it.
    void editMovesTheActiveTask()
    {
        const int b = Rows::project("B", 10);
        Rows::activity(1, 1000, 1600, 600);
        restart();
        tasktab *tabA = openTab(1);
        tasktab *tabB = openTab(b);
        auto *treeA = tabA->findChild<QTreeWidget *>("taskTree");
        treeA->setCurrentItem(taskRow(tabA, 1));
        answerNextDialog<Task>([b](Task &dialog) {
            auto *projects = dialog.findChild<QComboBox *>("projectsComboxBox");
            projects->setCurrentIndex(projects->findData(b));
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        });
        menuAction(tabA->taskMenu(taskRow(tabA, 1)).get(), "Edit Task")->trigger();
        QVERIFY(!taskRow(tabA, 1));
        QTreeWidgetItem *moved = taskRow(tabB, 1);
        QVERIFY(moved);
        QCOMPARE(moved->childCount(), 1);
        QCOMPARE(moved->text(1), QStringLiteral("0:10"));
        QVERIFY(isActiveStyle(moved));
        QCOMPARE(Rows::activeTids(), QList<int>{1});
        QVERIFY(isActiveStyle(m_tree->projectItem(b)));
        QVERIFY(!isActiveStyle(m_tree->projectItem(1)));
        QCOMPARE(tabTitles(), (QStringList{"All Screenshots", "Default project", "B *"}));
        QCOMPARE(resumePreselection(), 1);
    }

    void newProjectFromTheWindow()
    {
        answerNextDialog<Project>([](Project &dialog) {
            dialog.findChild<QLineEdit *>("projectName")->setText("Shop");
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        });
        m_f->trigger("actionNew_Project");
        QCOMPARE(childTexts(projectsItem()), (QStringList{"Default project", "Shop"}));
    }

    void failedProjectInsertShowsInTheStatusBar()
    {
        QVERIFY(Rows::exec("CREATE TRIGGER no BEFORE INSERT ON projects BEGIN "
                           "SELECT RAISE(ABORT, 'disk is full'); END"));
        answerNextDialog<Project>([](Project &dialog) {
            dialog.findChild<QLineEdit *>("projectName")->setText("Lost");
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        });
        m_f->trigger("actionNew_Project");
        QCOMPARE(childTexts(projectsItem()), QStringList{"Default project"});
        QVERIFY(m_f->status().contains("disk is full"));
    }

    void editProjectRenamesItemAndTab()
    {
        openTab(1);
        answerNextDialog<Project>([](Project &dialog) {
            dialog.findChild<QLineEdit *>("projectName")->setText("Renamed");
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        });
        treeMenu(m_tree->projectItem(1), "Edit Project");
        QCOMPARE(childTexts(projectsItem()), QStringList{"Renamed"});
        QCOMPARE(m_tabs->tabText(tabIndex(1)), QStringLiteral("Renamed *"));
        QCOMPARE(qobject_cast<tasktab *>(m_tabs->widget(tabIndex(1)))->projectName(),
                 QStringLiteral("Renamed"));
    }

    // Time booked while a tab is open shows there at once, once, with the task's new total:
    // an interval of use as it closes, and an absence as the user answers for it.
    void bookedTimeShowsInTheOpenTab_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addRow("use") << "Desktop";
        QTest::addRow("absence answered") << "Away";
    }
    void bookedTimeShowsInTheOpenTab()
    {
        QFETCH(QString, type);
        Prefs::store().setValue(QLatin1String(Prefs::InactiveSecondsTotal), 1);
        Rows::activity(1, 1000, 1100, 100);
        tasktab *tab = openTab(1);
        QCOMPARE(taskRow(tab, 1)->childCount(), 1);
        // The record reads the threshold again when the settings file changes.
        QTRY_COMPARE(m_f->context->recorder().threshold(), 1);
        m_f->ws->idleMs = 0;
        m_f->tick();
        m_f->clock.advanceSecs(2);
        m_f->ws->idleMs = 1000;
        m_f->tick();
        if (type == QLatin1String("Away")) {
            // Back after a while: "Welcome back..." asks, and the user clicks "Work".
            m_f->clock.advanceSecs(60);
            m_f->ws->idleMs = 61000;
            m_f->tick();
            m_f->ws->idleMs = 0;
            m_f->tick();
            auto *resume = m_f->window->findChild<resumeDialog *>();
            QTRY_VERIFY(resume->isVisible());
            auto *work = resume->findChild<QAbstractButton *>("btnWork");
            QTest::mouseClick(work, Qt::LeftButton, {}, work->rect().center());
            QTRY_VERIFY(!resume->isVisible());
        }
        Prefs::store().clear();
        const QString stored =
            QStringLiteral(" FROM activity WHERE type = '%1' AND begin > 1000").arg(type);
        QCOMPARE(Rows::value("SELECT Count(*)" + stored).toInt(), 1);
        const qint64 booked = Rows::value("SELECT Sum(length)" + stored).toLongLong();
        QVERIFY(booked > 0);
        QTreeWidgetItem *task = taskRow(tab, 1);
        QStringList shown;
        for (int i = 1; i < task->childCount(); ++i)
            shown << task->child(i)->text(6);
        QCOMPARE(shown.count(type), 1);
        if (type == QLatin1String("Desktop")) {
            QCOMPARE(task->childCount(), 2);
            QCOMPARE(task->text(1), tasktab::formatDuration(100 + booked));
        }
    }

    void deleteProject_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("tabOpen");
        QTest::addRow("delete, tab open") << "Delete Now" << true;
        QTest::addRow("delete, no tab") << "Delete Now" << false;
        QTest::addRow("cancel") << "Cancel" << true;
    }
    void deleteProject()
    {
        QFETCH(QString, answer);
        QFETCH(bool, tabOpen);
        const bool deleted = answer == "Delete Now";
        const int gone = Rows::project("Gone", 10);
        const int tid = Rows::task(gone, "Its task", 10);
        Rows::activity(tid, 1000, 2000, 1000);
        Rows::activity(1, 3000, 4000, 1000);
        WindowFixture::addRows(2, 1500);
        restart();
        if (tabOpen)
            openTab(gone);
        QString question;
        Dialogs::Testing::setNextAnswer(answer);
        treeMenu(m_tree->projectItem(gone), "Delete Project");
        question = lastQuestion().text;
        QVERIFY(question.contains("Gone"));
        QCOMPARE(question,
                 QStringLiteral("Delete the project \"Gone\" with its 1 task? Also deleted: "
                                "1 recorded interval (0:17 h); the screenshots "
                                "are kept."));
        QCOMPARE(!m_tree->projectItem(gone), deleted);
        QCOMPARE(tabIndex(gone) == -1, deleted || !tabOpen);
        QCOMPARE(Rows::value("SELECT Count(*) FROM projects").toInt(), deleted ? 1 : 2);
        QCOMPARE(Rows::value("SELECT Count(*) FROM tasks").toInt(), deleted ? 1 : 2);
        QCOMPARE(Rows::value("SELECT Count(*) FROM activity").toInt(), deleted ? 1 : 2);
        QCOMPARE(WindowFixture::rows(), 2); // screenshots stay
    }

    // The menu offers "Delete Project" for a project whose task becomes the active one
    // before the delete is carried out (the tray's task choice, the answer to "Welcome
    // back..."): the project stays, with or without the question asked.
    void projectTurnedActiveIsNotDeleted_data()
    {
        QTest::addColumn<bool>("whileAsked");
        QTest::addRow("while the menu is open") << false;
        QTest::addRow("while the question is open") << true;
    }
    void projectTurnedActiveIsNotDeleted()
    {
        QFETCH(bool, whileAsked);
        const int other = Rows::project("Other", 10);
        const int tid = Rows::task(other, "Its task", 10);
        Rows::activity(tid, 1000, 2000, 1000);
        restart();
        auto *projects = m_f->window->findChild<Projects::ProjectController *>();
        QVERIFY(projects);
        const auto moveHere = [projects, tid] { QVERIFY(projects->makeActive(tid)); };
        if (whileAsked)
            Dialogs::Testing::setNextAnswer("Delete Now", moveHere);
        bool offered = false;
        Dialogs::Testing::setNextMenu([&](QMenu &menu) {
            QAction *remove = menuAction(&menu, "Delete Project");
            offered = remove && remove->isEnabled();
            if (!whileAsked)
                moveHere();
            return remove;
        });
        QVERIFY(showForClicks(m_tree));
        m_tree->scrollToItem(m_tree->projectItem(other));
        rightClick(m_tree->viewport(), m_tree->visualItemRect(m_tree->projectItem(other)).center());
        QVERIFY(offered);
        QCOMPARE(lastQuestion().text.contains("Other"), whileAsked);
        QVERIFY(m_f->status().contains("active task"));
        QCOMPARE(Rows::activeTids(), QList<int>{tid});
        QVERIFY(m_tree->projectItem(other));
        QVERIFY(isActiveStyle(m_tree->projectItem(other)));
        QCOMPARE(Rows::value(QStringLiteral("SELECT Count(*) FROM tasks WHERE pid = %1").arg(other))
                     .toInt(),
                 1);
        QCOMPARE(
            Rows::value(QStringLiteral("SELECT Count(*) FROM activity WHERE tid = %1").arg(tid))
                .toInt(),
            1);
    }
};

TOLVY_TEST_MAIN(TestProjects, QApplication)
#include "tst_projects.moc"
