#include "capture/housekeeper.h"

#include "core/logging.h"
#include "storage/database.h"
#include "storage/diskbudget.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QThread>

namespace Capture {

namespace {
std::atomic<int> connectionCount{0};
}

// Lives on the housekeeper's thread; every call reaches it queued, in order.
class Housekeeper::Worker : public QObject
{
public:
    Worker(Housekeeper &owner)
        : m_owner(owner),
          m_connection(QStringLiteral("housekeeping-%1").arg(connectionCount.fetch_add(1)))
    {
    }

    void start(qint64 limitBytes, int maxDays)
    {
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            m_open = Storage::openWorkerConnection(db, m_owner.m_databasePath, &error);
        }
        if (!m_open) {
            qCWarning(lcStorage).noquote()
                << "The folders are not kept within the disk budget:" << error;
            return;
        }
        QSqlDatabase db = QSqlDatabase::database(m_connection);
        const Sweep sweep =
            sweepUnrecorded(m_owner.m_screenshotDir, m_owner.m_thumbnailDir, db, m_owner.m_run);
        // A file's time may be coarser than the clock's, or a little behind it: those
        // written near the count's start are told apart by name.
        m_countedAt = QDateTime::currentDateTime().addSecs(-2);
        m_countedRecently = m_owner.m_budget.scan(m_countedAt);
        const Storage::DiskBudget::Removed removed =
            m_owner.m_budget.enforce(limitBytes, maxDays, QDateTime::currentSecsSinceEpoch(), db);
        Q_EMIT m_owner.tidied(sweep, removed.images, removed.thumbnails);
    }

    void added(const QString &file, const QString &thumbnail, qint64 imageBytes,
               qint64 thumbnailBytes, qint64 limitBytes, int maxDays)
    {
        if (!m_open)
            return;
        // Files already there when the folders were counted are in the count, and so are
        // those the count found while they were being written.
        const auto counted = [this](const QString &path) {
            const QFileInfo info(path);
            if (!info.exists())
                return false;
            return info.lastModified() < m_countedAt ||
                   m_countedRecently.contains(info.absoluteFilePath());
        };
        m_owner.m_budget.added(counted(file) ? 0 : imageBytes,
                               counted(thumbnail) ? 0 : thumbnailBytes);
        const Storage::DiskBudget::Removed removed =
            m_owner.m_budget.enforce(limitBytes, maxDays, QDateTime::currentSecsSinceEpoch(),
                                     QSqlDatabase::database(m_connection));
        if (removed.images > 0 || removed.thumbnails > 0)
            Q_EMIT m_owner.trimmed(removed.images, removed.thumbnails);
    }

    void close()
    {
        if (QSqlDatabase::contains(m_connection)) {
            QSqlDatabase::database(m_connection, false).close();
            QSqlDatabase::removeDatabase(m_connection);
        }
        m_open = false;
    }

private:
    Housekeeper &m_owner;
    const QString m_connection;
    bool m_open = false;
    QDateTime m_countedAt;
    QSet<QString> m_countedRecently;
};

Housekeeper::Housekeeper(const QString &databasePath, const QString &screenshotDir,
                         const QString &thumbnailDir, Storage::DiskBudget &budget,
                         const RunStart &run, QObject *parent)
    : QObject(parent), m_databasePath(databasePath), m_screenshotDir(screenshotDir),
      m_thumbnailDir(thumbnailDir), m_budget(budget), m_run(run)
{
    qRegisterMetaType<Capture::Sweep>();
}

Housekeeper::~Housekeeper()
{
    finish();
}

void Housekeeper::start()
{
    if (m_thread)
        return;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("housekeeping"));
    m_worker = new Worker(*this);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
    // The preferences are read here, where they are written.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, limit = Storage::DiskBudget::limitBytes(),
         days = Storage::DiskBudget::maxDays()] { worker->start(limit, days); },
        Qt::QueuedConnection);
}

void Housekeeper::added(const QString &file, const QString &thumbnail, qint64 imageBytes,
                        qint64 thumbnailBytes)
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, file, thumbnail, imageBytes, thumbnailBytes,
         limit = Storage::DiskBudget::limitBytes(), days = Storage::DiskBudget::maxDays()] {
            worker->added(file, thumbnail, imageBytes, thumbnailBytes, limit, days);
        },
        Qt::QueuedConnection);
}

void Housekeeper::finish()
{
    if (!m_thread || m_thread->isFinished())
        return;
    m_budget.stop();
    // After the work queued before it, which the stop cuts short; the connection closes on
    // its own thread before the thread ends.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

} // namespace Capture
