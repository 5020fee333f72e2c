#pragma once

#include <QString>
#include <QtGlobal>

namespace Projects {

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

// A task goes with its activity rows, a project with its tasks and their rows, all or
// nothing. Screenshots stay: they belong to time, not to tasks. The active task and its
// project are refused, so bookings always have a task to go to.
bool deleteTask(int tid, QString *error);
bool deleteProject(int pid, QString *error);

} // namespace Projects
