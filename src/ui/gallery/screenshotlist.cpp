#include "ui/gallery/screenshotlist.h"

#include "storage/screenshotstore.h"
#include "ui/gallery/galleryitem.h"
#include "ui/gallery/thumbnailicon.h"

#include <QDateTime>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>

#include <algorithm>

namespace Gallery {

namespace {

// A style sheet gives the strip its white box by drawing it behind a see-through viewport,
// so every change of the viewport redraws the widgets beneath it too, and nothing in it can
// be moved on the screen instead of drawn again. Filled here with the same colour, the
// viewport is opaque.
class OpaqueViewport : public QObject
{
public:
    explicit OpaqueViewport(QListWidget *list) : QObject(list), m_list(list)
    {
        m_list->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        m_list->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == m_list->viewport()) {
            QPainter painter(m_list->viewport());
            const QBrush background = m_list->palette().brush(QPalette::Base);
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                painter.fillRect(rect, background);
        }
        return false;
    }

private:
    QListWidget *m_list;
};

} // namespace

ScreenshotList::ScreenshotList(QListWidget *list) : m_list(list)
{
    m_list->setItemDelegate(new StripDelegate(m_list));
    new OpaqueViewport(m_list);
}

bool ScreenshotList::load(int page, qint64 begin, qint64 end)
{
    const qint64 offset = qint64(page) * PageSize;
    const bool range = begin > 0 && end > 0;
    qint64 rangeTotal = -1;
    QList<Screenshot> rows;
    if (range) {
        rangeTotal = Storage::ScreenshotStore::countBetween(begin, end);
        if (rangeTotal < 0 ||
            !Storage::ScreenshotStore::newestFirstBetween(begin, end, offset, PageSize, &rows)) {
            return false;
        }
    } else if (!Storage::ScreenshotStore::newestFirst(offset, PageSize, &rows)) {
        return false;
    }
    // Known before the first item is selected: the selection shows the position.
    m_rangeTotal = rangeTotal;
    fill(rows, true);
    return true;
}

QList<QDate> daysWithScreenshots(const QDate &first, const QDate &last)
{
    QList<QDate> days;
    Storage::ScreenshotStore::daysCreated(first.startOfDay().toSecsSinceEpoch(),
                                          last.addDays(1).startOfDay().toSecsSinceEpoch(), &days);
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
    QList<Screenshot> rows;
    if (!Storage::ScreenshotStore::newestFirstBetween(begin, end, 0, PageSize, &rows))
        return false;
    fill(rows, false);
    return true;
}

void ScreenshotList::fill(const QList<Screenshot> &rows, bool selectFirst)
{
    QPixmapCache::clear();
    clearThumbnailCache();
    m_list->clear();
    for (const Screenshot &shot : rows)
        m_list->addItem(makeItem(shot, false));
    if (selectFirst)
        m_list->setCurrentRow(0);
    m_list->viewport()->update();
}

bool ScreenshotList::addOnTop(qint64 sid)
{
    const std::optional<Screenshot> shot = Storage::ScreenshotStore::find(sid);
    if (!shot)
        return false;
    // The items shown move along by the new one. The view would lay out and draw the whole
    // strip again, a few milliseconds of this thread on a wide window; instead what is on
    // the screen is moved along with them, and only what comes into view is drawn.
    QWidget *viewport = m_list->viewport();
    QListWidgetItem *formerFirst = viewport->isVisible() ? m_list->item(0) : nullptr;
    const QRect before = formerFirst ? m_list->visualItemRect(formerFirst) : QRect();
    if (formerFirst)
        viewport->setAttribute(Qt::WA_UpdatesDisabled, true);

    m_list->insertItem(0, makeItem(*shot, true));
    if (m_rangeTotal >= 0)
        ++m_rangeTotal;
    // A program that runs for weeks adds thousands: the strip keeps one page, as a reload
    // would show it, and keeps the item the user is on.
    for (int row = m_list->count() - 1; m_list->count() > PageSize && row > 0; --row) {
        if (row != m_list->currentRow())
            delete m_list->takeItem(row);
    }
    if (!formerFirst)
        return true;

    // Laid out now and in one pass: a later batch would draw everything again.
    const QListView::LayoutMode mode = m_list->layoutMode();
    m_list->setLayoutMode(QListView::SinglePass);
    m_list->doItemsLayout();
    m_list->setLayoutMode(mode);
    viewport->setAttribute(Qt::WA_UpdatesDisabled, false);

    // Only where every item shown has moved by the same step along the row; an item that
    // left the strip, a second row of items or a jump of the scroll bar is drawn anew.
    const QPoint step = m_list->visualItemRect(formerFirst).topLeft() - before.topLeft();
    const QRect last = m_list->visualItemRect(m_list->item(m_list->count() - 1));
    const bool alongTheRow = step.y() == 0 && step.x() > 0 && step.x() < viewport->width() &&
                             before.height() * 2 > viewport->height() &&
                             !last.intersects(viewport->rect());
    if (alongTheRow)
        viewport->scroll(step.x(), 0); // and draws the part that came into view
    else
        viewport->update();
    return true;
}

} // namespace Gallery
