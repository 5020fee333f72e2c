#include "activity/activityrecorder.h"

#include "core/clock.h"
#include "core/logging.h"
#include "platform/windowsystem.h"
#include "storage/database.h"
#include "storage/preferences.h"
#include "storage/sqlerror.h"
#include "storage/transaction.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool insertRow(int tid, const ActivityRecorder::Range &range, const QVariant &title,
               const QVariant &description, const QString &type, int *aid, QString *error)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("INSERT INTO activity (tid, begin, end, length, title, description, type) "
                       "VALUES(:tid, :begin, :end, :length, :title, :description, :type)"));
    query.bindValue(QStringLiteral(":tid"), tid);
    query.bindValue(QStringLiteral(":begin"), range.begin);
    query.bindValue(QStringLiteral(":end"), range.end);
    query.bindValue(QStringLiteral(":length"), range.length());
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":description"), description);
    query.bindValue(QStringLiteral(":type"), type);
    if (!Storage::execQuery(query, error))
        return false;
    *aid = query.lastInsertId().toInt();
    return true;
}

bool clearCheckpoint(QString *error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM activity_checkpoint"));
    return Storage::execQuery(query, error);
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
    m_started = true;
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
    const ActivityTracker::Step step = m_tracker.tick(read(), m_threshold);
    if (step.wallStep != 0) {
        qCInfo(lcActivity) << "The wall clock was set by" << step.wallStep
                           << "s: the running interval follows it";
        m_checkpointDue += step.wallStep;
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
    if (m_tracker.active() && now >= m_checkpointDue)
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
    if (const auto used = m_tracker.cut(nowSecs()))
        bookDesktop(*used, m_tid);
    m_finished = true;
}

void ActivityRecorder::bookDesktop(const Range &used, int tid)
{
    if (used.length() <= 0)
        return;
    QString error;
    int aid = 0;
    if (!Storage::taskExists(tid)) {
        // A row for no task shows in no tab and is billed to no one.
        error = tr("no task is active");
    } else {
        Storage::ScopedTransaction transaction;
        if (transaction.begun() &&
            insertRow(tid, used, QVariant(), QVariant(), QStringLiteral("Desktop"), &aid, &error) &&
            clearCheckpoint(&error) && transaction.commit(&error)) {
            m_checkpointDue = nowSecs() + CheckpointSeconds;
            Q_EMIT booked(aid);
            return;
        }
        if (!transaction.begun())
            error = transaction.error();
    }
    qCWarning(lcActivity).noquote()
        << "Interval not booked:" << shown(used.begin) << "to" << shown(used.end) << error;
    Q_EMIT bookingFailed(tr("The time at the computer from %1 to %2 was not saved: %3")
                             .arg(shown(used.begin), shown(used.end), error));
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
    if (!Storage::taskExists(tid)) {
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
    Storage::ScopedTransaction transaction;
    QSqlQuery insert;
    insert.prepare(QStringLiteral(
        "INSERT INTO activity_checkpoint (tid, begin, end) VALUES (:tid, :begin, :end)"));
    insert.bindValue(QStringLiteral(":tid"), m_tid);
    insert.bindValue(QStringLiteral(":begin"), m_tracker.begin());
    insert.bindValue(QStringLiteral(":end"), now);
    if (!transaction.begun() || !clearCheckpoint(&error) || !Storage::execQuery(insert, &error) ||
        !transaction.commit(&error)) {
        qCWarning(lcActivity).noquote() << "No checkpoint of the running interval:" << error;
    }
}

void ActivityRecorder::recoverCheckpoint()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT tid, begin, end FROM activity_checkpoint"));
    if (!Storage::execQuery(query))
        return;
    QList<std::pair<int, Range>> left;
    while (query.next())
        left.append({query.value(0).toInt(),
                     Range{query.value(1).toLongLong(), query.value(2).toLongLong()}});
    query.finish();
    if (left.isEmpty())
        return;

    // The interval a crash cut short is booked up to its checkpoint, once.
    QString error;
    Storage::ScopedTransaction transaction;
    bool ok = transaction.begun();
    QList<int> aids;
    for (const auto &[tid, range] : std::as_const(left)) {
        if (!ok || range.length() <= 0)
            continue;
        if (!Storage::taskExists(tid)) {
            qCWarning(lcActivity) << "Checkpoint of task" << tid << "dropped: no such task";
            continue;
        }
        int aid = 0;
        ok = insertRow(tid, range, QVariant(), QVariant(), QStringLiteral("Desktop"), &aid, &error);
        aids << aid;
        qCInfo(lcActivity).noquote()
            << "Booked the interval left by the last run:" << shown(range.begin) << "to"
            << shown(range.end);
    }
    ok = ok && clearCheckpoint(&error) && transaction.commit(&error);
    if (!ok) {
        qCWarning(lcActivity).noquote()
            << "The checkpoint of the last run was not booked:" << error;
        return;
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
        if (m_threshold != before)
            qCDebug(lcActivity) << "Away threshold now" << m_threshold << "s";
    };
    connect(m_settingsWatcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_settingsWatcher, &QFileSystemWatcher::directoryChanged, this, changed);
}
