#include "storage/savefile.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace Storage {

namespace {

// Qt's text for a failure it kept no reason for.
bool withoutReason(const QFileDevice &file)
{
    return file.errorString() == QCoreApplication::translate("QIODevice", "Unknown error");
}

} // namespace

QString saveFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    // Unbuffered: every write reaches the system at once, and so does its failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (permissions && !file.setPermissions(permissions)) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // A write the disk had room for only in part comes back short, with no error and no
    // reason, and commit() would then keep the part. Writing the rest meets the reason.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString error = written < 0 && !withoutReason(file)
                                      ? file.errorString()
                                      : QString::fromLocal8Bit(std::strerror(errno));
            file.cancelWriting();
            return error;
        }
        done += written;
    }
    errno = 0;
    if (!file.commit()) {
        // A failure to close the file loses its reason in Qt; the system still has it.
        const int error = errno;
        return withoutReason(file) && error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                                 : file.errorString();
    }
    return {};
}

} // namespace Storage
