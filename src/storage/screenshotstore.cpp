#include "storage/screenshotstore.h"

#include "storage/database.h"
#include "storage/sqlerror.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <utility>

namespace Storage::ScreenshotStore {

namespace {

// Named, never *: another tool's columns after ours are not read.
constexpr char columns[] = "sid, window_id, window_name, filename, thumbnail_filename, "
                           "date_created, date_modified, size";

QString select(const char *rest)
{
    return QStringLiteral("SELECT %1 FROM screenshots %2")
        .arg(QLatin1String(columns), QLatin1String(rest));
}

// Where each column is in a query's result, looked up once per query, not once per value.
struct Places
{
    explicit Places(const QSqlRecord &record)
        : sid(record.indexOf(QStringLiteral("sid"))),
          windowId(record.indexOf(QStringLiteral("window_id"))),
          windowName(record.indexOf(QStringLiteral("window_name"))),
          filename(record.indexOf(QStringLiteral("filename"))),
          thumbnailFilename(record.indexOf(QStringLiteral("thumbnail_filename"))),
          dateCreated(record.indexOf(QStringLiteral("date_created"))),
          dateModified(record.indexOf(QStringLiteral("date_modified"))),
          size(record.indexOf(QStringLiteral("size")))
    {
    }
    int sid, windowId, windowName, filename, thumbnailFilename, dateCreated, dateModified, size;
};

Screenshot read(const QSqlQuery &query, const Places &at)
{
    Screenshot shot;
    shot.sid = query.value(at.sid).toLongLong();
    shot.windowId = query.value(at.windowId).toString();
    shot.windowName = query.value(at.windowName).toString();
    shot.filename = query.value(at.filename).toString();
    shot.thumbnailFilename = query.value(at.thumbnailFilename).toString();
    shot.dateCreated = query.value(at.dateCreated).toLongLong();
    shot.dateModified = query.value(at.dateModified).toLongLong();
    shot.size = query.value(at.size).toLongLong();
    return shot;
}

// Runs query and reads every row it gives into *rows, replacing what was there.
bool readAll(QSqlQuery &query, QList<Screenshot> *rows, QString *error)
{
    if (!execQuery(query, error))
        return false;
    const Places at(query.record());
    QList<Screenshot> found;
    while (query.next())
        found << read(query, at);
    *rows = std::move(found);
    return true;
}

std::optional<Screenshot> readOne(QSqlQuery &query, QString *error, bool *ok)
{
    *ok = execQuery(query, error);
    if (!*ok || !query.next())
        return std::nullopt;
    return read(query, Places(query.record()));
}

} // namespace

qint64 insert(const Screenshot &shot, QString *error, QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO screenshots "
        "(window_id,window_name,filename,thumbnail_filename,date_created,date_modified,size) "
        "VALUES(:window_id,:window_name,:filename,:thumbnail_filename,:date_created,:date_"
        "modified,:size);"));
    query.bindValue(QStringLiteral(":window_id"), shot.windowId);
    query.bindValue(QStringLiteral(":window_name"), shot.windowName);
    query.bindValue(QStringLiteral(":filename"), shot.filename);
    query.bindValue(QStringLiteral(":thumbnail_filename"), shot.thumbnailFilename);
    query.bindValue(QStringLiteral(":date_created"), shot.dateCreated);
    query.bindValue(QStringLiteral(":date_modified"), shot.dateModified);
    query.bindValue(QStringLiteral(":size"), shot.size);
    if (!execQuery(query, error))
        return -1;
    return query.lastInsertId().toLongLong();
}

bool remove(qint64 sid, QString *error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM screenshots WHERE sid = :sid"));
    query.bindValue(QStringLiteral(":sid"), sid);
    return execQuery(query, error);
}

std::optional<Screenshot> find(qint64 sid)
{
    QSqlQuery query;
    query.prepare(select("WHERE sid = :sid LIMIT 1"));
    query.bindValue(QStringLiteral(":sid"), sid);
    bool ok = false;
    return readOne(query, nullptr, &ok);
}

bool lastAdded(std::optional<Screenshot> *row, QString *error)
{
    QSqlQuery query;
    query.prepare(select("ORDER BY sid DESC LIMIT 1"));
    bool ok = false;
    *row = readOne(query, error, &ok);
    return ok;
}

bool lastAddedBefore(qint64 beforeSecs, std::optional<Screenshot> *row, QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(select("WHERE date_created < :before ORDER BY sid DESC LIMIT 1"));
    query.bindValue(QStringLiteral(":before"), beforeSecs);
    bool ok = false;
    *row = readOne(query, nullptr, &ok);
    return ok;
}

bool newestFirst(qint64 offset, int limit, QList<Screenshot> *rows, QString *error)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(select("ORDER BY date_created DESC LIMIT :limit OFFSET :offset"));
    query.bindValue(QStringLiteral(":limit"), limit);
    query.bindValue(QStringLiteral(":offset"), offset);
    return readAll(query, rows, error);
}

bool newestFirstBetween(qint64 begin, qint64 end, qint64 offset, int limit, QList<Screenshot> *rows,
                        QString *error)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(select("WHERE date_created > :date_begin AND date_created < :date_end "
                         "ORDER BY date_created DESC LIMIT :limit OFFSET :offset"));
    query.bindValue(QStringLiteral(":date_begin"), begin);
    query.bindValue(QStringLiteral(":date_end"), end);
    query.bindValue(QStringLiteral(":limit"), limit);
    query.bindValue(QStringLiteral(":offset"), offset);
    return readAll(query, rows, error);
}

std::optional<QList<Screenshot>> createdFrom(qint64 from, qint64 to, QString *error,
                                             QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(
        select("WHERE date_created >= ? AND date_created < ? ORDER BY date_created, sid"));
    query.addBindValue(from);
    query.addBindValue(to);
    QList<Screenshot> rows;
    if (!readAll(query, &rows, error))
        return std::nullopt;
    return rows;
}

namespace {

std::optional<Screenshot> firstOf(const char *where, qint64 at)
{
    QSqlQuery query;
    query.prepare(select(where));
    query.addBindValue(at);
    bool ok = false;
    return readOne(query, nullptr, &ok);
}

} // namespace

std::optional<Screenshot> lastBefore(qint64 before)
{
    return firstOf("WHERE date_created < ? ORDER BY date_created DESC, sid DESC LIMIT 1", before);
}

std::optional<Screenshot> firstFrom(qint64 from)
{
    return firstOf("WHERE date_created >= ? ORDER BY date_created, sid LIMIT 1", from);
}

int count()
{
    // Counting visits every row, and the strip asks at every change of selection. The
    // answer changes only with a write: on this connection, which SQLite counts for free,
    // or on another (the housekeeping's thread), which changes the file's data version.
    static int knownGeneration = -1;
    static const void *knownHandle = nullptr;
    static std::pair<qint64, qint64> knownChanges{-1, -1};
    static int known = 0;
    const QVariant handle = QSqlDatabase::database().driver()->handle();
    const void *connection =
        handle.isValid() ? *static_cast<void *const *>(handle.constData()) : nullptr;
    QSqlQuery changes;
    changes.prepare(
        QStringLiteral("SELECT total_changes(), data_version FROM pragma_data_version"));
    const std::pair<qint64, qint64> written =
        execQuery(changes) && changes.next()
            ? std::pair{changes.value(0).toLongLong(), changes.value(1).toLongLong()}
            : std::pair<qint64, qint64>{-1, -1};
    if (written.first >= 0 && written == knownChanges && connection == knownHandle &&
        openGeneration() == knownGeneration) {
        return known;
    }

    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Count(*) FROM screenshots"));
    if (!execQuery(query) || !query.next())
        return 0;
    known = query.value(0).toInt();
    knownChanges = written;
    knownHandle = connection;
    knownGeneration = openGeneration();
    return known;
}

qint64 countBetween(qint64 begin, qint64 end)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Count(*) FROM screenshots WHERE date_created > "
                                 ":date_begin AND date_created < :date_end"));
    query.bindValue(QStringLiteral(":date_begin"), begin);
    query.bindValue(QStringLiteral(":date_end"), end);
    if (!execQuery(query) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

bool daysCreated(qint64 begin, qint64 end, QList<QDate> *days)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    // SQLite's local time is the process's own, as QDate's is.
    query.prepare(QStringLiteral("SELECT DISTINCT date(date_created, 'unixepoch', 'localtime') "
                                 "FROM screenshots WHERE date_created >= :date_begin AND "
                                 "date_created < :date_end"));
    query.bindValue(QStringLiteral(":date_begin"), begin);
    query.bindValue(QStringLiteral(":date_end"), end);
    if (!execQuery(query))
        return false;
    QList<QDate> found;
    while (query.next())
        found << QDate::fromString(query.value(0).toString(), Qt::ISODate);
    *days = std::move(found);
    return true;
}

qint64 othersWithFile(qint64 sid, const QString &path)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("SELECT Count(*) FROM screenshots WHERE sid <> :sid AND "
                       "(filename = :filename OR thumbnail_filename = :thumbnail_filename)"));
    query.bindValue(QStringLiteral(":sid"), sid);
    query.bindValue(QStringLiteral(":filename"), path);
    query.bindValue(QStringLiteral(":thumbnail_filename"), path);
    if (!execQuery(query) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

bool fileNamesOfRowsEndingWith(const QStringList &names, QSet<QString> *found, QSqlDatabase db)
{
    bool complete = true;
    constexpr int chunk = 100; // well below SQLite's limit of bound values
    for (qsizetype from = 0; from < names.size(); from += chunk) {
        const QStringList part = names.mid(from, chunk);
        QStringList tests;
        for (qsizetype i = 0; i < part.size(); ++i)
            tests << QStringLiteral("filename LIKE :f%1 OR thumbnail_filename LIKE :t%1").arg(i);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(select("WHERE ") + tests.join(QLatin1String(" OR ")));
        // Our names hold no LIKE wildcards.
        for (qsizetype i = 0; i < part.size(); ++i) {
            query.bindValue(QStringLiteral(":f%1").arg(i), QLatin1Char('%') + part[i]);
            query.bindValue(QStringLiteral(":t%1").arg(i), QLatin1Char('%') + part[i]);
        }
        QList<Screenshot> rows;
        if (!readAll(query, &rows, nullptr)) {
            complete = false;
            continue;
        }
        for (const Screenshot &row : std::as_const(rows)) {
            found->insert(QFileInfo(row.filename).fileName());
            found->insert(QFileInfo(row.thumbnailFilename).fileName());
        }
    }
    return complete;
}

std::optional<Screenshot> oldestWithFile(File file, qint64 from, qint64 before, QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Column names cannot be bound; the two statements are spelt out.
    query.prepare(file == File::Image
                      ? select("WHERE date_created >= :from AND date_created < :before AND "
                               "filename <> '' ORDER BY date_created, sid LIMIT 1")
                      : select("WHERE date_created >= :from AND date_created < :before AND "
                               "thumbnail_filename <> '' ORDER BY date_created, sid LIMIT 1"));
    query.bindValue(QStringLiteral(":from"), from);
    query.bindValue(QStringLiteral(":before"), before);
    bool ok = false;
    return readOne(query, nullptr, &ok);
}

bool clearFile(File file, const QString &path, QString *error, QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(
        file == File::Image
            ? QStringLiteral("UPDATE screenshots SET filename = '' WHERE filename = :path")
            : QStringLiteral("UPDATE screenshots SET thumbnail_filename = '' WHERE "
                             "thumbnail_filename = :path"));
    query.bindValue(QStringLiteral(":path"), path);
    return execQuery(query, error);
}

std::optional<qint64> firstCreated()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT MIN(date_created) FROM screenshots"));
    if (!execQuery(query) || !query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}

qint64 bytesCreatedBetween(qint64 from, qint64 until)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "SELECT SUM(size) FROM (SELECT MAX(size) AS size FROM screenshots WHERE date_created >= "
        ":since AND date_created <= :now GROUP BY filename, thumbnail_filename)"));
    query.bindValue(QStringLiteral(":since"), from);
    query.bindValue(QStringLiteral(":now"), until);
    if (!execQuery(query) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

} // namespace Storage::ScreenshotStore
