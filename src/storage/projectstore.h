#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace Storage {

// One row of the projects table.
struct Project
{
    int pid = 0;
    QString name;
    QString description;
    qint64 created = 0; // date_created, seconds since the epoch; an edit sets it again
};

// One row of the tasks table.
struct Task
{
    int tid = 0;
    int pid = 0;
    QString title;
    QString description;
    qint64 created = 0; // date_created, seconds since the epoch; an edit sets it again
    bool complete = false;
    bool active = false;
};

// A task as menus, lists and reports name it.
struct NamedTask
{
    int tid = 0;
    int pid = 0;
    QString title;
    std::optional<QString> project; // the project's name; none when the project is gone
    std::optional<double> rate;     // per hour: the task's own, else its project's
};

// Every statement on the projects and tasks tables and on their rates. Rows are read by
// column name, so a file whose tables have their columns in another order reads the same.
// Errors go to the log; where a caller shows them, error (when given) gets the reason.
// The default connection, unless a function takes another.
namespace ProjectStore {

enum class Order
{
    ById,
    OldestFirst, // by date_created, then pid
    NewestFirst,
};

// Empty, with error set, when the table cannot be read.
QList<Project> projects(Order order, QString *error = nullptr,
                        QSqlDatabase db = QSqlDatabase::database());
std::optional<Project> project(int pid);
// Adds project (its pid is ignored); the new pid, or -1 when it could not be added.
int addProject(const Project &project, QString *error = nullptr,
               QSqlDatabase db = QSqlDatabase::database());
// Name, description and date_created of project.pid. False with error set when the write
// failed or there is no such project.
bool updateProject(const Project &project, QString *error = nullptr);

// A project's tasks, the newest first; empty when they cannot be read.
QList<Task> tasksOf(int pid);
std::optional<Task> task(int tid);
bool taskExists(int tid);
// Whether the task is there, or, when the file cannot be read now, that nobody can tell
// yet (error says why): what is kept for a task must not go for a failed read.
enum class Presence
{
    Present,
    Absent,
    Unknown
};
Presence taskPresence(int tid, QString *error = nullptr);
int taskPid(int tid); // 0 when there is no such task
// Adds task inactive (its tid and active flag are ignored: the active task has one
// owner); the new tid, or -1 when it could not be added.
int addTask(const Task &task, QString *error = nullptr, QSqlDatabase db = QSqlDatabase::database());
// Title, description, date_created and project of task.tid. False with error set when the
// write failed or there is no such task.
bool updateTask(const Task &task, QString *error = nullptr);
bool setComplete(int tid, bool complete, QString *error = nullptr);

// tid with its project's name and rate; none when there is no such task or the read failed
// (error then set).
std::optional<NamedTask> namedTask(int tid, QString *error = nullptr,
                                   QSqlDatabase db = QSqlDatabase::database());
// Every task of a project that is there, by project name, then title.
QList<NamedTask> namedTasks();

// The active flag. Projects::ActiveTask alone writes it, and holds it for everyone else; a
// new file's default task starts active.
int activeTaskTid(); // -1 when no task is active
// Makes tid the one active task, in one statement: afterwards exactly that task has
// active = 1. False, and nothing changed, when there is no such task or the update fails.
bool setActiveTask(int tid, QString *error = nullptr, QSqlDatabase db = QSqlDatabase::database());

// What a deletion takes with it.
struct Contents
{
    QString name;
    int tasks = 0;
    int intervals = 0;
    qint64 seconds = 0; // the booked time of those intervals
};
Contents taskContents(int tid);
Contents projectContents(int pid);
// A task goes with its activity rows and its rate, a project with its tasks, their rows
// and the rates, all or nothing. Screenshots stay: they belong to time, not to tasks. The
// active task and its project are refused, so bookings always have a task to go to.
bool deleteTask(int tid, QString *error);
bool deleteProject(int pid, QString *error);

// Whether the file has the rates yet: one opened read-only by an older version has not.
bool hasRates(QSqlDatabase db = QSqlDatabase::database());
std::optional<double> projectRate(int pid);
std::optional<double> taskRate(int tid);
// No rate removes it. False with error set when the write failed.
bool setProjectRate(int pid, std::optional<double> rate, QString *error = nullptr);
bool setTaskRate(int tid, std::optional<double> rate, QString *error = nullptr);

// "Not away" is time the user was there, on a call or at a whiteboard: work.
inline const QStringList DefaultBillableTitles = {QStringLiteral("Work"), QStringLiteral("Other"),
                                                  QStringLiteral("Not away")};
// The titles of absences that are billed, by title; the defaults when they cannot be read.
QStringList billableTitles(QSqlDatabase db = QSqlDatabase::database());
bool setBillableTitles(const QStringList &titles, QString *error = nullptr);

} // namespace ProjectStore

} // namespace Storage
