#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace Storage {

// Writes bytes to path through a temporary file that is renamed into place: a full disk
// or a crash never leaves a part of it under the real name. With permissions, the file
// gets those; else the usual ones for a new file, or the old file's. Empty when done,
// else why not, in the system's words ("No space left on device").
QString saveFile(const QString &path, const QByteArray &bytes,
                 QFileDevice::Permissions permissions = {});

} // namespace Storage
