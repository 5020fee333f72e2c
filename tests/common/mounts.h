#pragma once

#include <QFile>
#include <QProcess>

// Small file systems for the tests that need a full or a read-only disk. They mount only
// in a mount namespace of their own (tests/common/privatemounts), where nobody else sees
// the mounts and they go away with the test.
namespace Mounts {

inline bool allowed()
{
    return qEnvironmentVariableIsSet("TOLVY_PRIVATE_MOUNTS");
}

inline constexpr char NotAllowed[] =
    "no private mount namespace: run through tests/common/privatemounts, as root or where "
    "unshare can make a user namespace";

inline int run(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.waitForFinished();
    if (output)
        *output = QString::fromUtf8(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Mounts a tmpfs on dir with the mount options given; empty when done, else why not.
inline QString tmpfs(const QString &dir, const QString &options)
{
    if (!allowed())
        return QLatin1String(NotAllowed);
    QString output;
    if (run(QStringLiteral("mount"),
            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
             QStringLiteral("tmpfs"), dir},
            &output) != 0) {
        return QStringLiteral("cannot mount a tmpfs: ") + output;
    }
    return {};
}

inline void unmount(const QString &dir)
{
    run(QStringLiteral("umount"), {dir});
}

// Fills the file system that holds dir to the last byte; the path of the filler file.
inline QString fill(const QString &dir)
{
    const QString path = dir + QStringLiteral("/filler");
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return path;
    for (const qint64 block : {qint64(1) << 16, qint64(4096), qint64(1)}) {
        const QByteArray bytes(int(block), 'f');
        while (filler.write(bytes) == block) {
        }
    }
    return path;
}

} // namespace Mounts
