#pragma once

#include "reports/timesheet.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the status bar and the tray say of the time being booked: the active task, how long
// its interval of use has run, and the task's time today, the running interval included.
namespace TaskClock {

struct Reading
{
    bool hasTask = false;
    QString project;
    QString task;
    std::optional<qint64> runningSeconds; // none while the user is away
    qint64 todaySeconds = 0;
};

// tid -1 when no task is active; running is the recorder's interval, of tid; kept are the
// intervals that ended but are not in the table yet, counted in today's time.
Reading read(int tid, const std::optional<RunningInterval> &running, const QDateTime &now,
             const QList<RunningInterval> &kept = {});

// "Client A ▸ Design — 0:42 (today 3:12)", on one line whatever the names hold.
QString text(const Reading &reading);

} // namespace TaskClock
