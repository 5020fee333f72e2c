#pragma once

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <unistd.h>

// Other local users, for the tests that run as root: what another account on the machine
// can do to the user's program.

// Root acting as another local user, for as long as it lives: the user whose instance runs.
// The saved user id stays root, so the test gets its rights back.
class ActingAs
{
public:
    explicit ActingAs(uid_t uid) : m_acting(seteuid(uid) == 0) {}
    ~ActingAs()
    {
        if (m_acting && seteuid(0) != 0)
            qFatal("cannot be root again");
    }
    bool acting() const { return m_acting; }

private:
    bool m_acting;
};

// A process of another user (nobody) that listens, open to everyone, where it expects the
// user's instance to be: what it hears is what a later start gave away. With folder, it
// makes that folder first, open to everyone, as it could in a shared temporary folder.
class Squatter
{
public:
    static constexpr uid_t Uid = 65534;

    bool start(const QString &socket, const QString &folder, const QString &workDir)
    {
        static const char script[] = R"(
import os, socket, sys
path, folder = sys.argv[1], sys.argv[2]
if folder:
    os.mkdir(folder)
    os.chmod(folder, 0o777)
s = socket.socket(socket.AF_UNIX)
s.bind(path)
os.chmod(path, 0o777)
s.listen(16)
print("ready", flush=True)
while True:
    c, _ = s.accept()
    while True:
        data = c.recv(4096)
        if not data:
            break
        sys.stdout.write(data.decode("latin-1"))
        sys.stdout.flush()
    c.close()
)";
        m_process.setWorkingDirectory(workDir);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("setpriv"),
                        {"--reuid=" + QString::number(Uid), "--regid=" + QString::number(Uid),
                         "--clear-groups", "/usr/bin/python3", "-c", script, socket, folder});
        QDeadlineTimer deadline(10000);
        m_process.waitForStarted();
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running &&
               m_process.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        const QByteArray line = m_process.readLine();
        if (line == "ready\n")
            return true;
        qWarning() << "the other user's process" << m_process.state() << line;
        return false;
    }
    ~Squatter() { heard(); }

    // All it heard; it is stopped.
    QByteArray heard()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.readAllStandardOutput();
        QTest::qWait(500); // a write that went its way has arrived
        m_process.kill();
        m_process.waitForFinished();
        return m_process.readAllStandardOutput();
    }

private:
    QProcess m_process;
};

// Sets an environment variable (unsets it for a null value) until it goes.
class EnvironmentChange
{
public:
    EnvironmentChange(const char *name, const QString &value)
        : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~EnvironmentChange()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_wasSet;
};

// The socket's name that any local user can work out from the data folder.
inline QString guessableName(const QString &dataDir)
{
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(dataDir).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("BriskoTolvy-") + QString::fromLatin1(hash.toHex().left(16));
}
