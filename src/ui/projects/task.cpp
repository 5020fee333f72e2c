#include "ui/projects/task.h"
#include "ui_task.h"

#include "ui/common/dialogs.h"

#include "storage/projectstore.h"
#include "storage/transaction.h"

#include <QDateTime>

Task::Task(QWidget *parent, int tid, int pid) : QDialog(parent), ui(new Ui::Task)
{
    ui->setupUi(this);
    Dialogs::giveMnemonics(ui->buttonBox);
    loadProjects();
    taskTid = tid;
    if (taskTid > 0) {
        loadTask(taskTid);
        // Editing never changes which task is active; the box would promise it does.
        ui->active->hide();
    }
    if (pid > 0)
        ui->projectsComboxBox->setCurrentIndex(ui->projectsComboxBox->findData(pid));

    // The name is what the user came to type; the project is usually preselected.
    ui->taskNameComboBox->setFocus();
}

Task::~Task()
{
    delete ui;
}

void Task::loadProjects()
{
    for (const Storage::Project &project :
         Storage::ProjectStore::projects(Storage::ProjectStore::Order::OldestFirst))
        ui->projectsComboxBox->addItem(project.name, project.pid);
}

void Task::loadTask(int tid)
{
    const std::optional<Storage::Task> task = Storage::ProjectStore::task(tid);
    taskPid = task ? task->pid : 0;
    taskTid = task ? task->tid : 0;
    if (!task)
        return;
    ui->taskNameComboBox->addItem(task->title);
    ui->taskDescriptionTextEdit->setPlainText(task->description);
    ui->taskRate->setValue(Storage::ProjectStore::taskRate(tid).value_or(0));
    ui->projectsComboxBox->setCurrentIndex(ui->projectsComboxBox->findData(taskPid));
}

void Task::on_buttonBox_accepted()
{
    if (ui->taskNameComboBox->currentText().isEmpty())
        return;
    const bool inserting = taskTid == -1;
    saveTask();
    Q_EMIT newTaskSignal(taskPid, taskTid);
    if (inserting && taskTid > 0 && ui->active->isChecked())
        Q_EMIT activateTask(taskTid);
}

void Task::saveTask()
{
    m_saveError.clear();
    if (taskTid == -1)
        insertTask();
    else if (taskTid > 0)
        updateTask();
    else
        m_saveError = tr("The task is no longer there.");
}

Storage::Task Task::formTask() const
{
    Storage::Task task;
    task.tid = taskTid;
    task.pid = ui->projectsComboxBox->currentData().toInt();
    task.title = ui->taskNameComboBox->currentText();
    task.description = ui->taskDescriptionTextEdit->document()->toPlainText();
    task.created = QDateTime::currentSecsSinceEpoch();
    return task;
}

void Task::insertTask()
{
    const Storage::Task task = formTask();
    taskPid = task.pid;
    // The task and its own rate land together, or neither.
    Storage::ScopedTransaction transaction;
    const int tid = Storage::ProjectStore::addTask(task, &m_saveError);
    if (tid > 0 && saveRate(tid) && transaction.commit(&m_saveError))
        taskTid = tid;
}

void Task::updateTask()
{
    const Storage::Task task = formTask();
    taskPid = task.pid;
    Storage::ScopedTransaction transaction;
    if (Storage::ProjectStore::updateTask(task, &m_saveError) && saveRate(taskTid))
        transaction.commit(&m_saveError);
}

bool Task::saveRate(int tid)
{
    const double rate = ui->taskRate->value();
    return Storage::ProjectStore::setTaskRate(tid, rate > 0 ? std::optional(rate) : std::nullopt,
                                              &m_saveError);
}
