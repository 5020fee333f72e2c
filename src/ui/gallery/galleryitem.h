#pragma once

#include "storage/screenshotstore.h"

#include <QString>
#include <QStyledItemDelegate>
#include <Qt>

class QFontMetrics;
class QListWidgetItem;

namespace Gallery {

// Data roles of a gallery list item, read by the viewer, the item actions and task tabs.
enum Role
{
    SidRole = Qt::UserRole,            // the row's sid, as text
    FileRole = Qt::UserRole + 1,       // full-size JPEG
    ThumbnailRole = Qt::UserRole + 2,  // thumbnail JPEG
    WindowNameRole = Qt::UserRole + 3, // window title as stored
    DateRole = Qt::UserRole + 4        // date_created, seconds since the epoch
};

// An item holds the row's sid, title, files and time; the other fields stay unset.
using Screenshot = Storage::Screenshot;

// "\n" and the day and time in local time, as the locale writes them short and to the
// second: the time on a caption's second line.
QString timeText(qint64 secsSinceEpoch);

// The title on one line and trimmed (its first 256 UTF-16 units at most), then the time on
// the next line. Line breaks in the title become spaces; bidirectional controls are dropped.
QString caption(const QString &windowName, qint64 secsSinceEpoch);

// A caption as the strip draws it in width: the title elided only when it does not fit in
// width or in the width of the time under it, whichever is wider.
QString fittedCaption(const QString &caption, const QFontMetrics &metrics, int width);

// Draws the strip's items. Each takes the room of a full icon, with or without a picture:
// with uniform item sizes the view sizes every item like one of them, and a smaller one
// would squash the rest.
class StripDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// An item for the strip. A new capture's item has the longer tool tip (title - time, the
// title on one line as in the caption).
QListWidgetItem *makeItem(const Screenshot &shot, bool withTimeInToolTip);

// What an item of the strip stands for.
Screenshot screenshotOf(const QListWidgetItem *item);

} // namespace Gallery
