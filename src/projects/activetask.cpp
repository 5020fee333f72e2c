#include "projects/activetask.h"

#include "storage/database.h"

namespace Projects {

ActiveTask::ActiveTask(QObject *parent) : QObject(parent) {}

void ActiveTask::load()
{
    m_tid = Storage::activeTaskTid();
    m_pid = m_tid > 0 ? Storage::taskPid(m_tid) : 0;
    if (m_tid > 0)
        Storage::setActiveTask(m_tid);
}

bool ActiveTask::set(int tid, QString *error)
{
    if (!Storage::setActiveTask(tid, error))
        return false;
    const int oldTid = m_tid;
    const int oldPid = m_pid;
    m_tid = tid;
    m_pid = Storage::taskPid(tid);
    if (oldTid != m_tid || oldPid != m_pid)
        Q_EMIT changed(oldTid, oldPid, m_tid, m_pid);
    return true;
}

void ActiveTask::reloadProject()
{
    if (m_tid <= 0)
        return;
    const int oldPid = m_pid;
    m_pid = Storage::taskPid(m_tid);
    if (m_pid != oldPid)
        Q_EMIT changed(m_tid, oldPid, m_tid, m_pid);
}

} // namespace Projects
