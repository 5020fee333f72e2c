#pragma once

#include "reports/timesheet.h"

#include <QMap>
#include <QTabWidget>

class tasktab;

namespace Projects {
class ActiveTask;
}

// The main window's tabs: the gallery first, which cannot be closed, then one tab per
// open project. The active task's marking and the " *" of its project's title follow the
// active task from here, in one place.
class TaskTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit TaskTabWidget(QWidget *parent = nullptr);

    // Borrowed; the tabs follow its changes from now on.
    void followActiveTask(const Projects::ActiveTask *active);

    tasktab *taskTab(int pid) const;
    // The project of the tab in front; -1 for the gallery.
    int currentPid() const;
    // The project's tab in front, opened first if needed.
    tasktab *showTaskTab(int pid);
    void closeTaskTab(int index);
    void renameProject(int pid, const QString &name);
    // The gallery cannot be closed, so it shows no close button.
    void keepGalleryOpen();
    // Nor can the tab at index (the timesheet), which is no project's.
    void keepOpen(int index);
    // Every open project's tasks and intervals read again: the record was corrected.
    void reloadTaskTabs();
    // The tabs' totals count the interval still running, from here.
    void setRunning(RunningSource running);
    // Every open tab's totals again, with the running interval as it is now.
    void updateTotals();

Q_SIGNALS:
    // Forwarded from every task tab.
    void activateTask(int tid);
    void taskMoved(int pid, int tid);
    void message(const QString &text);
    void intervalMenuRequested(int aid, const QList<int> &selected);

private:
    void setTitle(int pid);
    void activeTaskChanged(int oldTid, int oldPid, int newTid, int newPid);

    const Projects::ActiveTask *m_active = nullptr;
    QMap<int, tasktab *> m_tabs;
    RunningSource m_running;
};
