#include "app/singleinstance.h"

#include "core/logging.h"
#include "storage/datadirs.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {
// A later start sends a handful of lines; a peer that sends more is not one of ours.
constexpr int maxRequestsPerConnection = 8;
} // namespace

SingleInstance::SingleInstance(const QString &dataDir, QObject *parent)
    : QObject(parent), m_dataDir(dataDir)
{
    // One name per data directory, short enough for a Unix socket path.
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(dataDir).toUtf8(), QCryptographicHash::Sha256);
    m_serverName = QStringLiteral("BriskoTolvy-") + QString::fromLatin1(hash.toHex().left(16));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire(const InstanceRequests &requests)
{
    if (!Storage::createPrivateDir(m_dataDir, true)) {
        // Without a place for the lock there is no guard either; the start goes on and the
        // database open reports the real trouble to the user.
        qCWarning(lcApp) << "Cannot create" << m_dataDir << "- running without instance guard";
        return true;
    }
    m_lock = std::make_unique<QLockFile>(QDir(m_dataDir).filePath(QStringLiteral("tolvy.lock")));
    // Never stale by age: a long-running instance keeps its lock. A dead owner is still
    // detected by its process id.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        qCWarning(lcApp) << "Cannot take the instance lock in" << m_dataDir
                         << "- running without instance guard";
        return true;
    }
    if (ownerless() && m_lock->removeStaleLockFile() && m_lock->tryLock(0)) {
        qCWarning(lcApp) << "Took over an instance lock that names no owner";
        listen();
        return true;
    }
    if (!askRunningInstance(requests))
        qCWarning(lcApp) << "Another instance is running but did not answer";
    return false;
}

// A crash between the lock's creation and the writing of its owner leaves a lock that no
// process holds and that never goes stale by itself: the program would not start again.
// An instance that is starting writes its owner at once, so a moment's wait tells them
// apart.
bool SingleInstance::ownerless() const
{
    qint64 pid = 0;
    QString host, application;
    if (m_lock->getLockInfo(&pid, &host, &application))
        return false;
    QThread::msleep(300);
    return !m_lock->getLockInfo(&pid, &host, &application);
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crash would block the name; we hold the lock, so it is ours.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        qCWarning(lcApp) << "Cannot listen for other starts:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto readRequests = [this, socket, count = 0]() mutable {
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine(InstanceRequest::MaxLineLength + 2);
                    const auto request = line.endsWith('\n')
                                             ? InstanceRequest::decode(line.chopped(1))
                                             : std::nullopt;
                    if (!request || ++count > maxRequestsPerConnection) {
                        qCWarning(lcApp) << "Dropping a malformed request from another start";
                        socket->abort();
                        return;
                    }
                    Q_EMIT requested(*request);
                }
                // No line end within the longest request: not a request at all.
                if (socket->bytesAvailable() > InstanceRequest::MaxLineLength + 1) {
                    qCWarning(lcApp) << "Dropping an overlong request from another start";
                    socket->abort();
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, readRequests);
            readRequests();
        }
    });
}

bool SingleInstance::askRunningInstance(const InstanceRequests &requests)
{
    // The running instance may still be starting up; give it a few seconds to listen.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(500)) {
            for (const InstanceRequest &request : requests)
                socket.write(request.encode());
            const bool sent = socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}
