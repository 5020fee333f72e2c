#include "activity/activityrecorder.h"

#include "core/clock.h"
#include "core/logging.h"
#include "platform/windowsystem.h"
#include "storage/preferences.h"
#include "storage/projectstore.h"
#include "storage/recordstore.h"
#include "storage/sqlerror.h"
#include "storage/transaction.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>
#include <utility>

namespace {

// One row of the record, its new aid in aid.
bool insertRow(int tid, const ActivityRecorder::Range &range, const QString &title,
               const QString &description, const QString &type, int *aid, QString *error)
{
    Storage::Interval row;
    row.tid = tid;
    row.begin = range.begin;
    row.end = range.end;
    row.length = range.length();
    row.title = title;
    row.description = description;
    row.type = type;
    if (!Storage::RecordStore::insert(row, error))
        return false;
    *aid = row.aid;
    return true;
}

QString shown(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd h:mm:ss AP"));
}

} // namespace

ActivityRecorder::ActivityRecorder(WindowSystem *windowSystem, Clock &clock, QObject *parent)
    : QObject(parent), m_windowSystem(windowSystem), m_clock(clock),
      m_tracker(clock.wallMSecs() / 1000)
{
    reloadThreshold();
    watchSettings();
}

ActivityRecorder::~ActivityRecorder() = default;

qint64 ActivityRecorder::nowSecs() const
{
    return m_clock.wallMSecs() / 1000;
}

ActivityTracker::Reading ActivityRecorder::read() const
{
    ActivityTracker::Reading reading;
    reading.idleMSecs = m_windowSystem ? m_windowSystem->idleMilliseconds() : 0;
    reading.wallMSecs = m_clock.wallMSecs();
    reading.monotonicMSecs = m_clock.monotonicMSecs();
    reading.bootMSecs = m_clock.bootMSecs();
    return reading;
}

void ActivityRecorder::start(int activeTid)
{
    recoverCheckpoint();
    m_tid = activeTid;
    const qint64 now = nowSecs();
    m_tracker = ActivityTracker(now);
    m_checkpointDue = now + CheckpointSeconds;
    m_retryDue = now;
    m_started = true;
    watchIdle();
}

void ActivityRecorder::watchIdle()
{
    m_watching = m_windowSystem && m_windowSystem->watchIdle(qint64(qMax(1, m_threshold)) * 1000,
                                                             [this] { Q_EMIT idleChanged(); });
    qCDebug(lcActivity) << (m_watching ? "The window system announces the away threshold"
                                       : "The idle time is asked for every second");
}

qint64 ActivityRecorder::msecsToNextTick() const
{
    if (!m_started || m_finished)
        return -1;
    if (!m_watching)
        return 1000;
    if (!m_tracker.active() && m_lastIdleMSecs < qint64(qMax(1, m_threshold)) * 1000) {
        // Away without the idle time past the threshold (asleep, or a threshold raised):
        // the window system's return would need a crossing that may never come.
        return 1000;
    }
    if (!m_tracker.active() && m_unsaved.isEmpty())
        return -1;
    qint64 due = m_tracker.active() ? m_checkpointDue : m_retryDue;
    if (!m_unsaved.isEmpty())
        due = qMin(due, m_retryDue);
    return std::clamp<qint64>(due * 1000 - m_clock.wallMSecs(), 0, CheckpointSeconds * 1000);
}

std::optional<ActivityRecorder::Range> ActivityRecorder::running() const
{
    if (!m_started || m_finished || !m_tracker.active())
        return std::nullopt;
    // Just back, the interval holds no second yet, yet it runs.
    return Range{m_tracker.begin(), std::max(m_tracker.begin(), nowSecs())};
}

void ActivityRecorder::tick()
{
    if (!m_started || m_finished)
        return;
    const ActivityTracker::Reading reading = read();
    m_lastIdleMSecs = reading.idleMSecs;
    const ActivityTracker::Step step = m_tracker.tick(reading, m_threshold);
    if (step.wallStep != 0) {
        qCInfo(lcActivity) << "The wall clock was set by" << step.wallStep
                           << "s: the running interval follows it";
        m_checkpointDue += step.wallStep;
        m_retryDue += step.wallStep;
    }
    if (step.used)
        bookDesktop(*step.used, m_tid);
    if (step.closed)
        Q_EMIT wentAway();
    if (step.absence) {
        qCDebug(lcActivity) << "Activity begin" << m_tracker.begin();
        m_checkpointDue = m_tracker.begin() + CheckpointSeconds;
        Q_EMIT absenceReported(QDateTime::fromSecsSinceEpoch(step.absence->begin),
                               QDateTime::fromSecsSinceEpoch(step.absence->end));
    }
    const qint64 now = nowSecs();
    if (!m_unsaved.isEmpty() && now >= m_retryDue) {
        QString error;
        if (!storeUnsaved(now, &error))
            m_retryDue = now + RetrySeconds;
    }
    if ((m_tracker.active() || !m_unsaved.isEmpty()) && now >= m_checkpointDue)
        writeCheckpoint(now);
}

void ActivityRecorder::setActiveTask(int tid)
{
    if (tid == m_tid)
        return;
    if (m_started && !m_finished) {
        if (const auto used = m_tracker.cut(nowSecs()))
            bookDesktop(*used, m_tid);
    }
    m_tid = tid;
}

void ActivityRecorder::sleepStarting()
{
    if (!m_started || m_finished)
        return;
    const bool wasActive = m_tracker.active();
    if (const auto used = m_tracker.leave(nowSecs()))
        bookDesktop(*used, m_tid);
    if (wasActive)
        Q_EMIT wentAway();
    // Away with the idle time below the threshold: the return is looked for every second.
    Q_EMIT nextTickChanged();
}

void ActivityRecorder::bookSoFar()
{
    if (!m_started || m_finished)
        return;
    if (const auto used = m_tracker.cut(nowSecs()))
        bookDesktop(*used, m_tid);
}

void ActivityRecorder::finish()
{
    if (!m_started || m_finished)
        return;
    const qint64 now = nowSecs();
    if (const auto used = m_tracker.cut(now)) {
        bookDesktop(*used, m_tid);
    } else if (!m_unsaved.isEmpty()) {
        // Once more; else the next start books them from the checkpoint.
        QString error;
        if (!storeUnsaved(now, &error))
            writeCheckpoint(now);
    }
    m_finished = true;
}

void ActivityRecorder::bookDesktop(const Range &used, int tid)
{
    if (used.length() <= 0)
        return;
    if (Storage::ProjectStore::taskPresence(tid) == Storage::ProjectStore::Presence::Absent) {
        // A row for no task shows in no tab and is billed to no one.
        const QString error = tr("no task is active");
        qCWarning(lcActivity).noquote()
            << "Interval not booked:" << shown(used.begin) << "to" << shown(used.end) << error;
        Q_EMIT bookingFailed(tr("The time at the computer from %1 to %2 was not saved: %3")
                                 .arg(shown(used.begin), shown(used.end), error));
        return;
    }
    m_unsaved.append({tid, used});
    const qint64 now = nowSecs();
    QString error;
    if (storeUnsaved(now, &error))
        return;
    qCWarning(lcActivity).noquote() << "Interval not booked yet, kept:" << shown(used.begin) << "to"
                                    << shown(used.end) << error;
    m_retryDue = now + RetrySeconds;
    // Over a crash too, when the checkpoint can be written where the row could not.
    writeCheckpoint(now);
}

// Every interval kept, in order, and the running one's checkpoint: all or none, so that
// the kept rows leave the checkpoint as they come into the table.
bool ActivityRecorder::storeUnsaved(qint64 now, QString *error)
{
    QList<int> aids;
    QList<Unsaved> kept;
    bool ok = false;
    {
        Storage::ScopedTransaction transaction;
        ok = transaction.begun();
        if (!ok)
            *error = transaction.error();
        for (const Unsaved &interval : std::as_const(m_unsaved)) {
            if (!ok)
                break;
            const Storage::ProjectStore::Presence task =
                Storage::ProjectStore::taskPresence(interval.tid, error);
            if (task == Storage::ProjectStore::Presence::Unknown) {
                ok = false;
                break;
            }
            if (task == Storage::ProjectStore::Presence::Absent) {
                qCWarning(lcActivity).noquote() << "Interval of task" << interval.tid
                                                << "dropped:" << shown(interval.range.begin) << "to"
                                                << shown(interval.range.end) << "no such task";
                continue;
            }
            int aid = 0;
            ok = insertRow(interval.tid, interval.range, QString(), QString(),
                           QStringLiteral("Desktop"), &aid, error);
            aids << aid;
        }
        kept = std::exchange(m_unsaved, {});
        ok = ok && insertCheckpointRows(now, error) && transaction.commit(error);
        if (!ok)
            m_unsaved = kept;
    }
    // Told once the transaction is over: whoever hears it may read the record.
    if (!ok) {
        setNotSaved(*error);
        return false;
    }
    m_checkpointDue = now + CheckpointSeconds;
    if (!m_notSaved.isEmpty() && !aids.isEmpty()) {
        qCInfo(lcActivity).noquote() << "Booked the" << aids.size() << "intervals kept since"
                                     << shown(kept.first().range.begin);
    }
    setNotSaved(QString());
    for (int aid : std::as_const(aids))
        Q_EMIT booked(aid);
    return true;
}

QList<int> ActivityRecorder::bookAbsences(const QList<Range> &absences, int tid,
                                          const QString &title, const QString &description,
                                          QString *error)
{
    QList<TitledRange> titled;
    for (const Range &absence : absences)
        titled << TitledRange{absence, title};
    return bookAbsences(titled, tid, description, error);
}

QList<int> ActivityRecorder::bookAbsences(const QList<TitledRange> &absences, int tid,
                                          const QString &description, QString *error)
{
    QList<int> aids;
    if (!Storage::ProjectStore::taskExists(tid)) {
        *error = tr("There is no task %1.").arg(tid);
        return aids;
    }
    Storage::ScopedTransaction transaction;
    if (!transaction.begun()) {
        *error = transaction.error();
        return aids;
    }
    for (const TitledRange &absence : absences) {
        if (absence.range.length() <= 0)
            continue;
        int aid = 0;
        if (!insertRow(tid, absence.range, absence.title, description, QStringLiteral("Away"), &aid,
                       error))
            return {};
        aids << aid;
    }
    if (!transaction.commit(error))
        return {};
    for (int aid : std::as_const(aids))
        Q_EMIT booked(aid);
    return aids;
}

void ActivityRecorder::writeCheckpoint(qint64 now)
{
    m_checkpointDue = now + CheckpointSeconds;
    QString error;
    bool ok = false;
    {
        Storage::ScopedTransaction transaction;
        if (!transaction.begun())
            error = transaction.error();
        else
            ok = insertCheckpointRows(now, &error) && transaction.commit(&error);
    }
    if (ok) {
        if (m_unsaved.isEmpty())
            setNotSaved(QString());
        return;
    }
    qCWarning(lcActivity).noquote() << "No checkpoint of the running interval:" << error;
    setNotSaved(error);
    m_checkpointDue = now + RetrySeconds;
}

// The checkpoint replaced by what is not in the table: the intervals kept, then the
// running one as far as it has come.
bool ActivityRecorder::insertCheckpointRows(qint64 now, QString *error)
{
    QList<Storage::RunningInterval> rows;
    for (const Unsaved &kept : std::as_const(m_unsaved))
        rows.append({kept.tid, kept.range.begin, kept.range.end});
    if (m_started && !m_finished && m_tracker.active() && now > m_tracker.begin())
        rows.append({m_tid, m_tracker.begin(), now});
    return Storage::RecordStore::replaceCheckpoint(rows, error);
}

void ActivityRecorder::setNotSaved(const QString &error)
{
    // SQLite's words for SQLITE_FULL; the user's words for it.
    const QString reason = error.isEmpty()                                 ? QString()
                           : error.contains(QLatin1String("disk is full")) ? tr("the disk is full")
                                                                           : error;
    if (reason == m_notSaved)
        return;
    m_notSaved = reason;
    if (reason.isEmpty())
        qCInfo(lcActivity) << "The time at the computer is saved again";
    else
        qCWarning(lcActivity).noquote() << "The time at the computer is not being saved:" << reason;
    Q_EMIT savingChanged(reason);
}

void ActivityRecorder::recoverCheckpoint()
{
    QList<std::pair<int, Range>> left;
    for (const Storage::RunningInterval &row : Storage::RecordStore::checkpoint())
        left.append({row.tid, Range{row.begin, row.end}});
    if (left.isEmpty())
        return;

    // The interval a crash cut short is booked up to its checkpoint, once.
    QString error;
    bool ok = false;
    QList<int> aids;
    QList<Unsaved> kept;
    {
        Storage::ScopedTransaction transaction;
        ok = transaction.begun();
        if (!ok)
            error = transaction.error();
        for (const auto &[tid, range] : std::as_const(left)) {
            if (range.length() <= 0)
                continue;
            // Kept while the task cannot be looked up: only a task that is gone drops it.
            kept.append({tid, range});
            const Storage::ProjectStore::Presence task =
                Storage::ProjectStore::taskPresence(tid, &error);
            if (task == Storage::ProjectStore::Presence::Unknown)
                ok = false;
            if (task == Storage::ProjectStore::Presence::Absent) {
                kept.removeLast();
                qCWarning(lcActivity) << "Checkpoint of task" << tid << "dropped: no such task";
                continue;
            }
            int aid = 0;
            ok = ok && insertRow(tid, range, QString(), QString(), QStringLiteral("Desktop"), &aid,
                                 &error);
            aids << aid;
        }
        ok =
            ok && Storage::RecordStore::replaceCheckpoint({}, &error) && transaction.commit(&error);
    }
    if (!ok) {
        // Kept as any other interval not written yet: the checkpoint that still holds them
        // is rewritten with them, and the table gets them when it can.
        qCWarning(lcActivity).noquote()
            << "The checkpoint of the last run was not booked yet:" << error;
        m_unsaved = kept;
        setNotSaved(error);
        return;
    }
    for (const Unsaved &row : std::as_const(kept)) {
        qCInfo(lcActivity).noquote()
            << "Booked the interval left by the last run:" << shown(row.range.begin) << "to"
            << shown(row.range.end);
    }
    for (int aid : std::as_const(aids))
        Q_EMIT booked(aid);
}

void ActivityRecorder::reloadThreshold()
{
    // The shared cache of the settings file is refreshed from disk first: it was changed by
    // hand or by the settings dialog.
    Prefs::store().sync();
    m_threshold = Prefs::awayThresholdSeconds();
}

void ActivityRecorder::watchSettings()
{
    m_settingsFile = Prefs::store().fileName();
    m_settingsWatcher = new QFileSystemWatcher(this);
    const auto watch = [this] {
        // The file, or the nearest folder above it that exists: the file may not be there
        // yet, and saving often replaces it, which ends the watch of the old one.
        QString path = m_settingsFile;
        while (!path.isEmpty() && !QFileInfo::exists(path)) {
            const QString parent = QFileInfo(path).absolutePath();
            path = parent == path ? QString() : parent;
        }
        const QString folder = QFileInfo(m_settingsFile).absolutePath();
        for (const QString &wanted : {path, folder}) {
            if (!wanted.isEmpty() && QFileInfo::exists(wanted) &&
                !m_settingsWatcher->files().contains(wanted) &&
                !m_settingsWatcher->directories().contains(wanted)) {
                m_settingsWatcher->addPath(wanted);
            }
        }
    };
    watch();
    const auto changed = [this, watch] {
        watch();
        const int before = m_threshold;
        reloadThreshold();
        if (m_threshold == before)
            return;
        qCDebug(lcActivity) << "Away threshold now" << m_threshold << "s";
        if (m_started && !m_finished && m_watching) {
            watchIdle();
            // The idle time may be past the new threshold already, with no crossing to come.
            Q_EMIT idleChanged();
        }
    };
    connect(m_settingsWatcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_settingsWatcher, &QFileSystemWatcher::directoryChanged, this, changed);
}

std::optional<Storage::RunningInterval> ActivityRecorder::runningInterval() const
{
    const std::optional<Range> range = running();
    if (!range || m_tid <= 0)
        return std::nullopt;
    return Storage::RunningInterval{m_tid, range->begin, range->end};
}

QList<Storage::RunningInterval> ActivityRecorder::unsavedIntervals() const
{
    QList<Storage::RunningInterval> intervals;
    for (const Unsaved &interval : m_unsaved)
        intervals << Storage::RunningInterval{interval.tid, interval.range.begin,
                                              interval.range.end};
    return intervals;
}

QList<Storage::RunningInterval> ActivityRecorder::notBooked() const
{
    QList<Storage::RunningInterval> intervals = unsavedIntervals();
    if (const std::optional<Storage::RunningInterval> interval = runningInterval())
        intervals << *interval;
    return intervals;
}
