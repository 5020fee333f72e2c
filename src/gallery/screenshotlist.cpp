#include "gallery/screenshotlist.h"

#include "gallery/galleryitem.h"
#include "storage/sqlerror.h"

#include <QListWidget>
#include <QPixmapCache>
#include <QSqlQuery>
#include <QVariant>

namespace Gallery {

bool ScreenshotList::load(int page, qint64 begin, qint64 end)
{
    const qint64 offset = qint64(page) * PageSize;
    QSqlQuery query;
    query.setForwardOnly(true);
    if (begin > 0 && end > 0) {
        query.prepare(QStringLiteral(
            "SELECT * FROM screenshots WHERE date_created > :date_begin AND date_created < "
            ":date_end ORDER BY date_created DESC LIMIT 1000 OFFSET :offset"));
        query.bindValue(QStringLiteral(":date_begin"), begin);
        query.bindValue(QStringLiteral(":date_end"), end);
    } else {
        query.prepare(QStringLiteral(
            "SELECT * FROM screenshots ORDER BY date_created DESC LIMIT 1000 OFFSET :offset"));
    }
    query.bindValue(QStringLiteral(":offset"), offset);
    if (!Storage::execQuery(query))
        return false;

    QPixmapCache::clear();
    m_list->clear();
    // SELECT * by position: 1 window_name, 2 thumbnail_filename, 3 sid, 4 filename,
    // 5 date_created.
    while (query.next()) {
        Screenshot shot;
        shot.windowName = query.value(1).toString();
        shot.thumbnailFilename = query.value(2).toString();
        shot.sid = query.value(3).toInt();
        shot.filename = query.value(4).toString();
        shot.dateCreated = query.value(5).toLongLong();
        m_list->addItem(makeItem(shot, false));
    }
    m_list->setCurrentRow(0);
    m_list->viewport()->update();
    return true;
}

bool ScreenshotList::addOnTop(int sid)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT sid,window_name,filename,thumbnail_filename,date_created "
                                 "FROM screenshots WHERE sid = :sid LIMIT 1"));
    query.bindValue(QStringLiteral(":sid"), sid);
    if (!Storage::execQuery(query) || !query.next())
        return false;
    Screenshot shot;
    shot.sid = query.value(0).toInt();
    shot.windowName = query.value(1).toString();
    shot.filename = query.value(2).toString();
    shot.thumbnailFilename = query.value(3).toString();
    shot.dateCreated = query.value(4).toLongLong();
    m_list->insertItem(0, makeItem(shot, true));
    return true;
}

} // namespace Gallery
