#include "storage/screenshotfiles.h"

#include "storage/sqlerror.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace Storage::ScreenshotFiles {

namespace {

// Named, never *: another tool's columns after ours are not read.
QString select(const char *rest)
{
    return QStringLiteral("SELECT sid, window_id, window_name, filename, thumbnail_filename, "
                          "date_created, date_modified, size FROM screenshots ") +
           QLatin1String(rest);
}

Screenshot read(const QSqlQuery &query)
{
    Screenshot shot;
    shot.sid = query.value(0).toLongLong();
    shot.windowId = query.value(1).toString();
    shot.windowName = query.value(2).toString();
    shot.filename = query.value(3).toString();
    shot.thumbnailFilename = query.value(4).toString();
    shot.dateCreated = query.value(5).toLongLong();
    shot.dateModified = query.value(6).toLongLong();
    shot.size = query.value(7).toLongLong();
    return shot;
}

} // namespace

bool lastAddedBefore(QSqlDatabase db, qint64 beforeSecs, std::optional<Screenshot> *row)
{
    QSqlQuery query(db);
    query.prepare(select("WHERE date_created < :before ORDER BY sid DESC LIMIT 1"));
    query.bindValue(QStringLiteral(":before"), beforeSecs);
    if (!execQuery(query))
        return false;
    *row = query.next() ? std::optional<Screenshot>(read(query)) : std::nullopt;
    return true;
}

bool fileNamesOfRowsEndingWith(QSqlDatabase db, const QStringList &names, QSet<QString> *found)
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
        if (!execQuery(query)) {
            complete = false;
            continue;
        }
        while (query.next()) {
            const Screenshot row = read(query);
            found->insert(QFileInfo(row.filename).fileName());
            found->insert(QFileInfo(row.thumbnailFilename).fileName());
        }
    }
    return complete;
}

qint64 insert(QSqlDatabase db, const Screenshot &shot)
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
    if (!execQuery(query))
        return -1;
    return query.lastInsertId().toLongLong();
}

std::optional<Screenshot> oldestWithFile(QSqlDatabase db, ScreenshotStore::File file, qint64 from,
                                         qint64 before)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Column names cannot be bound; the two statements are spelt out.
    query.prepare(file == ScreenshotStore::File::Image
                      ? select("WHERE date_created >= :from AND date_created < :before AND "
                               "filename <> '' ORDER BY date_created, sid LIMIT 1")
                      : select("WHERE date_created >= :from AND date_created < :before AND "
                               "thumbnail_filename <> '' ORDER BY date_created, sid LIMIT 1"));
    query.bindValue(QStringLiteral(":from"), from);
    query.bindValue(QStringLiteral(":before"), before);
    if (!execQuery(query) || !query.next())
        return std::nullopt;
    return read(query);
}

bool clearFile(QSqlDatabase db, ScreenshotStore::File file, const QString &path)
{
    QSqlQuery query(db);
    query.prepare(
        file == ScreenshotStore::File::Image
            ? QStringLiteral("UPDATE screenshots SET filename = '' WHERE filename = :path")
            : QStringLiteral("UPDATE screenshots SET thumbnail_filename = '' WHERE "
                             "thumbnail_filename = :path"));
    query.bindValue(QStringLiteral(":path"), path);
    return execQuery(query);
}

} // namespace Storage::ScreenshotFiles
