#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class MenuTree;
class QTreeWidgetItem;
class QWidget;
class TaskTabWidget;

namespace Projects {

class ActiveTask;

// The projects side of the window: the project tree and its menu, the project and task
// dialogs, deleting a project, the task tabs opened and closed from there, and the one
// active task as the user changes it. It tells the window what happened through its
// signals and never calls into it.
class ProjectController : public QObject
{
    Q_OBJECT

public:
    // tabs and active are borrowed and must outlive the controller; the dialogs open over
    // dialogParent. active has been loaded: the tree marks its project from the start.
    ProjectController(TaskTabWidget *tabs, ActiveTask *active, QWidget *dialogParent,
                      QObject *parent = nullptr);
    ~ProjectController() override;

    // Made here, for the window to place; the window's once placed.
    MenuTree *tree() const { return m_tree; }

    // Makes tid the active task everywhere; false, nothing changed and the reason told,
    // when it could not be stored.
    bool makeActive(int tid);
    // The tree takes the keyboard, for the user to choose a task in it.
    void focusTree();
    // A new project, asked for in its dialog.
    void newProject();
    // A new task, proposed for the project the user is looking at: the tab in front, else
    // the one selected in the tree, else the active task's.
    void newTask();
    // A row of the record was booked: its project's open tab shows it at once.
    void showBooked(int aid);

Q_SIGNALS:
    void message(const QString &text);
    // One of the tree's date ranges was chosen: the last spanSecs seconds, called label.
    void rangeChosen(qint64 spanSecs, const QString &label);

private:
    void treeMenu();
    void itemClicked(QTreeWidgetItem *item);
    void itemDoubleClicked(QTreeWidgetItem *item);
    // The project of the tree's current item; 0 when it is none.
    int currentPid() const;
    void runProjectDialog(int pid);
    void editCurrentProject();
    void deleteCurrentProject();
    void newTaskInCurrentProject();
    void openTaskDialog(int pid);
    void taskAdded(int pid, int tid);
    void taskMoved(int pid, int tid);
    void activeTaskChanged(int oldTid, int oldPid, int newTid, int newPid);

    TaskTabWidget *m_tabs;
    ActiveTask *m_active;
    QWidget *m_dialogParent;
    QPointer<MenuTree> m_tree;
};

} // namespace Projects
