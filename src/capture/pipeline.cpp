#include "capture/pipeline.h"

#include "core/logging.h"
#include "platform/windowsystem.h"
#include "storage/database.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QThread>

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Capture {

namespace {

// glibc keeps what the encoding threads freed in their arenas, tens of megabytes after a
// large desktop; handed back, the footprint between captures is what the program uses.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

Pipeline::Pipeline(const QString &screenshotDir, const QString &thumbnailDir, QObject *parent)
    : QObject(parent), m_screenshotDir(screenshotDir), m_thumbnailDir(thumbnailDir)
{
    m_serial.setMaxThreadCount(1);
    // The worker takes part in its own encodings; a core stays free for the GUI thread
    // and the X server.
    m_encoder.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 2));
    // Idle threads wait without using the CPU and end a minute after the last capture: at
    // the usual interval they are not started anew for every capture. The worker stays:
    // its database connection belongs to its thread.
    m_serial.setExpiryTimeout(-1);
    m_encoder.setExpiryTimeout(60000);
    const QSqlDatabase db =
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (db.isOpen())
        m_databasePath = db.databaseName();
}

Pipeline::~Pipeline()
{
    stopWorker();
    // Rows only: the window that would show them is going.
    const bool databaseOpen =
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen();
    while (std::optional<Done> done = nextWritten()) {
        if (done->stored)
            continue; // its row is there
        if (!databaseOpen) {
            QFile::remove(done->written.filename);
            QFile::remove(done->written.thumbnailFilename);
            continue;
        }
        const Stored result = record(done->shot, done->written);
        if (!result.ok)
            qCWarning(lcCapture).noquote() << "Screenshot not stored:" << result.error;
    }
}

void Pipeline::take(WindowSystem &windowSystem, Shot shot, std::function<void(Shot &)> prepare)
{
    ++m_inFlight;
    ++m_waitingForPicture;
    // Only said, never acted on: which stage holds captures back when they pile up.
    if (m_inFlight == StalledCaptures) {
        qCWarning(lcCapture) << m_inFlight << "captures are on their way, and"
                             << m_waitingForPicture << "of them wait for their picture";
    }
    QPointer<Pipeline> self(this);
    windowSystem.grabDesktopLater(
        [self, shot = std::move(shot), prepare = std::move(prepare)](const QImage &image) mutable {
            // The window system can outlive the pipeline: a late picture goes nowhere.
            if (!self)
                return;
            --self->m_waitingForPicture;
            if (self->m_finishing) {
                --self->m_inFlight;
                return;
            }
            shot.image = image;
            prepare(shot);
            self->submit(std::move(shot));
        });
}

void Pipeline::submit(Shot shot)
{
    // A capture taken while the window's database is closed gets no row of the worker's
    // either: the way out removes its files.
    const bool rowHere =
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen();
    m_serial.start([this, rowHere, shot = std::move(shot)]() mutable {
        Done done;
        // The same pixels as the last capture: no new files, the row carries the last
        // ones. Only an exact match: text typed since then is a change.
        const Fingerprint print = fingerprint(shot.image, shot.blur);
        if (!shot.image.isNull() && print == m_lastPrint && m_lastWritten.error.isEmpty() &&
            QFileInfo::exists(m_lastWritten.filename) &&
            QFileInfo::exists(m_lastWritten.thumbnailFilename)) {
            done.written = m_lastWritten;
            done.written.repeated = true;
        } else {
            done.written = write(shot, m_screenshotDir, m_thumbnailDir, &m_encoder);
            m_lastPrint = print;
            m_lastWritten = done.written;
        }
        shot.image = QImage(); // the grab's memory goes back before the row is made
        releaseFreedMemory();
        // A commit waits for the disk: here, not on the window's thread.
        if (rowHere)
            done.stored = recordHere(shot, done.written);
        done.shot = std::move(shot);
        {
            QMutexLocker lock(&m_doneLock);
            m_done.push_back(std::move(done));
        }
        // Dropped with the pipeline; the destructor then stores what is left itself.
        QMetaObject::invokeMethod(this, &Pipeline::recordNext, Qt::QueuedConnection);
    });
}

std::optional<Stored> Pipeline::recordHere(const Shot &shot, const Written &written)
{
    if (!m_connectionTried && !m_databasePath.isEmpty()) {
        m_connectionTried = true;
        static std::atomic<int> connections{0};
        const QString name = QStringLiteral("capture-%1").arg(connections.fetch_add(1));
        QString error;
        bool open = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            open = Storage::openWorkerConnection(db, m_databasePath, &error);
        }
        if (open) {
            m_connection = name;
        } else {
            QSqlDatabase::removeDatabase(name);
            qCWarning(lcCapture).noquote()
                << "The rows of the captures are written on the window's thread:" << error;
        }
    }
    if (m_connection.isEmpty())
        return std::nullopt;
    return record(shot, written, QSqlDatabase::database(m_connection, false));
}

void Pipeline::stopWorker()
{
    // Last in its queue: waiting for the pool ends its thread, and the connection must be
    // closed on the thread that opened it.
    m_serial.start([this] { closeConnection(); });
    m_serial.waitForDone();
}

void Pipeline::closeConnection()
{
    if (m_connection.isEmpty())
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

std::optional<Pipeline::Done> Pipeline::nextWritten()
{
    QMutexLocker lock(&m_doneLock);
    if (m_done.empty())
        return std::nullopt;
    Done done = std::move(m_done.front());
    m_done.pop_front();
    return done;
}

// The row and the signal in two passes of the event loop: input is handled between the
// database's commit and the strip's new item.
void Pipeline::recordNext()
{
    if (std::optional<Done> done = nextWritten()) {
        m_recorded.push_back(done->stored ? std::move(*done->stored)
                                          : record(done->shot, done->written));
        QMetaObject::invokeMethod(this, &Pipeline::announceNext, Qt::QueuedConnection);
    }
}

void Pipeline::announceNext()
{
    if (m_recorded.empty())
        return;
    const Stored result = m_recorded.front();
    m_recorded.pop_front();
    --m_inFlight;
    Q_EMIT stored(result);
}

void Pipeline::finish()
{
    m_finishing = true;
    stopWorker();
    // The worker is idle now: nothing else touches the queues.
    while (!m_done.empty() || !m_recorded.empty()) {
        recordNext();
        announceNext();
    }
}

} // namespace Capture
