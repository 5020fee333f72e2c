#include "projects/activetask.h"

#include "storage/projectstore.h"
#include "storage/recordstore.h"
#include "storage/sqlerror.h"

namespace Projects {

ActiveTask::ActiveTask(QObject *parent) : QObject(parent) {}

void ActiveTask::load()
{
    m_tid = Storage::ProjectStore::activeTaskTid();
    m_pid = m_tid > 0 ? Storage::ProjectStore::taskPid(m_tid) : 0;
    if (m_tid > 0)
        Storage::ProjectStore::setActiveTask(m_tid);
}

bool ActiveTask::set(int tid, QString *error)
{
    if (!Storage::ProjectStore::setActiveTask(tid, error))
        return false;
    const int oldTid = m_tid;
    const int oldPid = m_pid;
    m_tid = tid;
    m_pid = Storage::ProjectStore::taskPid(tid);
    m_before.removeAll(tid);
    if (oldTid > 0 && oldTid != tid)
        m_before.prepend(oldTid);
    if (oldTid != m_tid || oldPid != m_pid)
        Q_EMIT changed(oldTid, oldPid, m_tid, m_pid);
    return true;
}

void ActiveTask::reloadProject()
{
    if (m_tid <= 0)
        return;
    const int oldPid = m_pid;
    m_pid = Storage::ProjectStore::taskPid(m_tid);
    if (m_pid != oldPid)
        Q_EMIT changed(m_tid, oldPid, m_tid, m_pid);
}

QList<int> ActiveTask::recent(int count) const
{
    QList<int> candidates = m_before;
    candidates << Storage::RecordStore::recentTasks(count + m_before.size() + 1);
    QList<int> tids;
    for (const int tid : std::as_const(candidates)) {
        if (tids.size() == count)
            break;
        if (tid > 0 && tid != m_tid && !tids.contains(tid) &&
            Storage::ProjectStore::taskExists(tid))
            tids << tid;
    }
    return tids;
}

} // namespace Projects
