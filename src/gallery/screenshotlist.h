#pragma once

#include <QtGlobal>

class QListWidget;

namespace Gallery {

inline constexpr int PageSize = 1000;

// Fills the strip from the screenshots table, newest first.
class ScreenshotList
{
public:
    explicit ScreenshotList(QListWidget *list) : m_list(list) {}

    // A page of the whole collection, or the first page of a range when begin and end are
    // both set (both bounds exclusive). A failing query leaves the list as it was.
    bool load(int page, qint64 begin, qint64 end);

    // Puts the item of one stored row at the top, whatever the list shows, and drops the
    // oldest beyond one page. False, and nothing added, when there is no such row.
    bool addOnTop(int sid);

private:
    QListWidget *m_list;
};

} // namespace Gallery
