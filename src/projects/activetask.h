#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace Projects {

// The one task the time is booked to. The only writer of tasks.active: the tree, the tabs,
// the dialogs and the record follow changed() and never set the flag themselves.
class ActiveTask : public QObject
{
    Q_OBJECT

public:
    explicit ActiveTask(QObject *parent = nullptr);

    // Reads what is stored. A file with several flagged tasks (an older version, a crash)
    // keeps just the first; no change is announced.
    void load();

    int tid() const { return m_tid; } // -1 when no task is active
    int pid() const { return m_pid; } // 0 when no task is active
    bool holds(int tid) const { return tid > 0 && tid == m_tid; }

    // Makes tid the active task: stored first, announced after. False with error set, and
    // nothing stored or announced, when there is no such task or the write fails.
    bool set(int tid, QString *error = nullptr);
    // The active task may have moved to another project: the project's views follow.
    void reloadProject();
    // The tasks worked on before the active one, the latest first, at most count: those
    // made active since the start, then those of the record by the end of their last
    // interval. Tasks that are gone are left out.
    QList<int> recent(int count) const;

Q_SIGNALS:
    // Either may be the same as before: a task moved between projects changes only pid.
    void changed(int oldTid, int oldPid, int newTid, int newPid);

private:
    int m_tid = -1;
    int m_pid = 0;
    QList<int> m_before; // active earlier in this run, the latest first
};

} // namespace Projects
