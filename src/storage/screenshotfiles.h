#pragma once

#include "storage/screenshotstore.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace Storage {

// The statements on the screenshots table that keeping the folders takes (the disk budget,
// the start-up sweep), each on the connection it is given: they run on a worker's own
// connection, away from the window's thread. They read and write the rows exactly as the
// ScreenshotStore functions of the same names do on the default connection.
namespace ScreenshotFiles {

// The row added last (the highest sid) among those created before beforeSecs; none for
// no such row. False when the table cannot be read.
bool lastAddedBefore(QSqlDatabase db, qint64 beforeSecs, std::optional<Screenshot> *row);
bool fileNamesOfRowsEndingWith(QSqlDatabase db, const QStringList &names, QSet<QString> *found);
qint64 insert(QSqlDatabase db, const Screenshot &shot);
std::optional<Screenshot> oldestWithFile(QSqlDatabase db, ScreenshotStore::File file, qint64 from,
                                         qint64 before);
bool clearFile(QSqlDatabase db, ScreenshotStore::File file, const QString &path);

} // namespace ScreenshotFiles

} // namespace Storage
