#include "ui/gallery/galleryitem.h"

#include "core/displaytext.h"
#include "ui/gallery/thumbnailicon.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QListWidgetItem>
#include <QLocale>
#include <QStyle>

namespace Gallery {

QString timeText(qint64 secsSinceEpoch)
{
    // The day and the time as every other view of the program writes them.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(secsSinceEpoch);
    return QLatin1Char('\n') + DisplayText::date(time.date()) + QLatin1Char(' ') +
           QLocale().toString(time.time(), DisplayText::timeFormat());
}

QString caption(const QString &windowName, qint64 secsSinceEpoch)
{
    // Far more than an item has room for, and the strip elides each one as it draws it.
    return DisplayText::cut(DisplayText::oneLine(windowName).trimmed(), 256) +
           timeText(secsSinceEpoch);
}

QString fittedCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    const qsizetype lineEnd = caption.indexOf(QLatin1Char('\n'));
    if (lineEnd < 0)
        return metrics.elidedText(caption, Qt::ElideRight, width);
    const QString rest = caption.mid(lineEnd);
    // The time is never cut, and a title may use all of its width.
    const int room = qMax(width, metrics.horizontalAdvance(rest.mid(1)));
    return metrics.elidedText(caption.left(lineEnd), Qt::ElideRight, room) + rest;
}

namespace {

int textMargin(const QStyleOptionViewItem &option)
{
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

// The widest a time on a caption gets in the user's locale: each month (a short date may
// name it) and each day of the week, with wide digits.
int widestTime(const QFontMetrics &metrics)
{
    int widest = 0;
    const auto measure = [&](const QDate &date) {
        const qint64 secs = QDateTime(date, QTime(23, 58, 58)).toSecsSinceEpoch();
        widest = qMax(widest, metrics.horizontalAdvance(timeText(secs).mid(1)));
    };
    for (int month = 1; month <= 12; ++month)
        measure(QDate(2026, month, 28));
    for (int day = 21; day < 28; ++day)
        measure(QDate(2026, 12, day));
    return widest;
}

} // namespace

QSize StripDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view gives every item the size of its last one: as wide as any time, so that none
    // is cut for being wider than that one's.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(qMax(size.width(), widestTime(option.fontMetrics) + 2 * textMargin(option)));
    return size;
}

void StripDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The view's icon size, before the icon's own size replaces it.
    const QSize full = option->decorationSize;
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->features & QStyleOptionViewItem::HasDecoration)
        option->decorationSize = full;
    // The style would elide the caption's two lines as one; the title alone is elided here,
    // to the room the style leaves for text. The lines come apart with a line separator.
    QString text = option->text;
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    option->text = fittedCaption(text, option->fontMetrics, full.width() - 2 * textMargin(*option))
                       .replace(QLatin1Char('\n'), QChar::LineSeparator);
}

QListWidgetItem *makeItem(const Screenshot &shot, bool withTimeInToolTip)
{
    auto *item = new QListWidgetItem;
    item->setText(caption(shot.windowName, shot.dateCreated));
    item->setIcon(thumbnailIcon(shot.thumbnailFilename));
    // Any program names its own window: its title is shown, never rendered.
    item->setToolTip(DisplayText::asRichText(
        withTimeInToolTip ? DisplayText::oneLine(shot.windowName) + QStringLiteral(" - ") +
                                timeText(shot.dateCreated)
                          : shot.windowName));
    item->setData(SidRole, QString::number(shot.sid));
    item->setData(FileRole, shot.filename);
    item->setData(ThumbnailRole, shot.thumbnailFilename);
    item->setData(WindowNameRole, shot.windowName);
    item->setData(DateRole, shot.dateCreated);
    return item;
}

Screenshot screenshotOf(const QListWidgetItem *item)
{
    Screenshot shot;
    shot.sid = item->data(SidRole).toLongLong();
    shot.windowName = item->data(WindowNameRole).toString();
    shot.filename = item->data(FileRole).toString();
    shot.thumbnailFilename = item->data(ThumbnailRole).toString();
    shot.dateCreated = item->data(DateRole).toLongLong();
    return shot;
}

} // namespace Gallery
