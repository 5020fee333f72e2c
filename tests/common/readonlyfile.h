#pragma once

#include "mounts.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

// Makes path read-only for this process. Root writes to any file its mode forbids, so
// for root the file is also made immutable, or, where the file system cannot do that,
// bound read-only onto itself in the test's own mount namespace. False when neither works.
inline bool makeReadOnly(const QString &path)
{
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser))
        return false;
    if (geteuid() != 0)
        return true;
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0)
        return true;
    return Mounts::allowed() &&
           Mounts::run(QStringLiteral("mount"), {QStringLiteral("--bind"), path, path}) == 0 &&
           Mounts::run(QStringLiteral("mount"),
                       {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), path}) == 0;
}

// Undoes makeReadOnly, so the file can be removed.
inline void makeWritable(const QString &path)
{
    if (!QFile::exists(path))
        return;
    if (geteuid() == 0) {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        if (Mounts::allowed())
            Mounts::unmount(path);
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}
