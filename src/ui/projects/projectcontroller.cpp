#include "ui/projects/projectcontroller.h"

#include "ui/common/dialogs.h"
#include "core/itemroles.h"
#include "core/logging.h"
#include "projects/activetask.h"
#include "ui/projects/menutree.h"
#include "ui/projects/project.h"
#include "ui/projects/task.h"
#include "ui/projects/tasktab.h"
#include "ui/projects/tasktabwidget.h"
#include "storage/projectstore.h"
#include "storage/recordstore.h"

#include <QCursor>
#include <QMenu>

namespace Projects {

ProjectController::ProjectController(TaskTabWidget *tabs, ActiveTask *active, QWidget *dialogParent,
                                     QObject *parent)
    : QObject(parent), m_tabs(tabs), m_active(active), m_dialogParent(dialogParent),
      m_tree(new MenuTree(nullptr))
{
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &ProjectController::treeMenu);
    connect(m_tree, &QTreeWidget::itemClicked, this, &ProjectController::itemClicked);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &ProjectController::itemDoubleClicked);
    m_tree->setProjectActiveStyle(m_active->pid());
    connect(m_active, &ActiveTask::changed, this, &ProjectController::activeTaskChanged);

    connect(m_tabs, &QTabWidget::tabCloseRequested, m_tabs, &TaskTabWidget::closeTaskTab);
    connect(m_tabs, &TaskTabWidget::taskMoved, this, &ProjectController::taskMoved);
}

ProjectController::~ProjectController()
{
    // A tree the window never placed is still ours.
    if (m_tree && !m_tree->parent())
        delete m_tree;
}

bool ProjectController::makeActive(int tid)
{
    QString error;
    if (m_active->set(tid, &error))
        return true;
    Q_EMIT message(tr("The task was not made active: %1").arg(error));
    return false;
}

void ProjectController::focusTree()
{
    m_tree->setFocus(Qt::OtherFocusReason);
}

void ProjectController::newProject()
{
    runProjectDialog(-1);
}

void ProjectController::newTask()
{
    int pid = m_tabs->currentPid();
    if (pid < 1) {
        const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
        if (!selected.isEmpty())
            pid = selected.constFirst()->data(0, PidRole).toInt();
    }
    if (pid < 1 && m_active->tid() > 0)
        pid = m_active->pid();
    openTaskDialog(pid > 0 ? pid : -1);
}

void ProjectController::showBooked(int aid)
{
    if (aid <= 0)
        return;
    const std::optional<Storage::Interval> row = Storage::RecordStore::interval(aid);
    if (!row)
        return;
    // An open tab shows the time as it is booked, not as it was when the tab opened.
    if (tasktab *tab = m_tabs->taskTab(Storage::ProjectStore::taskPid(row->tid)))
        tab->addActivityItem(aid);
}

// The entries act on the current item, which the right-click made the clicked one.
void ProjectController::treeMenu()
{
    qCDebug(lcProjects) << "Project menu tree activated";
    const int pid = currentPid();
    if (pid < 1)
        return;
    QMenu menu;
    menu.setToolTipsVisible(true);
    connect(menu.addAction(tr("Edit Project")), &QAction::triggered, this,
            &ProjectController::editCurrentProject);
    QAction *remove = menu.addAction(tr("Delete Project"));
    connect(remove, &QAction::triggered, this, &ProjectController::deleteCurrentProject);
    if (m_active->tid() > 0 && m_active->pid() == pid) {
        remove->setEnabled(false);
        remove->setToolTip(tr("This project holds the active task and cannot be deleted: make "
                              "a task of another project active first."));
    }
    menu.addSeparator();
    connect(menu.addAction(tr("Create new task")), &QAction::triggered, this,
            &ProjectController::newTaskInCurrentProject);
    Dialogs::popup(menu, QCursor::pos());
}

// A date range filters on one click, as a calendar day does.
void ProjectController::itemClicked(QTreeWidgetItem *item)
{
    const qint64 span = item->data(0, SpanRole).toLongLong();
    if (span != 0)
        Q_EMIT rangeChosen(span, item->text(0));
}

void ProjectController::itemDoubleClicked(QTreeWidgetItem *item)
{
    const int pid = item->data(0, PidRole).toInt();
    qCDebug(lcProjects) << pid;
    if (pid > 0)
        m_tabs->showTaskTab(pid);
    else
        itemClicked(item);
}

int ProjectController::currentPid() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, PidRole).toInt() : 0;
}

void ProjectController::runProjectDialog(int pid)
{
    auto *dialog = new Project(m_dialogParent, pid);
    if (pid == -1) {
        dialog->setParent(m_dialogParent);
        dialog->setWindowFlags(Qt::Dialog);
    }
    connect(dialog, &Project::projectItemAdded, m_tree, &MenuTree::addProjectItem);
    // An open tab follows a renamed project.
    connect(dialog, &Project::projectItemAdded, m_tabs, &TaskTabWidget::renameProject);
    if (Dialogs::exec(*dialog) == QDialog::Accepted && !dialog->saveError().isEmpty())
        Q_EMIT message(tr("The project was not saved: %1").arg(dialog->saveError()));
    dialog->deleteLater();
}

void ProjectController::editCurrentProject()
{
    const int pid = currentPid();
    if (pid > 0)
        runProjectDialog(pid);
}

void ProjectController::deleteCurrentProject()
{
    const int pid = currentPid();
    if (pid < 1)
        return;
    // The menu offered it before the active task could move here.
    if (m_active->tid() > 0 && m_active->pid() == pid) {
        Q_EMIT message(tr("The project of the active task cannot be deleted."));
        return;
    }
    const Storage::ProjectStore::Contents contents = Storage::ProjectStore::projectContents(pid);
    const QString text =
        tr("Delete the project \"%1\" with its %n task(s)?", nullptr, contents.tasks)
            .arg(contents.name) +
        (contents.intervals == 0
             ? QString()
             : QStringLiteral(" ") + tr("Also deleted: %n recorded interval(s) (%1 h); "
                                        "the screenshots are kept.",
                                        nullptr, contents.intervals)
                                         .arg(tasktab::formatDuration(contents.seconds)));
    if (!Dialogs::askDeletion(m_dialogParent, tr("Delete Project"), text))
        return;
    QString error;
    if (!Storage::ProjectStore::deleteProject(pid, &error)) {
        Q_EMIT message(tr("The project was not deleted: %1").arg(error));
        return;
    }
    if (tasktab *tab = m_tabs->taskTab(pid))
        m_tabs->closeTaskTab(m_tabs->indexOf(tab));
    m_tree->removeProjectItem(pid);
}

// From the tree's menu: the task goes to the project that was right-clicked.
void ProjectController::newTaskInCurrentProject()
{
    const int pid = currentPid();
    openTaskDialog(pid > 0 ? pid : -1);
}

void ProjectController::openTaskDialog(int pid)
{
    auto *dialog = new Task(m_dialogParent, -1, pid);
    connect(dialog, &Task::newTaskSignal, this, &ProjectController::taskAdded);
    connect(dialog, &Task::activateTask, this, &ProjectController::makeActive);
    dialog->setParent(m_dialogParent);
    dialog->setWindowFlags(Qt::Dialog);
    if (Dialogs::exec(*dialog) == QDialog::Accepted && !dialog->saveError().isEmpty())
        Q_EMIT message(tr("The task was not saved: %1").arg(dialog->saveError()));
    dialog->deleteLater();
}

void ProjectController::taskAdded(int pid, int tid)
{
    if (tid < 1)
        return;
    if (tasktab *tab = m_tabs->taskTab(pid))
        tab->addTaskItem(tid);
}

void ProjectController::taskMoved(int pid, int tid)
{
    if (tasktab *to = m_tabs->taskTab(pid))
        to->addTaskItem(tid);
    // The active task changed project: the marking goes with it.
    if (m_active->holds(tid))
        m_active->reloadProject();
}

void ProjectController::activeTaskChanged(int oldTid, int oldPid, int newTid, int newPid)
{
    Q_UNUSED(oldTid)
    Q_UNUSED(newTid)
    if (oldPid != newPid)
        m_tree->setProjectNormalStyle(oldPid);
    m_tree->setProjectActiveStyle(newPid);
}

} // namespace Projects
