#pragma once

#include "core/itemroles.h"

#include "reports/timesheet.h"
#include "storage/recordstore.h"

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class QMenu;
class QTreeWidgetItem;

namespace Storage {
struct Task;
}

namespace Gallery {
class ScreenshotList;
class ScreenshotViewer;
} // namespace Gallery

namespace Ui {
class tasktab;
}

namespace Projects {
class ActiveTask;
}

// A project's page: its tasks with their intervals and totals, the screenshots of the
// selected interval, and the active task's marking.
class tasktab : public QWidget
{
    Q_OBJECT

public:
    // active (borrowed, may be null: none) says which task is active.
    tasktab(QWidget *parent, int pid, bool load, const Projects::ActiveTask *active = nullptr);
    ~tasktab() override;

    QString projectName() const { return m_projectName; }
    void setProjectName(const QString &name) { m_projectName = name; }
    int projectPid() const { return pid; }

    void addTaskItem(int tid);
    // Adds a newly stored interval under its task, whose total follows.
    void addActivityItem(int aid);
    // Marks the row of tid as the active task; with no such row, none.
    void selectActiveTask(int tid);
    // Next or Prev in the tab's own strip.
    void stepScreenshot(int delta);
    // Reads the tasks and their intervals again, after the record was corrected.
    void reload();
    // The totals count the interval still running; read at every update.
    void setRunning(RunningSource running);
    // Every task's total again: the running interval has grown.
    void updateTotals();

    // The context menu for item; null where there is none (no item, activity rows).
    std::unique_ptr<QMenu> taskMenu(QTreeWidgetItem *item);

    static QString formatDuration(qint64 secs);
    static QTreeWidgetItem *makeActivityItem(const Storage::Interval &activity);

Q_SIGNALS:
    void activateTask(int tid);
    // A task edited here now belongs to project pid and has left this tab.
    void taskMoved(int pid, int tid);
    // Something the user should know that has no place in the tab.
    void message(const QString &text);
    // The context menu of an interval row, with the interval rows selected with it: the
    // corrections of the record are not the tab's.
    void intervalMenuRequested(int aid, const QList<int> &selected);

public Q_SLOTS:
    void taskTreeMenu(const QPoint &point);
    void setTaskActiveSlot();
    void editSelectedTask();
    void deleteTaskAction();
    void showTreeItem();
    void showScreenshot();

private Q_SLOTS:
    void on_taskTree_itemClicked(QTreeWidgetItem *item, int column);
    void on_taskTree_expanded(const QModelIndex &index);
    void on_tabWidget_2_currentChanged(int index);

private:
    void loadTree();
    QTreeWidgetItem *buildTaskItem(const Storage::Task &task);
    QTreeWidgetItem *makeTaskItem(int tid, const QString &title, const QString &description,
                                  bool complete);
    void loadScreenshotRange(int page, qint64 begin, qint64 end);
    void resizeColumns();
    QTreeWidgetItem *findTaskItem(int tid) const;
    void markActiveTask();
    void unmarkActiveTask();
    void updateTotal(QTreeWidgetItem *taskItem);

    Ui::tasktab *ui;
    int pid;
    const Projects::ActiveTask *m_active;
    QString m_projectName;
    QTreeWidgetItem *activeItem = nullptr;
    std::unique_ptr<Gallery::ScreenshotList> screenshots;
    std::unique_ptr<Gallery::ScreenshotViewer> viewer;
    RunningSource m_running;
};
