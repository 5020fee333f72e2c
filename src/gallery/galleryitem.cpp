#include "gallery/galleryitem.h"

#include "core/displaytext.h"
#include "gallery/thumbnailicon.h"

#include <QDateTime>
#include <QListWidgetItem>
#include <QLocale>

namespace Gallery {

QString timeText(qint64 secsSinceEpoch)
{
    // QLocale(): the user's day and month names, as the rest of the desktop shows them.
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(secsSinceEpoch),
                              QStringLiteral("\nddd MMM d, yyyy ") + DisplayText::timeFormat());
}

QString caption(const QString &windowName, qint64 secsSinceEpoch)
{
    return DisplayText::cut(DisplayText::oneLine(windowName).trimmed(), 20) +
           QStringLiteral(" ...") + timeText(secsSinceEpoch);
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
    return item;
}

Screenshot screenshotOf(const QListWidgetItem *item)
{
    Screenshot shot;
    shot.sid = item->data(SidRole).toInt();
    shot.windowName = item->data(WindowNameRole).toString();
    shot.filename = item->data(FileRole).toString();
    shot.thumbnailFilename = item->data(ThumbnailRole).toString();
    return shot;
}

} // namespace Gallery
