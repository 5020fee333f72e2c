#include "reports/taskclock.h"

#include "core/displaytext.h"
#include "storage/projectstore.h"

#include <QCoreApplication>
#include <QLocale>

namespace TaskClock {

Reading read(int tid, const std::optional<RunningInterval> &running, const QDateTime &now,
             const QList<RunningInterval> &kept)
{
    Reading reading;
    const std::optional<Storage::NamedTask> names = Storage::ProjectStore::namedTask(tid);
    if (tid <= 0 || !names || !names->project)
        return reading;
    reading.hasTask = true;
    reading.project = *names->project;
    reading.task = names->title;
    std::optional<RunningInterval> own = running;
    if (own && own->tid != tid)
        own.reset();
    if (own)
        reading.runningSeconds = own->end - own->begin;
    TimesheetFilter filter;
    filter.pid = names->pid;
    filter.runningGiven = true;
    filter.running = kept;
    if (own)
        filter.running << *own;
    const Timesheet today =
        Timesheet::load(ReportRange::of(ReportRange::Today, now, QLocale()), filter);
    for (const TimesheetEntry &entry : today.entries()) {
        if (entry.row.tid == tid)
            reading.todaySeconds += entry.seconds;
    }
    return reading;
}

QString text(const Reading &reading)
{
    const auto tr = [](const char *source) {
        return QCoreApplication::translate("TaskClock", source);
    };
    if (!reading.hasTask)
        return tr("No task is active: your time is not booked");
    const QString task =
        QStringLiteral("%1 \u25B8 %2")
            .arg(DisplayText::oneLine(reading.project), DisplayText::oneLine(reading.task));
    const QString today = DisplayText::hoursMinutes(reading.todaySeconds);
    if (!reading.runningSeconds)
        return tr("%1 \u2014 away (today %2)").arg(task, today);
    return tr("%1 \u2014 %2 (today %3)")
        .arg(task, DisplayText::hoursMinutes(*reading.runningSeconds), today);
}

} // namespace TaskClock
