#pragma once

#include <QDialog>
#include <QString>

namespace Storage {
struct Task;
}

namespace Ui {
class Task;
}

// Creates a task (tid -1) or edits one; also used unseen to look up a task's project.
class Task : public QDialog
{
    Q_OBJECT

public:
    // tid -1: a new task, with project pid preselected when it is above 0.
    Task(QWidget *parent, int tid, int pid);
    ~Task() override;

    // The task's project; -1 when no task was loaded or saved.
    int getPid() const { return taskPid; }
    int getTid() const { return taskTid; }
    // Why the last Save stored nothing; empty when it worked.
    QString saveError() const { return m_saveError; }

Q_SIGNALS:
    void newTaskSignal(int pid, int taskid);
    // A new task stored with "Set this task as active" ticked.
    void activateTask(int tid);

private Q_SLOTS:
    void on_buttonBox_accepted();

private:
    void loadProjects();
    void loadTask(int tid);
    void saveTask();
    // The task as the form has it, dated now.
    Storage::Task formTask() const;
    void insertTask();
    void updateTask();
    // The task's own rate from the form; false with m_saveError set when it was not stored.
    bool saveRate(int tid);

    Ui::Task *ui;
    int taskTid = -1;
    int taskPid = -1;
    QString m_saveError;
};
