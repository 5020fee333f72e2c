#pragma once

#include "activity/activitytracker.h"
#include "storage/recordstore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class Clock;
class QFileSystemWatcher;
class WindowSystem;

// The one writer of the record: every "Desktop" and "Away" row, the running interval of
// use and its checkpoint. Every second of the run is in at most one row; the rows' ranges
// touch but never overlap. An interval whose row cannot be written (a full disk) is kept,
// in memory and in the checkpoint, and written again until it is stored, in order.
class ActivityRecorder : public QObject
{
    Q_OBJECT

public:
    using Range = ActivityTracker::Range;

    // windowSystem and clock are borrowed and must outlive the recorder.
    ActivityRecorder(WindowSystem *windowSystem, Clock &clock, QObject *parent = nullptr);
    ~ActivityRecorder() override;

    // Books what a crash left in the checkpoint and begins the first interval now, for tid.
    void start(int activeTid);
    // The one tick of the record: once a second, or where the window system tells when the
    // away threshold is reached and when input comes back (idleChanged()), then and when a
    // checkpoint or a retry is due.
    void tick();
    // Milliseconds until the next tick is due without news from the window system; -1
    // when only such news can change the record (away, with nothing left to write).
    qint64 msecsToNextTick() const;
    // Whether the window system tells of the threshold and the return.
    bool watchesIdle() const { return m_watching; }
    // Ends the running interval at this second, booked to the task that was active; the
    // next one is the new task's.
    void setActiveTask(int tid);
    int activeTask() const { return m_tid; }
    // The machine goes to sleep: the running interval ends now, and the absence begins.
    void sleepStarting();
    // Books the running interval up to this second and goes on with the next one there.
    void bookSoFar();
    // Books the running interval; nothing more is recorded after it. For every way out.
    void finish();
    bool finished() const { return m_finished; }
    // The interval of use not booked yet, up to this second (maybe none of it yet); none
    // while the user is away.
    std::optional<Range> running() const;
    // Ended intervals of use whose rows could not be written yet, oldest first; each is
    // apart from running() and from the rows stored.
    struct Unsaved
    {
        int tid;
        Range range;
    };
    const QList<Unsaved> &unsaved() const { return m_unsaved; }
    // The running interval as the active task's time; none while no task is active.
    std::optional<Storage::RunningInterval> runningInterval() const;
    // unsaved() as the intervals of their tasks.
    QList<Storage::RunningInterval> unsavedIntervals() const;
    // Every second of use not in a row yet: the unsaved intervals and the running one.
    QList<Storage::RunningInterval> notBooked() const;
    // Why the time at the computer is not being saved; empty while it is.
    const QString &notSaved() const { return m_notSaved; }

    // Each range its own "Away" row for tid, all or none. The ids of the rows, in order;
    // empty with error set when nothing was booked.
    QList<int> bookAbsences(const QList<Range> &absences, int tid, const QString &title,
                            const QString &description, QString *error);
    // The same, each range with a title of its own.
    struct TitledRange
    {
        Range range;
        QString title;
    };
    QList<int> bookAbsences(const QList<TitledRange> &absences, int tid, const QString &description,
                            QString *error);

    int threshold() const { return m_threshold; }
    // The away threshold is kept, not read every second: read again when it changes.
    void reloadThreshold();
    // Where the checkpoint is written from the running interval, at most this often: what a
    // power cut can lose.
    static constexpr int CheckpointSeconds = 5;
    // How often rows that could not be written are tried again.
    static constexpr int RetrySeconds = 5;

    const ActivityTracker &tracker() const { return m_tracker; }

Q_SIGNALS:
    // An absence [begin, end): from the last input to the return, in local time.
    void absenceReported(const QDateTime &begin, const QDateTime &end);
    void booked(int aid);
    // The interval of use was closed at the threshold: the user is away.
    void wentAway();
    // The window system says the idle time reached the threshold or input came: tick now.
    void idleChanged();
    // msecsToNextTick() may be sooner than it was at the last tick.
    void nextTickChanged();
    // Time the user bills was not booked yet; the text says what and why.
    void bookingFailed(const QString &text);
    // The time at the computer cannot be saved, for the reason given ("the disk is full"),
    // or is saved again (reason empty): see notSaved().
    void savingChanged(const QString &reason);

private:
    ActivityTracker::Reading read() const;
    qint64 nowSecs() const;
    void bookDesktop(const Range &used, int tid);
    bool storeUnsaved(qint64 nowSecs, QString *error);
    void writeCheckpoint(qint64 nowSecs);
    bool insertCheckpointRows(qint64 nowSecs, QString *error);
    void setNotSaved(const QString &error);
    void recoverCheckpoint();
    void watchSettings();
    void watchIdle();

    WindowSystem *m_windowSystem;
    Clock &m_clock;
    ActivityTracker m_tracker;
    int m_tid = -1;
    int m_threshold = 20;
    qint64 m_checkpointDue = 0;
    qint64 m_retryDue = 0;
    QList<Unsaved> m_unsaved;
    QString m_notSaved;
    bool m_started = false;
    bool m_finished = false;
    bool m_watching = false;
    qint64 m_lastIdleMSecs = 0;
    QFileSystemWatcher *m_settingsWatcher = nullptr;
    QString m_settingsFile;
};
