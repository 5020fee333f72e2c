#include "storage/datadirs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Storage {

namespace {
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
}

QString dataDirPath()
{
    const QString base = QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return base + QDir::separator() + QStringLiteral("BriskoTolvy") + QDir::separator();
}

QString subDirPath(const QString &dataDir, const QString &name)
{
    return dataDir + name + QDir::separator();
}

bool createPrivateDir(const QString &path, bool withParents)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    const QString clean = QDir::cleanPath(dir.absolutePath());
    if (withParents) {
        const QString parent = QFileInfo(clean).path();
        if (!QDir().mkpath(parent))
            return false;
    }
    // Made with its permissions in one step: screenshots are never readable by others,
    // not even for a moment.
    QDir().mkdir(clean, ownerOnly);
    return QDir(clean).exists();
}

QString screenshotFileName(qint64 ms)
{
    return QString::number(ms) + QStringLiteral("-screenshot.jpg");
}

QString thumbnailFileName(qint64 ms)
{
    return QString::number(ms) + QStringLiteral("-t-screenshot.jpg");
}

} // namespace Storage
