#include "answers.h"
#include "projectrows.h"
#include "ui/projects/menutree.h"
#include "ui/projects/project.h"
#include "ui/projects/task.h"
#include "storage/projectstore.h"
#include "testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTextEdit>

namespace {

void press(QDialog &dialog, QDialogButtonBox::StandardButton button)
{
    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(button)->click();
}

QLineEdit *projectName(QDialog &d)
{
    return d.findChild<QLineEdit *>("projectName");
}
QTextEdit *projectDescription(QDialog &d)
{
    return d.findChild<QTextEdit *>("projectDescription");
}
QComboBox *taskProject(QDialog &d)
{
    return d.findChild<QComboBox *>("projectsComboxBox");
}
QComboBox *taskName(QDialog &d)
{
    return d.findChild<QComboBox *>("taskNameComboBox");
}
QTextEdit *taskDescription(QDialog &d)
{
    return d.findChild<QTextEdit *>("taskDescriptionTextEdit");
}

QVariantList projectRow(int pid)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("SELECT name, description, date_created FROM projects WHERE pid = ?"));
    query.addBindValue(pid);
    if (!query.exec() || !query.next())
        return {};
    return {query.value(0), query.value(1), query.value(2)};
}

QVariantList taskRow(int tid)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "SELECT title, description, pid, active, date_created FROM tasks WHERE tid = ?"));
    query.addBindValue(tid);
    if (!query.exec() || !query.next())
        return {};
    return {query.value(0), query.value(1), query.value(2), query.value(3), query.value(4)};
}

bool recent(const QVariant &secs)
{
    return qAbs(secs.toLongLong() - QDateTime::currentSecsSinceEpoch()) <= 5;
}

bool failInserts(const QString &table)
{
    return Rows::exec(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON %1 BEGIN "
                                     "SELECT RAISE(ABORT, 'disk is full'); END")
                          .arg(table));
}

} // namespace

class TestProjectDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> m_db;

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<DatabaseFixture>();
        QVERIFY(m_db->opened);
    }
    void cleanup() { m_db.reset(); }

    void newProjectIsStoredAndAnnounced()
    {
        Project dialog(nullptr, -1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Project"));
        QSignalSpy added(&dialog, &Project::projectItemAdded);
        projectName(dialog)->setText("Acme site");
        projectDescription(dialog)->setPlainText("Relaunch\nin spring");
        press(dialog, QDialogButtonBox::Save);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(added.count(), 1);
        const int pid = added.at(0).at(0).toInt();
        QVERIFY(pid > 1);
        QCOMPARE(added.at(0).at(1).toString(), QStringLiteral("Acme site"));
        const QVariantList row = projectRow(pid);
        QCOMPARE(row.value(0).toString(), QStringLiteral("Acme site"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("Relaunch\nin spring"));
        QVERIFY(recent(row.value(2)));
    }

    void editShowsAndRestampsTheProject()
    {
        const int pid = Rows::project("Old name", 1000, "Old words");
        Project dialog(nullptr, pid);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Project"));
        QCOMPARE(projectName(dialog)->text(), QStringLiteral("Old name"));
        QCOMPARE(projectDescription(dialog)->toPlainText(), QStringLiteral("Old words"));
        QSignalSpy added(&dialog, &Project::projectItemAdded);
        projectName(dialog)->setText("New name");
        press(dialog, QDialogButtonBox::Save);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0), (QVariantList{pid, QStringLiteral("New name")}));
        const QVariantList row = projectRow(pid);
        QCOMPARE(row.value(0).toString(), QStringLiteral("New name"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("Old words"));
        QVERIFY(recent(row.value(2)));
        QCOMPARE(Rows::value("SELECT Count(*) FROM projects").toInt(), 2);
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addRow("new") << false;
        QTest::addRow("edit") << true;
    }
    void cancelChangesNothing()
    {
        QFETCH(bool, editing);
        const int pid = Rows::project("Kept", 1000);
        Project dialog(nullptr, editing ? pid : -1);
        QSignalSpy added(&dialog, &Project::projectItemAdded);
        projectName(dialog)->setText("Typed");
        press(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(added.count(), 0);
        QCOMPARE(Rows::value("SELECT Count(*) FROM projects").toInt(), 2);
        QCOMPARE(projectRow(pid).value(0).toString(), QStringLiteral("Kept"));
    }

    // A project needs a name: Save waits for one, and white space is none.
    void emptyNameCannotBeSaved()
    {
        Project dialog(nullptr, -1);
        QSignalSpy added(&dialog, &Project::projectItemAdded);
        QPushButton *save =
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save);
        QVERIFY(!save->isEnabled());
        QTest::keyClicks(projectName(dialog), QStringLiteral("  "));
        QVERIFY(!save->isEnabled());
        QTest::keyClicks(projectName(dialog), QStringLiteral("Shop"));
        QVERIFY(save->isEnabled());
        projectName(dialog)->clear();
        QVERIFY(!save->isEnabled());
        press(dialog, QDialogButtonBox::Save); // a disabled button does nothing
        QCOMPARE(added.count(), 0);
        QCOMPARE(Rows::value("SELECT Count(*) FROM projects WHERE name = ''").toInt(), 0);
    }

    void failedInsertAnnouncesNothing()
    {
        QVERIFY(failInserts("projects"));
        MenuTree tree;
        Project dialog(nullptr, -1);
        connect(&dialog, &Project::projectItemAdded, &tree, &MenuTree::addProjectItem);
        QSignalSpy added(&dialog, &Project::projectItemAdded);
        projectName(dialog)->setText("Lost");
        press(dialog, QDialogButtonBox::Save);
        QCOMPARE(added.count(), 0);
        QVERIFY(dialog.saveError().contains("disk is full"));
        QCOMPARE(tree.topLevelItem(0)->childCount(), 1); // the default project only
    }

    // A project's rate and a task's own are kept with them, shown again, removed with
    // "none", written with the project or not at all, and gone when their owner is.
    void ratesGoWithTheirOwners()
    {
        auto rate = [](QDialog &d, const char *name) {
            return d.findChild<QDoubleSpinBox *>(name);
        };
        int pid = 0;
        {
            Project dialog(nullptr, -1);
            QSignalSpy added(&dialog, &Project::projectItemAdded);
            projectName(dialog)->setText("Billed");
            QCOMPARE(rate(dialog, "projectRate")->text(), QStringLiteral("none"));
            rate(dialog, "projectRate")->setValue(85.5);
            press(dialog, QDialogButtonBox::Save);
            QCOMPARE(added.count(), 1);
            pid = added.at(0).at(0).toInt();
        }
        QCOMPARE(Storage::ProjectStore::projectRate(pid), std::optional(85.5));
        const int tid = Rows::task(pid, "Design");
        {
            Task dialog(nullptr, tid, pid);
            QCOMPARE(rate(dialog, "taskRate")->text(), QStringLiteral("the project's"));
            rate(dialog, "taskRate")->setValue(120);
            press(dialog, QDialogButtonBox::Save);
        }
        QCOMPARE(Storage::ProjectStore::taskRate(tid), std::optional(120.0));
        {
            Task dialog(nullptr, tid, pid);
            QCOMPARE(rate(dialog, "taskRate")->value(), 120.0);
            rate(dialog, "taskRate")->setValue(0);
            press(dialog, QDialogButtonBox::Save);
        }
        QCOMPARE(Storage::ProjectStore::taskRate(tid), std::nullopt);
        {
            Project dialog(nullptr, pid);
            QCOMPARE(rate(dialog, "projectRate")->value(), 85.5);
            QVERIFY(failInserts("project_rates"));
            rate(dialog, "projectRate")->setValue(90);
            projectName(dialog)->setText("Renamed");
            QSignalSpy added(&dialog, &Project::projectItemAdded);
            press(dialog, QDialogButtonBox::Save);
            QCOMPARE(added.count(), 0);
            QVERIFY(dialog.saveError().contains("disk is full"));
        }
        QCOMPARE(projectRow(pid).value(0).toString(), QStringLiteral("Billed"));
        QCOMPARE(Storage::ProjectStore::projectRate(pid), std::optional(85.5));
        QVERIFY(Rows::exec("DROP TRIGGER no_insert"));

        QVERIFY(Storage::ProjectStore::setTaskRate(tid, 99));
        QString error;
        QVERIFY2(Storage::ProjectStore::deleteProject(pid, &error), qPrintable(error));
        QCOMPARE(Rows::value("SELECT Count(*) FROM project_rates").toInt(), 0);
        QCOMPARE(Rows::value("SELECT Count(*) FROM task_rates").toInt(), 0);
    }

    void newTaskIsStored_data()
    {
        QTest::addColumn<bool>("preselect");
        QTest::addColumn<bool>("makeActive");
        QTest::addRow("in the tab's project, active") << true << true;
        QTest::addRow("no project given") << false << false;
    }
    void newTaskIsStored()
    {
        QFETCH(bool, preselect);
        QFETCH(bool, makeActive);
        // Created after the default project, so listed after it.
        const int second = Rows::project("Second", QDateTime::currentSecsSinceEpoch() + 100);
        Task dialog(nullptr, -1, preselect ? second : -1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tasks"));
        // Oldest project first; without a preselection the combo box shows the first.
        QCOMPARE(taskProject(dialog)->currentData().toInt(), preselect ? second : 1);
        QSignalSpy announced(&dialog, &Task::newTaskSignal);
        QSignalSpy activation(&dialog, &Task::activateTask);
        taskName(dialog)->setEditText("Write report");
        taskDescription(dialog)->setPlainText("Quarterly");
        dialog.findChild<QCheckBox *>("active")->setChecked(makeActive);
        press(dialog, QDialogButtonBox::Save);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(announced.count(), 1);
        const int pid = preselect ? second : 1;
        const int tid = announced.at(0).at(1).toInt();
        QCOMPARE(announced.at(0).at(0).toInt(), pid);
        const QVariantList row = taskRow(tid);
        QCOMPARE(row.mid(0, 4), (QVariantList{QStringLiteral("Write report"),
                                              QStringLiteral("Quarterly"), pid, 0}));
        QVERIFY(recent(row.value(4)));
        // Ticked, the new task is handed to the active task's owner, once it is stored; the
        // dialog itself never sets the flag.
        QCOMPARE(activation.count(), makeActive ? 1 : 0);
        if (makeActive)
            QCOMPARE(activation.at(0).at(0).toInt(), tid);
        QCOMPARE(Rows::activeTids(), QList<int>{1});
    }

    void newTaskWithoutProjectsGetsPidZero()
    {
        QVERIFY(Rows::exec("DELETE FROM projects"));
        Task dialog(nullptr, -1, -1);
        QSignalSpy announced(&dialog, &Task::newTaskSignal);
        taskName(dialog)->setEditText("Loose");
        press(dialog, QDialogButtonBox::Save);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(taskRow(announced.at(0).at(1).toInt()).value(2).toInt(), 0);
    }

    void editTaskLeavesTheActiveFlag_data()
    {
        QTest::addColumn<int>("active");
        QTest::addRow("inactive task, box ticked") << 0;
        QTest::addRow("active task") << 1;
    }
    void editTaskLeavesTheActiveFlag()
    {
        QFETCH(int, active);
        const int other = Rows::project("Other", 3000);
        const int tid = Rows::task(1, "Draft", 1000, 0, "First go");
        if (active)
            QVERIFY(Rows::exec("UPDATE tasks SET active = (tid = ?)", {tid}));
        Task dialog(nullptr, tid, -1);
        QCOMPARE(dialog.getPid(), 1);
        QCOMPARE(taskName(dialog)->currentText(), QStringLiteral("Draft"));
        QCOMPARE(taskDescription(dialog)->toPlainText(), QStringLiteral("First go"));
        QCOMPARE(taskProject(dialog)->currentData().toInt(), 1);
        taskName(dialog)->setEditText("Final");
        taskProject(dialog)->setCurrentIndex(taskProject(dialog)->findData(other));
        dialog.findChild<QCheckBox *>("active")->setChecked(true);
        QSignalSpy announced(&dialog, &Task::newTaskSignal);
        press(dialog, QDialogButtonBox::Save);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0), (QVariantList{other, tid}));
        const QVariantList row = taskRow(tid);
        QCOMPARE(row.mid(0, 4), (QVariantList{QStringLiteral("Final"), QStringLiteral("First go"),
                                              other, active}));
        QVERIFY(recent(row.value(4)));
    }

    void taskSaveThatStoresNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cancel");
        QTest::addRow("cancel") << "Typed" << true;
        QTest::addRow("empty name") << "" << false;
    }
    void taskSaveThatStoresNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, cancel);
        Task dialog(nullptr, -1, 1);
        QSignalSpy announced(&dialog, &Task::newTaskSignal);
        taskName(dialog)->setEditText(name);
        press(dialog, cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Save);
        QCOMPARE(announced.count(), 0);
        QCOMPARE(Rows::value("SELECT Count(*) FROM tasks").toInt(), 1);
    }

    void failedTaskInsertLeavesTheActiveTask()
    {
        QVERIFY(failInserts("tasks"));
        Task dialog(nullptr, -1, 1);
        QSignalSpy announced(&dialog, &Task::newTaskSignal);
        QSignalSpy activation(&dialog, &Task::activateTask);
        taskName(dialog)->setEditText("Lost");
        dialog.findChild<QCheckBox *>("active")->setChecked(true);
        press(dialog, QDialogButtonBox::Save);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(1).toInt(), -1);
        QVERIFY(dialog.saveError().contains("disk is full"));
        QCOMPARE(activation.count(), 0);
        QCOMPARE(Rows::activeTids(), QList<int>{1});
    }

    void projectOfATaskLookup_data()
    {
        QTest::addColumn<int>("tid");
        QTest::addColumn<int>("pid");
        QTest::addRow("stored task") << 1 << 1;
        QTest::addRow("no task given") << -1 << -1;
        QTest::addRow("task gone") << 99 << 0;
    }
    void projectOfATaskLookup()
    {
        QFETCH(int, tid);
        QFETCH(int, pid);
        QCOMPARE(Task(nullptr, tid, -1).getPid(), pid);
    }

    // Whatever the user types is stored and shown exactly, and is never part of a statement.
    void textsAreStoredExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("quotes") << R"(O'Brien's "big" job)";
        QTest::addRow("sql") << "x'); DROP TABLE projects; DROP TABLE tasks; --";
        QTest::addRow("markup") << "<b>bold</b> &amp; <i>more</i>";
        QTest::addRow("long") << QString(10000, QLatin1Char('w'));
        QTest::addRow("emoji") << QString::fromUtf8(
            "Launch \xF0\x9F\x9A\x80 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB");
        QTest::addRow("right to left") << QString::fromUtf8(
            "\xD7\xA4\xD7\xA8\xD7\x95\xD7\x99\xD7\xA7\xD7\x98 \xD8\xB9\xD9\x85\xD9\x84");
    }
    void textsAreStoredExactly()
    {
        QFETCH(QString, text);
        int pid = 0;
        {
            Project dialog(nullptr, -1);
            projectName(dialog)->setText(text);
            projectDescription(dialog)->setPlainText(text);
            press(dialog, QDialogButtonBox::Save);
            pid = Rows::value("SELECT max(pid) FROM projects").toInt();
        }
        QCOMPARE(projectRow(pid).mid(0, 2), (QVariantList{text, text}));
        {
            Project again(nullptr, pid); // shown as stored, and stored again unchanged
            QCOMPARE(projectName(again)->text(), text.left(projectName(again)->maxLength()));
            QCOMPARE(projectDescription(again)->toPlainText(), text);
            projectName(again)->setText(text);
            press(again, QDialogButtonBox::Save);
        }
        QCOMPARE(projectRow(pid).mid(0, 2), (QVariantList{text, text}));
        MenuTree tree;
        QCOMPARE(tree.projectItem(pid)->text(0), text);

        Task dialog(nullptr, -1, pid);
        taskName(dialog)->setEditText(text);
        taskDescription(dialog)->setPlainText(text);
        press(dialog, QDialogButtonBox::Save);
        const int tid = Rows::value("SELECT max(tid) FROM tasks").toInt();
        QCOMPARE(taskRow(tid).mid(0, 3), (QVariantList{text, text, pid}));
        Task again(nullptr, tid, -1);
        QCOMPARE(taskDescription(again)->toPlainText(), text);
        QCOMPARE(Rows::value("SELECT Count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                             "('activity', 'projects', 'screenshots', 'tasks')")
                     .toInt(),
                 4);
    }
};

TOLVY_TEST_MAIN(TestProjectDialogs, QApplication)
#include "tst_projectdialogs.moc"
