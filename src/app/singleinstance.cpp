#include "app/singleinstance.h"

#include "core/logging.h"
#include "storage/datadirs.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// A later start sends a handful of lines; a peer that sends more is not one of ours.
constexpr int maxRequestsPerConnection = 8;
// A later start writes its lines at once and goes; a peer that stays longer is let go.
constexpr int connectionLifetimeMs = 3000;
// Unless it waits for an outcome: a screenshot is grabbed, encoded and stored.
constexpr int replyWaitMs = 15000;
// Connections served at once; as many again wait in the server, and any more in the
// system's queue, which costs this process nothing.
constexpr int maxOpenConnections = 4;

#ifdef Q_OS_UNIX
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether path is a folder of this user, not a link to one, that nobody else may enter;
// otherwise why not. A folder of ours that others may enter is closed when tighten is set.
bool privateFolder(const QString &path, bool tighten, QString *why)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (lstat(native.constData(), &info) != 0) {
        *why = QStringLiteral("%1: %2").arg(path, systemError(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (info.st_uid != geteuid()) {
        *why = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    if ((info.st_mode & 077) == 0)
        return true;
    if (!tighten) {
        *why = QStringLiteral("%1 is open to other users").arg(path);
        return false;
    }
    if (chmod(native.constData(), 0700) != 0) {
        *why = QStringLiteral("Cannot close %1 to other users: %2").arg(path, systemError(errno));
        return false;
    }
    return true;
}

// The runtime folder is the user's alone by its definition, but a wrong one may be set.
// The fallback lives in the shared temporary folder, where anyone could have made it
// first: it is used only when it is ours.
QString socketFolder(QString *why)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        QString unfit;
        if (privateFolder(runtime, false, &unfit))
            return runtime;
        qCWarning(lcApp) << "Not using the runtime folder:" << unfit;
    }
    const QString own =
        QDir::tempPath() + QStringLiteral("/BriskoTolvy-") + QString::number(geteuid());
    if (mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("Cannot create %1: %2").arg(own, systemError(errno));
        return {};
    }
    return privateFolder(own, true, why) ? own : QString();
}

// False, with why, when something of another user is at path.
bool noneOfOthers(const QString &path, QString *why)
{
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid != geteuid()) {
        *why = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    return true;
}

// Earlier versions listened in the temporary folder itself, and a kill left the socket
// there. Only a socket of ours goes.
void removeOwnSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (lstat(native.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == geteuid())
        unlink(native.constData());
}
#endif
} // namespace

SingleInstance::SingleInstance(const QString &dataDir, QObject *parent)
    : QObject(parent), m_dataDir(dataDir)
{
    // One name per data directory, short enough for a Unix socket path.
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(dataDir).toUtf8(), QCryptographicHash::Sha256);
    m_socketName = QStringLiteral("BriskoTolvy-") + QString::fromLatin1(hash.toHex().left(16));
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::acquire(const InstanceRequests &requests)
{
    if (!Storage::createPrivateDir(m_dataDir, true)) {
        // Without a place for the lock there is no guard either; the start goes on and the
        // database open reports the real trouble to the user.
        qCWarning(lcApp) << "Cannot create" << m_dataDir << "- running without instance guard";
        return Running;
    }
    m_lock = std::make_unique<QLockFile>(QDir(m_dataDir).filePath(QStringLiteral("tolvy.lock")));
    // Never stale by age: a long-running instance keeps its lock. A dead owner is still
    // detected by its process id.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return Running;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        qCWarning(lcApp) << "Cannot take the instance lock in" << m_dataDir
                         << "- running without instance guard";
        return Running;
    }
    if (ownerless() && m_lock->removeStaleLockFile() && m_lock->tryLock(0)) {
        qCWarning(lcApp) << "Took over an instance lock that names no owner";
        listen();
        return Running;
    }
    return askRunningInstance(requests) ? HandedOver : Unreachable;
}

bool SingleInstance::findSocket()
{
#ifdef Q_OS_UNIX
    const QString folder = socketFolder(&m_problem);
    if (folder.isEmpty())
        return false;
    m_serverName = folder + QLatin1Char('/') + m_socketName;
#else
    m_serverName = m_socketName; // a named pipe, closed to others by UserAccessOption
#endif
    return true;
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
    const auto cannot = [this] {
        qCWarning(lcApp).noquote() << "Cannot listen for other starts:" << m_problem
                                   << "- a later start will not reach this one";
    };
    if (!findSocket())
        return cannot();
#ifdef Q_OS_UNIX
    if (!noneOfOthers(m_serverName, &m_problem))
        return cannot();
    removeOwnSocket(QDir::tempPath() + QLatin1Char('/') + m_socketName);
#endif
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(maxOpenConnections);
    // A socket file left by a crash would block the name; we hold the lock, so it is ours.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        m_problem = m_server->errorString();
        return cannot();
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveWaiting);
}

void SingleInstance::serveWaiting()
{
    while (m_open < maxOpenConnections) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            return;
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] {
            --m_open;
            serveWaiting();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto *lifetime = new QTimer(socket);
        lifetime->setSingleShot(true);
        connect(lifetime, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        lifetime->start(connectionLifetimeMs);
        auto readRequests = [this, socket, lifetime, count = 0]() mutable {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(InstanceRequest::MaxLineLength + 2);
                const auto request =
                    line.endsWith('\n') ? InstanceRequest::decode(line.chopped(1)) : std::nullopt;
                if (!request || ++count > maxRequestsPerConnection) {
                    qCWarning(lcApp) << "Dropping a malformed request from another start";
                    socket->abort();
                    return;
                }
                InstanceReplier reply;
                if (request->wantsReply()) {
                    lifetime->start(replyWaitMs);
                    reply = [socket = QPointer<QLocalSocket>(socket)](const InstanceReply &answer) {
                        if (socket && socket->state() == QLocalSocket::ConnectedState) {
                            socket->write(answer.encode());
                            socket->flush();
                        }
                    };
                }
                Q_EMIT requested(*request, reply);
            }
            // No line end within the longest request: not a request at all.
            if (socket->bytesAvailable() > InstanceRequest::MaxLineLength + 1) {
                qCWarning(lcApp) << "Dropping an overlong request from another start";
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequests);
        readRequests();
        // A peer that wrote and went while it waited has no disconnection left to tell.
        if (socket->state() == QLocalSocket::UnconnectedState)
            socket->deleteLater();
    }
}

bool SingleInstance::askRunningInstance(const InstanceRequests &requests)
{
    if (!findSocket())
        return false;
    // The running instance may still be starting up; give it a few seconds to listen.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
#ifdef Q_OS_UNIX
        if (!noneOfOthers(m_serverName, &m_problem))
            return false;
#endif
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(500)) {
            bool wantsReply = false;
            for (const InstanceRequest &request : requests) {
                socket.write(request.encode());
                wantsReply = wantsReply || request.wantsReply();
            }
            // A start at login (--hidden) asks for nothing: it only must not start again.
            const bool sent = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(2000);
            if (sent && wantsReply) {
                // A little longer than the running instance waits for the outcome itself.
                QDeadlineTimer answered(replyWaitMs + 2000);
                while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
                       !answered.hasExpired() &&
                       socket.bytesAvailable() <= InstanceReply::MaxLineLength)
                    socket.waitForReadyRead(int(qMin<qint64>(answered.remainingTime(), 500)));
                if (socket.canReadLine()) {
                    const QByteArray line = socket.readLine(InstanceReply::MaxLineLength + 2);
                    if (line.endsWith('\n'))
                        m_reply = InstanceReply::decode(line.chopped(1));
                }
            }
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            if (!sent)
                m_problem = socket.errorString();
            return sent;
        }
        QThread::msleep(100);
    }
    m_problem = QStringLiteral("nothing answers on %1").arg(m_serverName);
    return false;
}
