#include "answers.h"
#include "ui/gallery/galleryitem.h"
#include "projectrows.h"
#include "projects/activetask.h"
#include "ui/projects/task.h"
#include "ui/projects/tasktab.h"
#include "ui/projects/tasktabwidget.h"
#include "shown.h"
#include "testmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

qint64 localSecs(int year, int month, int day, int h, int m, int s = 0)
{
    return QDateTime(QDate(year, month, day), QTime(h, m, s)).toSecsSinceEpoch();
}

bool isActiveStyle(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::ForegroundRole).value<QColor>() == QColor(0, 128, 0) &&
           item->data(0, Qt::FontRole).value<QFont>().bold();
}

bool isNormalStyle(const QTreeWidgetItem *item)
{
    // Never styled is normal too.
    const QVariant colour = item->data(0, Qt::ForegroundRole);
    return (!colour.isValid() ||
            colour.value<QColor>() == QApplication::palette().color(QPalette::Text)) &&
           !item->data(0, Qt::FontRole).value<QFont>().bold();
}

} // namespace

class TestTaskTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> m_db;
    int m_pid = 0;

    static QTreeWidget *tree(tasktab &tab) { return tab.findChild<QTreeWidget *>("taskTree"); }
    static QListWidget *strip(tasktab &tab) { return tab.findChild<QListWidget *>("listView"); }
    static QTabWidget *pages(tasktab &tab) { return tab.findChild<QTabWidget *>("tabWidget_2"); }

    static QTreeWidgetItem *row(tasktab &tab, int tid)
    {
        QTreeWidget *t = tree(tab);
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            if (t->topLevelItem(i)->data(0, TidRole).toInt() == tid)
                return t->topLevelItem(i);
        }
        return nullptr;
    }

    static void select(tasktab &tab, QTreeWidgetItem *item) { tree(tab)->setCurrentItem(item); }

    static QStringList rowMenu(tasktab &tab, QTreeWidgetItem *item, const QString &choose = {})
    {
        return rightClickRow(tree(tab), item, choose);
    }

    // A screenshot row with a real image of that colour, taken at secs.
    int screenshot(qint64 secs, const QColor &colour)
    {
        const QString file = m_db->path(QStringLiteral("shot%1.jpg").arg(secs));
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(colour);
        image.save(file);
        return Rows::insert(
            QStringLiteral("INSERT INTO screenshots (window_id, window_name, thumbnail_filename, "
                           "filename, date_created, date_modified) VALUES ('1', ?, ?, ?, ?, ?)"),
            {QStringLiteral("Window %1").arg(secs), file, file, secs, secs});
    }

    static QColor shownColour(tasktab &tab)
    {
        QGraphicsScene *scene = tab.findChild<QGraphicsView *>("graphicsView")->scene();
        if (!scene)
            return {};
        for (QGraphicsItem *item : scene->items()) {
            if (auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(item))
                return pixmap->pixmap().toImage().pixelColor(32, 20);
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init()
    {
        m_db = std::make_unique<DatabaseFixture>();
        QVERIFY(m_db->opened);
        m_pid = Rows::project(QStringLiteral("Client work"));
    }
    void cleanup()
    {
        m_db.reset();
        QCOMPARE(forgetAnswers(), 0); // each primed answer was taken
    }

    void formatDuration_data()
    {
        QTest::addColumn<int>("secs");
        QTest::addColumn<QString>("text");
        // h:mm to the nearest minute, as the timesheet shows it.
        QTest::addRow("nothing") << 0 << "0:00";
        QTest::addRow("under half a minute") << 29 << "0:00";
        QTest::addRow("half a minute") << 30 << "0:01";
        QTest::addRow("a minute and a half") << 90 << "0:02";
        QTest::addRow("just under an hour") << 3599 << "1:00";
        QTest::addRow("hours") << 3725 << "1:02";
        QTest::addRow("over a day") << 90061 << "25:01";
    }
    void formatDuration()
    {
        QFETCH(int, secs);
        QFETCH(QString, text);
        QCOMPARE(tasktab::formatDuration(secs), text);
    }

    void activityRow_data()
    {
        QTest::addColumn<qint64>("begin");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QStringList>("texts"); // columns 0 to 3
        QTest::addRow("across midnight")
            << localSecs(2026, 1, 5, 23, 50) << localSecs(2026, 1, 6, 1, 10)
            << QStringList{"1/5/26\u20131/6/26", "1:20", "11:50:00 PM", "1:10:00 AM"};
        QTest::addRow("one morning")
            << localSecs(2026, 3, 2, 9, 5, 7) << localSecs(2026, 3, 2, 10, 25, 7)
            << QStringList{"3/2/26", "1:20", "9:05:07 AM", "10:25:07 AM"};
    }
    // A time reads the same in the tab and in the strip: the user's locale's, to the second;
    // a day as the locale writes it short, as the timesheet does.
    void timesLookAlikeEverywhere_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("day");
        QTest::addRow("en_US") << "en_US"
                               << "4:25:36 PM"
                               << "3/2/26";
        QTest::addRow("de_DE") << "de_DE"
                               << "16:25:36"
                               << "02.03.26";
        QTest::addRow("en_GB") << "en_GB"
                               << "16:25:36"
                               << "02/03/2026";
    }
    void timesLookAlikeEverywhere()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard(
            [] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
        const qint64 at = localSecs(2026, 3, 2, 16, 25, 36);
        const Storage::Interval record{7, 1, at, at + 60, 60, "Work", "", "Away"};
        std::unique_ptr<QTreeWidgetItem> item(tasktab::makeActivityItem(record));
        QCOMPARE(item->text(2), expected);
        QFETCH(QString, day);
        QCOMPARE(item->text(0), day);
        // The strip's caption: the title, then the day and the time as the tab writes them.
        QCOMPARE(Gallery::caption(QStringLiteral("w"), at), "w\n" + day + ' ' + expected);
    }

    void activityRow()
    {
        QFETCH(qint64, begin);
        QFETCH(qint64, end);
        QFETCH(QStringList, texts);
        const Storage::Interval record{7, 1, begin, end, 4800, "Work", "Met the client", "Away"};
        std::unique_ptr<QTreeWidgetItem> item(tasktab::makeActivityItem(record));
        for (int column = 0; column < texts.size(); ++column)
            QCOMPARE(item->text(column), texts.at(column));
        QCOMPARE(item->data(1, Qt::UserRole).toString(), QStringLiteral("7"));
        QCOMPARE(item->data(2, Qt::UserRole).toLongLong(), begin);
        QCOMPARE(item->data(3, Qt::UserRole).toLongLong(), end);
        QCOMPARE(item->toolTip(2), texts.at(0).section(QChar(0x2013), 0, 0) + ' ' + texts.at(2));
        QCOMPARE(item->toolTip(3), texts.at(0).section(QChar(0x2013), -1) + ' ' + texts.at(3));
        QCOMPARE(item->text(4), QStringLiteral("Work"));
        QCOMPARE(item->text(5), QStringLiteral("Met the client"));
        QCOMPARE(item->text(6), QStringLiteral("Away"));
        QCOMPARE(item->data(6, Qt::UserRole).toString(), QStringLiteral("Away"));
        QCOMPARE(item->data(0, TidRole).toInt(), 0);
    }

    // Newest task first; each with its intervals and their total; the check box from
    // complete; another project's tasks stay out.
    void treeShowsTasksWithTotals()
    {
        const int older = Rows::task(m_pid, "Design", 100);
        const int newer = Rows::task(m_pid, "Invoice", 200, 0, "Send it");
        Rows::task(Rows::project("Other"), "Elsewhere", 300);
        QVERIFY(Rows::exec("UPDATE tasks SET complete = 1 WHERE tid = ?", {newer}));
        Rows::activity(older, 1000, 1100, 100);
        Rows::activity(older, 5000, 8725, 3625, "Work", "Away");
        Rows::activity(newer, 9000, 9000, 0);

        tasktab tab(nullptr, m_pid, true);
        QCOMPARE(tab.projectName(), QStringLiteral("Client work"));
        QTreeWidget *t = tree(tab);
        QCOMPARE(t->topLevelItemCount(), 2);
        QTreeWidgetItem *first = t->topLevelItem(0), *second = t->topLevelItem(1);
        QCOMPARE(first->text(0), QStringLiteral("Invoice"));
        QCOMPARE(shownText(first->toolTip(0)), QStringLiteral("Send it"));
        QCOMPARE(first->checkState(0), Qt::Checked);
        QCOMPARE(first->text(1), QStringLiteral("0:00"));
        QCOMPARE(first->childCount(), 1);
        QCOMPARE(second->text(0), QStringLiteral("Design"));
        QCOMPARE(second->checkState(0), Qt::Unchecked);
        QCOMPARE(second->text(1), QStringLiteral("1:02"));
        QCOMPARE(second->childCount(), 2);
        QCOMPARE(second->child(1)->text(6), QStringLiteral("Away"));
        QCOMPARE(second->child(1)->data(2, Qt::UserRole).toLongLong(), 5000);
        QVERIFY(!first->isExpanded());
    }

    // A break answered in "Welcome back..." is in the task's time, shown apart from what
    // is billed; a new interval booked later moves the right part.
    void breakIsShownApart()
    {
        const int tid = Rows::task(m_pid, "Design", 100);
        Rows::activity(tid, 1000, 1368, 368);
        Rows::activity(tid, 1368, 1486, 118, "Break", "Away");
        tasktab tab(nullptr, m_pid, true);
        QTreeWidgetItem *task = tree(tab)->topLevelItem(0);
        QCOMPARE(task->text(1), QStringLiteral("0:06 billed + 0:02 not billed"));
        tab.addActivityItem(Rows::activity(tid, 1486, 1546, 60, "Personal", "Away"));
        QCOMPARE(task->text(1), QStringLiteral("0:06 billed + 0:03 not billed"));
        tab.addActivityItem(Rows::activity(tid, 1546, 1606, 60, "Work", "Away"));
        QCOMPARE(task->text(1), QStringLiteral("0:07 billed + 0:03 not billed"));
    }

    // After a correction of the record the tab shows the rows as they are now.
    void reloadShowsTheCorrectedRecord()
    {
        const int tid = Rows::task(m_pid, "Design", 100);
        const int aid = Rows::activity(tid, 1000, 1600, 600);
        tasktab tab(nullptr, m_pid, true);
        QVERIFY(Rows::exec("UPDATE activity SET end = 1300, length = 300 WHERE aid = ?", {aid}));
        Rows::activity(tid, 1300, 1600, 300, "Break", "Away");
        tab.reload();
        QTreeWidgetItem *task = tree(tab)->topLevelItem(0);
        QCOMPARE(tree(tab)->topLevelItemCount(), 1);
        QCOMPARE(task->childCount(), 2);
        QCOMPARE(task->text(1), QStringLiteral("0:05 billed + 0:05 not billed"));
    }

    void taskWithoutTime()
    {
        const int tid = Rows::task(m_pid, "Not started", 100);
        tasktab tab(nullptr, m_pid, true);
        QCOMPARE(row(tab, tid)->text(1), QStringLiteral("0:00"));
        QCOMPARE(row(tab, tid)->childCount(), 0);
    }

    // A database with two flagged tasks ends with one: the older, marked; the other's flag
    // is cleared.
    void twoFlaggedTasksAtLoad()
    {
        const int older = Rows::task(m_pid, "Older", 100, 1);
        const int newer = Rows::task(m_pid, "Newer", 200, 1);
        QVERIFY(Rows::exec("UPDATE tasks SET active = 0 WHERE tid = 1"));
        Projects::ActiveTask active;
        QSignalSpy changes(&active, &Projects::ActiveTask::changed);
        active.load();
        QCOMPARE(active.tid(), older);
        QCOMPARE(active.pid(), m_pid);
        QCOMPARE(Rows::activeTids(), QList<int>{older});
        QCOMPARE(changes.count(), 0);
        tasktab tab(nullptr, m_pid, true, &active);
        QVERIFY(isActiveStyle(row(tab, older)));
        QVERIFY(isNormalStyle(row(tab, newer)));
    }

    // "Set Task Active" only asks: the tab writes nothing, and its marking and title follow
    // the stored change, or stay when it fails.
    void markingFollowsTheActiveTask()
    {
        const int a = Rows::task(m_pid, "A", 100, 1);
        const int b = Rows::task(m_pid, "B", 200, 0);
        const int other = Rows::project("Other", 300);
        const int c = Rows::task(other, "C", 300, 0);
        QVERIFY(Rows::exec("UPDATE tasks SET active = 0 WHERE tid = 1"));
        Projects::ActiveTask active;
        active.load();
        TaskTabWidget tabs;
        tabs.resize(800, 600);
        tabs.addTab(new QWidget, QStringLiteral("All Screenshots"));
        tabs.followActiveTask(&active);
        tasktab *tab = tabs.showTaskTab(m_pid);
        tasktab *otherTab = tabs.showTaskTab(other);
        tabs.setCurrentIndex(0);
        QCOMPARE(tabs.tabText(1), QStringLiteral("Client work *"));
        QCOMPARE(tabs.tabText(2), QStringLiteral("Other"));
        tabs.setCurrentWidget(tab);

        QSignalSpy asked(&tabs, &TaskTabWidget::activateTask);
        QVERIFY(!rowMenu(*tab, row(*tab, b), "Set Task Active").isEmpty());
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toInt(), b);
        QCOMPARE(Rows::activeTids(), QList<int>{a});
        QVERIFY(isActiveStyle(row(*tab, a)));
        QVERIFY(isNormalStyle(row(*tab, b)));

        QVERIFY(active.set(b));
        QVERIFY(isActiveStyle(row(*tab, b)));
        QVERIFY(isNormalStyle(row(*tab, a)));
        QCOMPARE(tabs.tabText(1), QStringLiteral("Client work *"));

        // To another project: its tab comes to the front with the " *".
        tabs.setCurrentIndex(0);
        QVERIFY(active.set(c));
        QVERIFY(isNormalStyle(row(*tab, b)));
        QVERIFY(isActiveStyle(row(*otherTab, c)));
        QCOMPARE(tabs.tabText(1), QStringLiteral("Client work"));
        QCOMPARE(tabs.tabText(2), QStringLiteral("Other *"));
        QCOMPARE(tabs.currentWidget(), otherTab);

        QVERIFY(Rows::exec("CREATE TRIGGER no BEFORE UPDATE OF active ON tasks BEGIN "
                           "SELECT RAISE(ABORT, 'database is locked'); END"));
        QString error;
        QVERIFY(!active.set(a, &error));
        QVERIFY(error.contains("database is locked"));
        QCOMPARE(active.tid(), c);
        QVERIFY(isActiveStyle(row(*otherTab, c)));
        QVERIFY(isNormalStyle(row(*tab, a)));
        QCOMPARE(tabs.tabText(2), QStringLiteral("Other *"));
    }

    void menuOnlyOnTaskRows()
    {
        const int tid = Rows::task(m_pid, "A", 100);
        Rows::activity(tid, 1000, 1100, 100);
        tasktab tab(nullptr, m_pid, true);
        QVERIFY(!tab.taskMenu(nullptr));
        QCOMPARE(rowMenu(tab, row(tab, tid)->child(0)), QStringList());
        // An interval's menu is the record's corrections, which the window offers.
        QSignalSpy interval(&tab, &tasktab::intervalMenuRequested);
        tree(tab)->setCurrentItem(row(tab, tid)->child(0));
        tab.taskTreeMenu(QPoint());
        QCOMPARE(interval.count(), 1);
        QCOMPARE(interval.at(0).at(0).toInt(), Rows::value("SELECT aid FROM activity").toInt());
        QCOMPARE(rowMenu(tab, row(tab, tid)),
                 (QStringList{"Set Task Active", "-", "Edit Task", "Delete Task", "-"}));
        QVERIFY(menuAction(tab.taskMenu(row(tab, tid)).get(), "Delete Task")->isEnabled());
    }

    void completeFollowsTheCheckBox_data()
    {
        QTest::addColumn<Qt::CheckState>("state");
        QTest::addColumn<int>("stored");
        QTest::addRow("ticked") << Qt::Checked << 1;
        QTest::addRow("unticked") << Qt::Unchecked << 0;
    }
    void completeFollowsTheCheckBox()
    {
        QFETCH(Qt::CheckState, state);
        QFETCH(int, stored);
        const int tid = Rows::task(m_pid, "A", 100);
        QVERIFY(Rows::exec("UPDATE tasks SET complete = ? WHERE tid = ?", {1 - stored, tid}));
        tasktab tab(nullptr, m_pid, true);
        QTreeWidgetItem *item = row(tab, tid);
        item->setCheckState(0, state); // the view toggles before it reports the click
        Q_EMIT tree(tab)->itemClicked(item, 0);
        QCOMPARE(Rows::value(QStringLiteral("SELECT complete FROM tasks WHERE tid = %1").arg(tid))
                     .toInt(),
                 stored);
    }

    void completeThatCannotBeStoredIsUndone()
    {
        const int tid = Rows::task(m_pid, "A", 100);
        QVERIFY(Rows::exec("CREATE TRIGGER no BEFORE UPDATE OF complete ON tasks BEGIN "
                           "SELECT RAISE(ABORT, 'refused'); END"));
        tasktab tab(nullptr, m_pid, true);
        QSignalSpy messages(&tab, &tasktab::message);
        QTreeWidgetItem *item = row(tab, tid);
        item->setCheckState(0, Qt::Checked);
        Q_EMIT tree(tab)->itemClicked(item, 0);
        QCOMPARE(item->checkState(0), Qt::Unchecked);
        QCOMPARE(messages.count(), 1);
        QVERIFY(messages.at(0).at(0).toString().contains("refused"));
    }

    void addTaskItemAppendsUnmarked()
    {
        Rows::task(m_pid, "Old", 100);
        tasktab tab(nullptr, m_pid, true);
        const int tid = Rows::task(m_pid, "New", 200, 1);
        tab.addTaskItem(tid);
        QTreeWidget *t = tree(tab);
        QCOMPARE(t->topLevelItemCount(), 2);
        QCOMPARE(t->topLevelItem(1)->text(0), QStringLiteral("New"));
        QCOMPARE(t->topLevelItem(1)->text(1), QStringLiteral("0:00"));
        QCOMPARE(t->topLevelItem(1)->checkState(0), Qt::Unchecked);
        QVERIFY(!isActiveStyle(t->topLevelItem(1)));
    }

    void deleteTask_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::addRow("delete") << "Delete Now" << true;
        QTest::addRow("cancel") << "Cancel" << false;
    }
    void deleteTask()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        const int tid = Rows::task(m_pid, "Gone", 100);
        const int kept = Rows::task(m_pid, "Kept", 50);
        Rows::activity(tid, 1000, 1100, 100);
        Rows::activity(kept, 2000, 2100, 100);
        const int shot = screenshot(1050, Qt::red);
        tasktab tab(nullptr, m_pid, true);
        Dialogs::Testing::setNextAnswer(answer);
        rowMenu(tab, row(tab, tid), "Delete Task");
        const Dialogs::Shown question = lastQuestion();
        QCOMPARE(question.defaultButton, QStringLiteral("Cancel"));
        QCOMPARE(question.text, QStringLiteral("Delete the task \"Gone\" with its 1 recorded "
                                               "interval (0:02 h)? The screenshots are kept."));
        QCOMPARE(row(tab, tid) == nullptr, deleted);
        const int count = deleted ? 0 : 1;
        QCOMPARE(Rows::value(QStringLiteral("SELECT Count(*) FROM tasks WHERE tid = %1").arg(tid))
                     .toInt(),
                 count);
        QCOMPARE(
            Rows::value(QStringLiteral("SELECT Count(*) FROM activity WHERE tid = %1").arg(tid))
                .toInt(),
            count);
        QCOMPARE(Rows::value("SELECT Count(*) FROM activity").toInt(), 1 + count);
        QVERIFY(row(tab, kept));
        QCOMPARE(
            Rows::value(QStringLiteral("SELECT Count(*) FROM screenshots WHERE sid = %1").arg(shot))
                .toInt(),
            1);
    }

    void activeTaskCannotBeDeleted()
    {
        Projects::ActiveTask owner;
        owner.load();
        tasktab tab(nullptr, 1, true, &owner); // the default project with its active task
        QTreeWidgetItem *active = row(tab, 1);
        QVERIFY(active);
        std::unique_ptr<QMenu> menu = tab.taskMenu(active);
        QAction *remove = menuAction(menu.get(), "Delete Task");
        QVERIFY(!remove->isEnabled());
        QVERIFY(remove->toolTip().contains("active task"));
        select(tab, active);
        QSignalSpy messages(&tab, &tasktab::message);
        tab.deleteTaskAction(); // reached anyway: refused without a question
        QCOMPARE(messages.count(), 1);
        QCOMPARE(Rows::value("SELECT Count(*) FROM tasks WHERE tid = 1").toInt(), 1);
    }

    void editTaskShowsWhatWasStored_data()
    {
        QTest::addColumn<bool>("toOtherProject");
        QTest::addRow("renamed") << false;
        QTest::addRow("moved") << true;
    }
    void editTaskShowsWhatWasStored()
    {
        QFETCH(bool, toOtherProject);
        const int other = Rows::project("Other", 5000);
        const int tid = Rows::task(m_pid, "Draft", 100);
        tasktab tab(nullptr, m_pid, true);
        QSignalSpy moved(&tab, &tasktab::taskMoved);
        select(tab, row(tab, tid));
        answerNextDialog<Task>([=](Task &dialog) {
            dialog.findChild<QComboBox *>("taskNameComboBox")->setEditText("Final");
            if (toOtherProject) {
                auto *projects = dialog.findChild<QComboBox *>("projectsComboxBox");
                projects->setCurrentIndex(projects->findData(other));
            }
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        });
        tab.editSelectedTask();
        QCOMPARE(Rows::value(QStringLiteral("SELECT title FROM tasks WHERE tid = %1").arg(tid))
                     .toString(),
                 QStringLiteral("Final"));
        if (toOtherProject) {
            QVERIFY(!row(tab, tid));
            QCOMPARE(moved.count(), 1);
            QCOMPARE(moved.at(0), (QVariantList{other, tid}));
        } else {
            QCOMPARE(row(tab, tid)->text(0), QStringLiteral("Final"));
            QCOMPARE(moved.count(), 0);
        }
    }

    // The strip lists the interval's screenshots, bounds excluded, newest first, with
    // nothing selected; a task row empties it.
    void stripFollowsTheSelectedRow()
    {
        const int tid = Rows::task(m_pid, "A", 100);
        Rows::activity(tid, 2000, 2010, 10);
        for (qint64 secs : {1999, 2000, 2001, 2005, 2009, 2010})
            screenshot(secs, Qt::blue);
        tasktab tab(nullptr, m_pid, true);
        QListWidget *list = strip(tab);

        select(tab, row(tab, tid)->child(0));
        QStringList listed;
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->data(Gallery::WindowNameRole).toString();
        QCOMPARE(listed, (QStringList{"Window 2009", "Window 2005", "Window 2001"}));
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(!list->currentItem());

        select(tab, row(tab, tid));
        QCOMPARE(list->count(), 0);
    }

    // Choosing a screenshot shows it on the Screenshot page, which comes to the front; a
    // new row refills the strip and leaves that picture up.
    void screenshotPageShowsTheChoice()
    {
        const int tid = Rows::task(m_pid, "A", 100);
        Rows::activity(tid, 3000, 3100, 100);
        Rows::activity(tid, 4000, 4100, 100);
        screenshot(3050, Qt::red);
        screenshot(4050, Qt::green);
        tasktab tab(nullptr, m_pid, true);
        select(tab, row(tab, tid)->child(0));
        QCOMPARE(pages(tab)->currentIndex(), 0);
        strip(tab)->setCurrentRow(0);
        QCOMPARE(pages(tab)->currentIndex(), 1);
        QCOMPARE(shownColour(tab).red() > 200, true);

        pages(tab)->setCurrentIndex(0);
        select(tab, row(tab, tid)->child(1));
        QCOMPARE(strip(tab)->count(), 1);
        QVERIFY(strip(tab)->selectedItems().isEmpty());
        QVERIFY(shownColour(tab).red() > 200);
    }

    // Going back to the task list stays there: clearing the strip's selection on the
    // change of page must not bring the picture to the front again.
    void tasksPageCanBeReachedAgain()
    {
        const int tid = Rows::task(m_pid, "A", 100);
        Rows::activity(tid, 3000, 3100, 100);
        screenshot(3050, Qt::red);
        tasktab tab(nullptr, m_pid, true);
        select(tab, row(tab, tid)->child(0));
        pages(tab)->setCurrentIndex(1);
        strip(tab)->setCurrentRow(0); // chosen while the picture page is in front
        QCOMPARE(pages(tab)->currentIndex(), 1);
        pages(tab)->setCurrentIndex(0);
        QCOMPARE(pages(tab)->currentIndex(), 0);
        QVERIFY(shownColour(tab).red() > 200);
    }

    void longIntervalListsItsNewest1000()
    {
        const int tid = Rows::task(m_pid, "A", 100);
        Rows::activity(tid, 10000, 20000, 10000);
        QSqlDatabase::database().transaction();
        for (int i = 1; i <= 1005; ++i)
            Rows::insert("INSERT INTO screenshots (window_name, date_created) VALUES (?, ?)",
                         {QString::number(10000 + i), 10000 + i});
        QSqlDatabase::database().commit();
        tasktab tab(nullptr, m_pid, true);
        select(tab, row(tab, tid)->child(0));
        QCOMPARE(strip(tab)->count(), 1000);
        QCOMPARE(strip(tab)->item(0)->data(Gallery::WindowNameRole).toString(),
                 QStringLiteral("11005"));
        QCOMPARE(strip(tab)->item(999)->data(Gallery::WindowNameRole).toString(),
                 QStringLiteral("10006"));
    }

    void twoTabsKeepTheirOwnPictures()
    {
        const int tid = Rows::task(m_pid, "A", 100);
        Rows::activity(tid, 3000, 3100, 100);
        Rows::activity(tid, 4000, 4100, 100);
        screenshot(3050, Qt::red);
        screenshot(4050, Qt::green);
        tasktab first(nullptr, m_pid, true), second(nullptr, m_pid, true);
        select(first, row(first, tid)->child(0));
        select(second, row(second, tid)->child(1));
        strip(first)->setCurrentRow(0);
        strip(second)->setCurrentRow(0);
        QVERIFY(shownColour(first).red() > 200);
        QVERIFY(shownColour(second).green() > 100 && shownColour(second).red() < 100);
        QCOMPARE(strip(first)->currentItem()->data(Gallery::WindowNameRole).toString(),
                 QStringLiteral("Window 3050"));
        QCOMPARE(strip(second)->currentItem()->data(Gallery::WindowNameRole).toString(),
                 QStringLiteral("Window 4050"));
    }
};

TOLVY_TEST_MAIN(TestTaskTab, QApplication)
#include "tst_tasktab.moc"
