#pragma once

#include <QString>

namespace Storage {

// The per-user data directory: the platform's data location + "BriskoTolvy", ending
// with the native directory separator.
QString dataDirPath();

// dir + name + separator, for the "screenshots" and "thumbnails" folders.
QString subDirPath(const QString &dataDir, const QString &name);

// Creates path readable by the user only; withParents also makes missing parents
// (with their usual permissions). True when the directory exists afterwards.
bool createPrivateDir(const QString &path, bool withParents);

// Closes the data folder and its folders to other users, as earlier versions left them
// open; with files, also every file in them, which takes a while in a large collection.
// Links are left as they are: what they point at may not be ours. False when something
// could not be closed.
bool closeToOthers(const QString &dataDir, bool files);

// File names of one capture at epoch millisecond ms.
QString screenshotFileName(qint64 ms);
QString thumbnailFileName(qint64 ms);

} // namespace Storage
