#include "app/appcontext.h"

#include "activity/activityrecorder.h"
#include "activity/recordcorrections.h"
#include "app/quitsignals.h"
#include "capture/captureservice.h"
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
        Capture::sweepUnrecorded(m_screenshotDir, m_thumbnailDir);
        m_diskBudget = std::make_unique<Storage::DiskBudget>(m_screenshotDir, m_thumbnailDir);
        m_diskBudget->scan();
        m_diskBudget->enforce(QDateTime::currentSecsSinceEpoch());
    }
    m_capture = new Capture::CaptureService(
        *m_windowSystem, [this] { return m_recorder->threshold(); }, m_screenshotDir,
        m_thumbnailDir, m_diskBudget.get(), this);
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
}

void AppContext::start()
{
    if (!m_open)
        return;
    m_recorder->start(m_activeTask->tid());
    qCDebug(lcActivity) << "The record begins, for task" << m_activeTask->tid();
    auto *ticker = new QTimer(this);
    connect(ticker, &QTimer::timeout, this, &AppContext::tick);
    ticker->start(1000);
    Q_EMIT started();
    m_capture->start();
}

void AppContext::tick()
{
    m_recorder->tick();
    Q_EMIT ticked();
}

void AppContext::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // A capture on its way still gets its row.
    m_capture->finish();
    m_recorder->finish();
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
