#include "gallery/galleryitem.h"

#include <QDateTime>
#include <QIcon>
#include <QListWidgetItem>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace Gallery {

QString timeText(qint64 secsSinceEpoch)
{
    // QLocale(): the user's day and month names, as the rest of the desktop shows them.
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(secsSinceEpoch),
                              QStringLiteral("\nddd MMM d, yyyy hh:mm:ss"));
}

namespace {

// A window title as a line above the time. The title comes from any program: line breaks
// could add a false time below it, and bidirectional overrides and isolates could show
// the real one reversed. The controls are dropped and line breaks become spaces.
QString oneLine(const QString &title)
{
    QString line;
    line.reserve(title.size());
    for (const QChar c : title) {
        const ushort u = c.unicode();
        if ((u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
            continue;
        const bool lineBreak = c.category() == QChar::Other_Control ||
                               c.category() == QChar::Separator_Line ||
                               c.category() == QChar::Separator_Paragraph;
        line += lineBreak ? QChar(QChar::Space) : c;
    }
    return line;
}

// The first max UTF-16 units of text or fewer, cut where a character ends: a split
// surrogate pair would show as a broken glyph, a split sequence as a different emoji.
QString cut(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(max);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    return text.left(qMax<qsizetype>(0, graphemes.position()));
}

} // namespace

QString caption(const QString &windowName, qint64 secsSinceEpoch)
{
    return cut(oneLine(windowName).trimmed(), 20) + QStringLiteral(" ...") +
           timeText(secsSinceEpoch);
}

QListWidgetItem *makeItem(const Screenshot &shot, bool withTimeInToolTip)
{
    auto *item = new QListWidgetItem;
    item->setText(caption(shot.windowName, shot.dateCreated));
    item->setIcon(QIcon(shot.thumbnailFilename));
    item->setToolTip(withTimeInToolTip ? oneLine(shot.windowName) + QStringLiteral(" - ") +
                                             timeText(shot.dateCreated)
                                       : shot.windowName);
    item->setData(SidRole, QString::number(shot.sid));
    item->setData(FileRole, shot.filename);
    item->setData(ThumbnailRole, shot.thumbnailFilename);
    item->setData(WindowNameRole, shot.windowName);
    return item;
}

} // namespace Gallery
