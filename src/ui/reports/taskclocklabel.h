#pragma once

#include <QLabel>

#include <array>

class ActivityRecorder;
class Clock;
class RecordCorrections;

namespace Projects {
class ActiveTask;
}

// The status bar's "Client A ▸ Design — 0:42 (today 3:12)": the active task, its running
// interval and its time today, read again when the record changes or a minute shown
// moves on.
class TaskClockLabel : public QLabel
{
    Q_OBJECT

public:
    TaskClockLabel(const ActivityRecorder &recorder, const Projects::ActiveTask &activeTask,
                   const RecordCorrections &corrections, Clock &clock, QWidget *parent = nullptr);

    // Asked every second; reads again only when what it shows can have changed.
    void follow() { read(false); }
    void read(bool recordChanged);

Q_SIGNALS:
    // What it shows changed; recordChanged when the record itself did, not just the time.
    void shown(const QString &text, bool recordChanged);

private:
    const ActivityRecorder &m_recorder;
    Clock &m_clock;
    std::array<qint64, 3> m_shown{};
};
