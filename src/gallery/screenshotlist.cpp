#include "gallery/screenshotlist.h"

#include "gallery/galleryitem.h"
#include "gallery/thumbnailicon.h"
#include "storage/sqlerror.h"

#include <QDateTime>
#include <QListWidget>
#include <QPixmapCache>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace Gallery {

namespace {

struct Columns
{
    int sid, windowName, filename, thumbnailFilename, dateCreated;
};

// Every SELECT * reader relies on the table's column order.
constexpr Columns selectStar{3, 1, 4, 2, 5};
constexpr Columns selectOne{0, 1, 2, 3, 4};

Screenshot readRow(const QSqlQuery &query, const Columns &c)
{
    Screenshot shot;
    shot.sid = query.value(c.sid).toInt();
    shot.windowName = query.value(c.windowName).toString();
    shot.filename = query.value(c.filename).toString();
    shot.thumbnailFilename = query.value(c.thumbnailFilename).toString();
    shot.dateCreated = query.value(c.dateCreated).toLongLong();
    return shot;
}

} // namespace

namespace {

QString rangeQuery()
{
    return QStringLiteral(
        "SELECT * FROM screenshots WHERE date_created > :date_begin AND date_created < "
        ":date_end ORDER BY date_created DESC LIMIT :limit OFFSET :offset");
}

void bindPage(QSqlQuery &query, qint64 offset)
{
    query.bindValue(QStringLiteral(":limit"), PageSize);
    query.bindValue(QStringLiteral(":offset"), offset);
}

void bindRange(QSqlQuery &query, qint64 begin, qint64 end)
{
    query.bindValue(QStringLiteral(":date_begin"), begin);
    query.bindValue(QStringLiteral(":date_end"), end);
}

} // namespace

ScreenshotList::ScreenshotList(QListWidget *list) : m_list(list)
{
    m_list->setItemDelegate(new StripDelegate(m_list));
}

bool ScreenshotList::load(int page, qint64 begin, qint64 end)
{
    const qint64 offset = qint64(page) * PageSize;
    const bool range = begin > 0 && end > 0;
    qint64 rangeTotal = -1;
    QSqlQuery query;
    query.setForwardOnly(true);
    if (range) {
        query.prepare(QStringLiteral("SELECT Count(*) FROM screenshots WHERE date_created > "
                                     ":date_begin AND date_created < :date_end"));
        bindRange(query, begin, end);
        if (!Storage::execQuery(query) || !query.next())
            return false;
        rangeTotal = query.value(0).toLongLong();
        query.prepare(rangeQuery());
        bindRange(query, begin, end);
    } else {
        query.prepare(QStringLiteral(
            "SELECT * FROM screenshots ORDER BY date_created DESC LIMIT :limit OFFSET :offset"));
    }
    bindPage(query, offset);
    // Known before the first item is selected: the selection shows the position.
    const qint64 before = std::exchange(m_rangeTotal, rangeTotal);
    if (fill(query, true))
        return true;
    m_rangeTotal = before;
    return false;
}

QList<QDate> daysWithScreenshots(const QDate &first, const QDate &last)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    // SQLite's local time is the process's own, as QDate's is.
    query.prepare(QStringLiteral("SELECT DISTINCT date(date_created, 'unixepoch', 'localtime') "
                                 "FROM screenshots WHERE date_created >= :date_begin AND "
                                 "date_created < :date_end"));
    query.bindValue(QStringLiteral(":date_begin"), first.startOfDay().toSecsSinceEpoch());
    query.bindValue(QStringLiteral(":date_end"), last.addDays(1).startOfDay().toSecsSinceEpoch());
    QList<QDate> days;
    if (!Storage::execQuery(query))
        return days;
    while (query.next())
        days << QDate::fromString(query.value(0).toString(), Qt::ISODate);
    return days;
}

QList<Screenshot> selectedScreenshots(const QListWidget *list)
{
    QList<Screenshot> shots;
    for (int row = 0; row < list->count(); ++row) {
        if (const QListWidgetItem *item = list->item(row); item->isSelected())
            shots << screenshotOf(item);
    }
    return shots;
}

std::optional<Screenshot> selectedScreenshot(const QListWidget *list)
{
    if (const QListWidgetItem *current = list->currentItem(); current && current->isSelected())
        return screenshotOf(current);
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const QListWidgetItem *first =
        *std::min_element(selected.cbegin(), selected.cend(),
                          [list](const QListWidgetItem *a, const QListWidgetItem *b) {
                              return list->row(a) < list->row(b);
                          });
    return screenshotOf(first);
}

void step(QListWidget *list, int delta)
{
    const int target = list->currentRow() + delta;
    if (list->currentItem() && target >= 0 && target < list->count())
        list->setCurrentRow(target);
}

void ScreenshotList::removed()
{
    if (m_rangeTotal > 0)
        --m_rangeTotal;
}

bool ScreenshotList::takeOut(const QSet<QString> &sids)
{
    if (sids.isEmpty() || m_list->count() == 0)
        return false;
    for (int row = m_list->count() - 1; row >= 0; --row) {
        if (sids.contains(m_list->item(row)->data(SidRole).toString()))
            delete m_list->takeItem(row);
    }
    return m_list->count() == 0;
}

bool ScreenshotList::loadRange(qint64 begin, qint64 end)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(rangeQuery());
    bindRange(query, begin, end);
    bindPage(query, 0);
    return fill(query, false);
}

bool ScreenshotList::fill(QSqlQuery &query, bool selectFirst)
{
    if (!Storage::execQuery(query))
        return false;

    QPixmapCache::clear();
    clearThumbnailCache();
    m_list->clear();
    while (query.next())
        m_list->addItem(makeItem(readRow(query, selectStar), false));
    if (selectFirst)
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
    m_list->insertItem(0, makeItem(readRow(query, selectOne), true));
    if (m_rangeTotal >= 0)
        ++m_rangeTotal;
    // A program that runs for weeks adds thousands: the strip keeps one page, as a reload
    // would show it, and keeps the item the user is on.
    for (int row = m_list->count() - 1; m_list->count() > PageSize && row > 0; --row) {
        if (row != m_list->currentRow())
            delete m_list->takeItem(row);
    }
    return true;
}

} // namespace Gallery
