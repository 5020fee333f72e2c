#include "storage/datadirs.h"

#include "core/logging.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

namespace Storage {

namespace {
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

bool closeEntry(const QFileInfo &entry)
{
    if (entry.isSymLink() || !(entry.permissions() & others))
        return true;
    const QString path = entry.absoluteFilePath();
    if (QFile::setPermissions(path, entry.isDir() ? ownerOnly : entry.permissions() & ~others))
        return true;
    qCWarning(lcStorage) << "Cannot close to other users:" << path;
    return false;
}
} // namespace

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

bool closeToOthers(const QString &dataDir, bool files)
{
    const QFileInfo top(dataDir);
    if (!top.isDir())
        return true;
    bool closed = closeEntry(top);
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (!files) {
        for (const QFileInfo &entry : QDir(dataDir).entryInfoList(all)) {
            if (entry.isDir())
                closed = closeEntry(entry) && closed;
        }
        return closed;
    }
    QDirIterator it(dataDir, all, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        closed = closeEntry(it.fileInfo()) && closed;
    }
    return closed;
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
