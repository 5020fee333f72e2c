#pragma once

#include "ui/gallery/galleryitem.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QtGlobal>

#include <optional>

class QListWidget;

namespace Gallery {

inline constexpr int PageSize = 1000;

// The strip's selection is the one source of what the actions act on: a capture that
// comes in adds an item but never changes what the user chose. Values, not items, so they
// stay what the user chose while captures trim the strip.
// Every selected screenshot, in the strip's order.
QList<Screenshot> selectedScreenshots(const QListWidget *list);
// The one a single-picture action means: the current item when it is selected, else the
// first selected one; none without a selection.
std::optional<Screenshot> selectedScreenshot(const QListWidget *list);

// The days from first to last (local time) that have screenshots.
QList<QDate> daysWithScreenshots(const QDate &first, const QDate &last);

// Moves the strip's current item delta rows on, when there is one and the target row
// exists: no wrap, no page turn.
void step(QListWidget *list, int delta);

// Fills the strip from the screenshots table, newest first.
class ScreenshotList
{
public:
    // Gives list the strip's way of drawing its items.
    explicit ScreenshotList(QListWidget *list);

    // A page of the whole collection, or the first page of a range when begin and end are
    // both set (both bounds exclusive). A failing query leaves the list as it was.
    bool load(int page, qint64 begin, qint64 end);

    // The newest 1000 of a range (both bounds exclusive, so 0 and 0 give none), with
    // nothing made current.
    bool loadRange(qint64 begin, qint64 end);

    // Puts the item of one stored row at the top, whatever the list shows, and drops the
    // oldest beyond one page. False, and nothing added, when there is no such row.
    bool addOnTop(qint64 sid);

    // What load() showed last: a range, or a page of the whole collection.
    bool showsRange() const { return m_rangeTotal >= 0; }
    // The screenshots of the range shown, those added on top since included; -1 for a
    // page of the whole collection.
    qint64 rangeTotal() const { return m_rangeTotal; }
    // An item of the strip's was deleted for good.
    void removed();
    // Takes the items of these sids out of the strip; true when that emptied a strip
    // that showed some, which then wants its page loaded again.
    bool takeOut(const QSet<QString> &sids);

private:
    void fill(const QList<Screenshot> &rows, bool selectFirst);

    QListWidget *m_list;
    qint64 m_rangeTotal = -1;
};

} // namespace Gallery
