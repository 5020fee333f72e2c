#pragma once

#include <QDate>
#include <QList>
#include <QtGlobal>

class QListWidget;
class QSqlQuery;

namespace Gallery {

inline constexpr int PageSize = 1000;

// The days from first to last (local time) that have screenshots.
QList<QDate> daysWithScreenshots(const QDate &first, const QDate &last);

// Moves the strip's current item delta rows on, when there is one and the target row
// exists: no wrap, no page turn.
void step(QListWidget *list, int delta);

// Fills the strip from the screenshots table, newest first.
class ScreenshotList
{
public:
    explicit ScreenshotList(QListWidget *list) : m_list(list) {}

    // A page of the whole collection, or the first page of a range when begin and end are
    // both set (both bounds exclusive). A failing query leaves the list as it was.
    bool load(int page, qint64 begin, qint64 end);

    // The newest 1000 of a range (both bounds exclusive, so 0 and 0 give none), with
    // nothing made current.
    bool loadRange(qint64 begin, qint64 end);

    // Puts the item of one stored row at the top, whatever the list shows, and drops the
    // oldest beyond one page. False, and nothing added, when there is no such row.
    bool addOnTop(int sid);

    // What load() showed last: a range, or a page of the whole collection.
    bool showsRange() const { return m_rangeTotal >= 0; }
    // The screenshots of the range shown, those added on top since included; -1 for a
    // page of the whole collection.
    qint64 rangeTotal() const { return m_rangeTotal; }
    // An item of the strip's was deleted for good.
    void removed();

private:
    bool fill(QSqlQuery &query, bool selectFirst);

    QListWidget *m_list;
    qint64 m_rangeTotal = -1;
};

} // namespace Gallery
