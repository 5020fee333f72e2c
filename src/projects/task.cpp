#include "projects/task.h"
#include "ui_task.h"

#include "core/dialogs.h"

#include "storage/projectstore.h"
#include "storage/sqlerror.h"
#include "storage/transaction.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT pid, name FROM projects ORDER BY date_created ASC"));
    if (!Storage::execQuery(query))
        return;
    while (query.next())
        ui->projectsComboxBox->addItem(query.value(1).toString(), query.value(0).toInt());
}

void Task::loadTask(int tid)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT tid, title, description, date_created, pid FROM tasks "
                                 "WHERE tid = :tid LIMIT 1"));
    query.bindValue(QStringLiteral(":tid"), tid);
    const bool found = Storage::execQuery(query) && query.next();
    taskPid = found ? query.value(4).toInt() : 0;
    taskTid = found ? query.value(0).toInt() : 0;
    if (!found)
        return;
    ui->taskNameComboBox->addItem(query.value(1).toString());
    ui->taskDescriptionTextEdit->setPlainText(query.value(2).toString());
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

void Task::insertTask()
{
    taskPid = ui->projectsComboxBox->currentData().toInt();
    // Stored inactive: the active task has one owner, which takes it from here.
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT INTO tasks (title, description, date_created, pid, active) VALUES (:title, "
        ":description, :date_created, :pid, 0);"));
    query.bindValue(QStringLiteral(":title"), ui->taskNameComboBox->currentText());
    query.bindValue(QStringLiteral(":description"),
                    ui->taskDescriptionTextEdit->document()->toPlainText());
    query.bindValue(QStringLiteral(":date_created"), QDateTime::currentSecsSinceEpoch());
    query.bindValue(QStringLiteral(":pid"), taskPid);
    // The task and its own rate land together, or neither.
    Storage::ScopedTransaction transaction;
    if (!Storage::execQuery(query, &m_saveError))
        return;
    const int tid = query.lastInsertId().toInt();
    if (saveRate(tid) && transaction.commit(&m_saveError))
        taskTid = tid;
}

void Task::updateTask()
{
    taskPid = ui->projectsComboxBox->currentData().toInt();
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "UPDATE tasks SET title = :title, description = :description, date_created = "
        ":date_created, pid = :pid WHERE tid = :tid"));
    query.bindValue(QStringLiteral(":tid"), taskTid);
    query.bindValue(QStringLiteral(":title"), ui->taskNameComboBox->currentText());
    query.bindValue(QStringLiteral(":description"),
                    ui->taskDescriptionTextEdit->document()->toPlainText());
    query.bindValue(QStringLiteral(":date_created"), QDateTime::currentSecsSinceEpoch());
    query.bindValue(QStringLiteral(":pid"), taskPid);
    Storage::ScopedTransaction transaction;
    if (Storage::execQuery(query, &m_saveError) && saveRate(taskTid))
        transaction.commit(&m_saveError);
}

bool Task::saveRate(int tid)
{
    const double rate = ui->taskRate->value();
    return Storage::ProjectStore::setTaskRate(tid, rate > 0 ? std::optional(rate) : std::nullopt,
                                              &m_saveError);
}
