#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace Storage {

// One row of the screenshots table.
struct Screenshot
{
    qint64 sid = 0;
    QString windowName;        // the front window's title as it was
    QString filename;          // full-size JPEG; empty once removed for the disk budget
    QString thumbnailFilename; // likewise
    qint64 dateCreated = 0;    // seconds since the epoch
    QString windowId = QStringLiteral("0"); // the window handle as a signed 32-bit decimal
    qint64 dateModified = 0;                // seconds since the epoch
    qint64 size = 0;                        // bytes of both files when the row was written
};

// Every statement on the screenshots table, on the default connection. Rows are read by
// column name, so a file whose table has its columns in another order reads the same.
// Errors go to the log; where a caller shows them, error (when given) gets the reason.
namespace ScreenshotStore {

// Adds shot (its sid is ignored); the new row's sid, or -1 when it could not be added.
qint64 insert(const Screenshot &shot, QString *error = nullptr,
              QSqlDatabase db = QSqlDatabase::database());

// Removes the row; true also when there was none.
bool remove(qint64 sid, QString *error = nullptr);

// The row of sid; none when there is no such row or it cannot be read.
std::optional<Screenshot> find(qint64 sid);

// The row added last (the highest sid) into *row, none for an empty table. False when the
// table cannot be read.
bool lastAdded(std::optional<Screenshot> *row, QString *error = nullptr);
// The same among the rows created before beforeSecs.
bool lastAddedBefore(qint64 beforeSecs, std::optional<Screenshot> *row,
                     QSqlDatabase db = QSqlDatabase::database());

// Newest first: limit rows from offset on, of the whole table or of the rows created
// strictly between begin and end. False, and rows untouched, when the query fails.
bool newestFirst(qint64 offset, int limit, QList<Screenshot> *rows, QString *error = nullptr);
bool newestFirstBetween(qint64 begin, qint64 end, qint64 offset, int limit, QList<Screenshot> *rows,
                        QString *error = nullptr);

// Oldest first, the rows created from `from` up to, not including, to; none when the query
// fails.
std::optional<QList<Screenshot>> createdFrom(qint64 from, qint64 to, QString *error = nullptr,
                                             QSqlDatabase db = QSqlDatabase::database());
// The last row created before `before`, and the first created at or after `from`; none when
// there is none or the query fails.
std::optional<Screenshot> lastBefore(qint64 before);
std::optional<Screenshot> firstFrom(qint64 from);

// How many rows there are. Kept between writes on the connection, so that asking at every
// change of selection costs nothing; 0 when the table cannot be read.
int count();
// How many rows were created strictly between begin and end; -1 when it cannot be read.
qint64 countBetween(qint64 begin, qint64 end);

// The local days (the process's time zone) of the rows created from begin up to, not
// including, end. False when the query fails.
bool daysCreated(qint64 begin, qint64 end, QList<QDate> *days);

// How many rows other than sid point at path, as their image or their thumbnail; -1 when
// it cannot be known.
qint64 othersWithFile(qint64 sid, const QString &path);

// The file names, without their folders, of the image and the thumbnail of every row
// whose image or thumbnail path ends with one of names (matched as LIKE does, so ASCII case
// is ignored). Any number of names. False when a lookup failed: found then holds only part
// of the answer.
bool fileNamesOfRowsEndingWith(const QStringList &names, QSet<QString> *found,
                               QSqlDatabase db = QSqlDatabase::database());

enum class File
{
    Image,
    Thumbnail,
};

// The oldest row created from `from` up to, not including, before that still has that
// file (the earlier sid of two at the same second); none when there is none or the query
// fails.
std::optional<Screenshot> oldestWithFile(File file, qint64 from, qint64 before,
                                         QSqlDatabase db = QSqlDatabase::database());

// Every row whose image or thumbnail (as file says) is path loses it: the name is emptied.
bool clearFile(File file, const QString &path, QString *error = nullptr,
               QSqlDatabase db = QSqlDatabase::database());

// When the first row was created; none for an empty table or when it cannot be read.
std::optional<qint64> firstCreated();

// The bytes of the rows created from `from` to until, both included, a pair of files
// that several rows share counted once; 0 when it cannot be read.
qint64 bytesCreatedBetween(qint64 from, qint64 until);

} // namespace ScreenshotStore

} // namespace Storage
