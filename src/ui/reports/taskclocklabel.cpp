#include "ui/reports/taskclocklabel.h"

#include "activity/activityrecorder.h"
#include "activity/recordcorrections.h"
#include "core/clock.h"
#include "projects/activetask.h"
#include "reports/taskclock.h"

TaskClockLabel::TaskClockLabel(const ActivityRecorder &recorder,
                               const Projects::ActiveTask &activeTask,
                               const RecordCorrections &corrections, Clock &clock, QWidget *parent)
    : QLabel(parent), m_recorder(recorder), m_clock(clock)
{
    setObjectName(QStringLiteral("taskClockLabel"));
    setTextFormat(Qt::PlainText);
    setToolTip(tr("The task your time is booked to, how long you have been at it, and its time "
                  "today"));
    const auto changed = [this] { read(true); };
    connect(&activeTask, &Projects::ActiveTask::changed, this, changed);
    connect(&recorder, &ActivityRecorder::booked, this, changed);
    connect(&recorder, &ActivityRecorder::wentAway, this, changed);
    connect(&recorder, &ActivityRecorder::absenceReported, this, changed);
    connect(&recorder, &ActivityRecorder::savingChanged, this, changed);
    connect(&corrections, &RecordCorrections::changed, this, changed);
}

void TaskClockLabel::read(bool recordChanged)
{
    // Asked every second, read again only when a minute shown can have moved on: the
    // running interval's, the day's, or the record itself.
    const qint64 nowSecs = m_clock.wallMSecs() / 1000;
    const std::optional<RunningInterval> running = m_recorder.runningInterval();
    const std::array<qint64, 3> shownNow{m_recorder.activeTask(),
                                         running ? (running->end - running->begin + 30) / 60 : -1,
                                         (nowSecs + 30) / 60};
    if (!recordChanged && shownNow == m_shown)
        return;
    m_shown = shownNow;
    setText(TaskClock::text(TaskClock::read(m_recorder.activeTask(), running,
                                            QDateTime::fromSecsSinceEpoch(nowSecs),
                                            m_recorder.unsavedIntervals())));
    Q_EMIT shown(text(), recordChanged);
}
