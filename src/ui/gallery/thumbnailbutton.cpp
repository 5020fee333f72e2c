#include "ui/gallery/thumbnailbutton.h"

#include "core/displaytext.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace Gallery {

namespace {
// The picture's height the width is worked out for; the layout may give less or more.
constexpr int NominalHeight = 48;
constexpr int Margin = 2;
} // namespace

ThumbnailButton::ThumbnailButton(QWidget *parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // the frame follows the pointer
}

bool ThumbnailButton::setScreenshot(const Storage::Screenshot &shot, const QString &caption)
{
    m_shot = shot;
    m_picture = shot.thumbnailFilename.isEmpty() ? QPixmap() : QPixmap(shot.thumbnailFilename);
    setText(caption);
    // The title is the other program's: shown as typed, never as markup.
    setToolTip(DisplayText::asRichText(DisplayText::oneLine(shot.windowName)));
    updateGeometry();
    update();
    return !m_picture.isNull();
}

QSize ThumbnailButton::sizeHint() const
{
    const int pictureWidth = m_picture.isNull() || m_picture.height() <= 0
                                 ? NominalHeight
                                 : qMax(1, m_picture.width() * NominalHeight / m_picture.height());
    const QFontMetrics metrics = fontMetrics();
    return {qMax(pictureWidth, metrics.horizontalAdvance(text())) + 2 * Margin,
            NominalHeight + metrics.height() + 3 * Margin};
}

QSize ThumbnailButton::minimumSizeHint() const
{
    return {sizeHint().width(), fontMetrics().height() + 3 * Margin + 8};
}

QRect ThumbnailButton::pictureRect() const
{
    const QRect room =
        rect().adjusted(Margin, Margin, -Margin, -(fontMetrics().height() + 2 * Margin));
    if (m_picture.isNull() || room.width() <= 0 || room.height() <= 0)
        return {};
    const QSize fitted = m_picture.size().scaled(room.size(), Qt::KeepAspectRatio);
    return QRect(QPoint(room.left() + (room.width() - fitted.width()) / 2, room.top()), fitted);
}

void ThumbnailButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect picture = pictureRect();
    if (!picture.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(picture, m_picture);
        painter.setPen(
            palette().color(isDown() || underMouse() ? QPalette::Highlight : QPalette::Mid));
        painter.drawRect(picture.adjusted(0, 0, -1, -1));
    }
    // drawText takes the caption as plain text.
    const QRect line(0, height() - fontMetrics().height() - Margin, width(),
                     fontMetrics().height());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace Gallery
