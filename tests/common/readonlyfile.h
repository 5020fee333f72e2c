#pragma once

#include <QFile>
#include <QProcess>

#include <unistd.h>

// Makes path read-only for this process. Root writes to any file its mode forbids, so
// for root the file is also made immutable; false when that is not possible here.
inline bool makeReadOnly(const QString &path)
{
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser))
        return false;
    if (geteuid() != 0)
        return true;
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
}

// Undoes makeReadOnly, so the file can be removed.
inline void makeWritable(const QString &path)
{
    if (!QFile::exists(path))
        return;
    if (geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}
