#include "app/appcontext.h"

#include "activity/activityrecorder.h"
#include "activity/recordcorrections.h"
#include "app/quitsignals.h"
#include "capture/captureservice.h"
#include "capture/housekeeper.h"
#include "capture/orphans.h"
#include "core/clock.h"
#include "core/logging.h"
#include "platform/sleepnotifier.h"
#include "platform/windowsystem.h"
#include "projects/activetask.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "storage/diskbudget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

#include <algorithm>

AppContext::AppContext(std::unique_ptr<WindowSystem> windowSystem, Clock *clock, QObject *parent)
    : QObject(parent),
      m_windowSystem(windowSystem ? std::move(windowSystem) : createWindowSystem()),
      m_clock(clock ? *clock : Clock::system())
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                     QLatin1String(QSqlDatabase::defaultConnection));
    makeFolders();
    // It begins the first interval once the active task is known.
    m_recorder = new ActivityRecorder(m_windowSystem.get(), m_clock, this);
    m_open = openDatabase();
    if (m_open) {
        // Counted, swept and trimmed later, on a worker: the window must not wait for them.
        m_diskBudget = std::make_unique<Storage::DiskBudget>(m_screenshotDir, m_thumbnailDir);
        m_housekeeper = new Capture::Housekeeper(
            m_dataDir + QLatin1String(Storage::DatabaseFileName), m_screenshotDir, m_thumbnailDir,
            *m_diskBudget, Capture::RunStart::now(m_screenshotDir, m_thumbnailDir), this);
    }
    m_capture = new Capture::CaptureService(
        *m_windowSystem, [this] { return m_recorder->threshold(); }, m_screenshotDir,
        m_thumbnailDir, m_housekeeper, this);
    m_activeTask = new Projects::ActiveTask(this);
    m_corrections = new RecordCorrections(this);
    if (!m_open)
        return;
    m_activeTask->load();
    // The time until now is the old task's.
    connect(m_activeTask, &Projects::ActiveTask::changed, m_recorder,
            [this](int, int, int newTid, int) { m_recorder->setActiveTask(newTid); });

    // Every way out books the running interval while the database is still open.
    connect(qApp, &QCoreApplication::aboutToQuit, m_recorder, &ActivityRecorder::finish);
    // The session may still be cancelled: what ran so far is booked, and the record goes on.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, m_recorder,
                [this](QSessionManager &) { m_recorder->bookSoFar(); });
    }
    connect(new SleepNotifier(this), &SleepNotifier::aboutToSleep, m_recorder,
            &ActivityRecorder::sleepStarting);
    connect(new QuitSignals(this), &QuitSignals::quitRequested, this, &AppContext::quitRequested);
}

AppContext::~AppContext()
{
    // First, while everything it may still store is there; the recorder before the window
    // system it reads, which goes with the members, ahead of the children.
    delete m_capture;
    delete m_recorder;
    // Before the budget it trims.
    delete m_housekeeper;
}

void AppContext::startHousekeeping()
{
    if (m_housekeeper && !m_finished)
        m_housekeeper->start();
}

void AppContext::start()
{
    if (!m_open)
        return;
    qCDebug(lcActivity) << "The record begins, for task" << m_activeTask->tid();
    m_ticker = new QTimer(this);
    m_ticker->setSingleShot(true);
    // Never early: a checkpoint due at a second is written at that second, not a tick later.
    m_ticker->setTimerType(Qt::PreciseTimer);
    connect(m_ticker, &QTimer::timeout, this, &AppContext::tick);
    m_clockTimer = new QTimer(this);
    m_clockTimer->setSingleShot(true);
    connect(m_clockTimer, &QTimer::timeout, this, [this] {
        Q_EMIT ticked();
        scheduleTicks();
    });
    connect(m_recorder, &ActivityRecorder::idleChanged, this, &AppContext::tick);
    connect(m_recorder, &ActivityRecorder::nextTickChanged, this, &AppContext::scheduleTicks);
    m_recorder->start(m_activeTask->tid());
    // The first look a second in, as ever: idle already at the start is away from it.
    m_ticker->start(1000);
    m_clockTimer->start(int(msecsToNextClockMinute()));
    Q_EMIT started();
    m_capture->start();
}

void AppContext::tick()
{
    m_recorder->tick();
    // Asked every second, the clock follows each look; announced, its own minute timer
    // tells it, and a checkpoint's look is no reason to read it again.
    if (!m_recorder->watchesIdle())
        Q_EMIT ticked();
    scheduleTicks();
}

void AppContext::scheduleTicks()
{
    if (!m_ticker || m_finished)
        return;
    const qint64 next = m_recorder->msecsToNextTick();
    if (next < 0)
        m_ticker->stop();
    else
        m_ticker->start(int(next));
    m_clockTimer->start(int(msecsToNextClockMinute()));
}

// The task clock shows minutes: of the running interval (rounded, so they move on at the
// half minute of its length) and of today (which starts again at midnight). While away
// only midnight changes what it shows.
qint64 AppContext::msecsToNextClockMinute() const
{
    const qint64 nowMs = m_clock.wallMSecs();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    qint64 next = QDateTime(now.date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    if (const auto running = m_recorder->running()) {
        const qint64 runMs = nowMs - running->begin * 1000;
        // (length + 30) / 60 changes where the length is 30 s past a whole minute.
        const qint64 phase = (runMs - 30000) % 60000;
        next = qMin(next, nowMs + (phase < 0 ? -phase : 60000 - phase));
    }
    return std::clamp<qint64>(next - nowMs + 1, 1, 24 * 3600 * 1000);
}

void AppContext::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_ticker) {
        m_ticker->stop();
        m_clockTimer->stop();
    }
    // A capture on its way still gets its row.
    m_capture->finish();
    m_recorder->finish();
    if (m_housekeeper)
        m_housekeeper->finish();
    m_db.close();
}

void AppContext::makeFolders()
{
    m_dataDir = Storage::dataDirPath();
    if (!QDir(m_dataDir).exists() && !Storage::createPrivateDir(m_dataDir, true))
        qCWarning(lcStorage) << "Failed to create directory." << m_dataDir;
    m_thumbnailDir = Storage::subDirPath(m_dataDir, QStringLiteral("thumbnails"));
    Storage::createPrivateDir(m_thumbnailDir, false);
    m_screenshotDir = Storage::subDirPath(m_dataDir, QStringLiteral("screenshots"));
    Storage::createPrivateDir(m_screenshotDir, false);
}

bool AppContext::openDatabase()
{
    const QString path = m_dataDir + QLatin1String(Storage::DatabaseFileName);
    const Storage::OpenResult result = Storage::openDatabase(m_db, path);
    if (result.status == Storage::OpenResult::Opened)
        return true;
    m_openProblem = QString::fromLatin1(Storage::FatalOpenMessage);
    m_openDetail =
        result.status == Storage::OpenResult::NotOurs
            ? QStringLiteral("The file %1 is not a Brisko Tolvy database; it was left unchanged. "
                             "(%2)")
                  .arg(QDir::toNativeSeparators(path), result.detail)
            : result.detail;
    qCCritical(lcStorage).noquote() << m_openProblem << m_openDetail;
    return false;
}
