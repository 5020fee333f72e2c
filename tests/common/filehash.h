#pragma once

#include <QCryptographicHash>
#include <QFile>

// The file's bytes as a SHA-256; empty when it cannot be read. Equal hashes: a file left
// exactly as it was.
inline QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}
