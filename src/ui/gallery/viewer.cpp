#include "ui/gallery/viewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QPixmap>
#include <QPixmapCache>
#include <QWheelEvent>

#include <cmath>

namespace Gallery {

QString positionText(qint64 first, int row, qint64 total)
{
    return QString::number(row < 0 ? 0 : first + row + 1) + QStringLiteral(" / ") +
           QString::number(total);
}

// No parent: its owner keeps it, and it lives no longer than the view it watches.
ScreenshotViewer::ScreenshotViewer(QGraphicsView *view) : m_view(view)
{
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

void ScreenshotViewer::replaceScene(QGraphicsScene *scene)
{
    QGraphicsScene *old = m_view->scene();
    m_view->setScene(scene);
    delete old;
    if (m_fitting)
        applyFit();
}

void ScreenshotViewer::show(const QString &path)
{
    auto *scene = new QGraphicsScene(m_view);
    scene->addPixmap(QPixmap(path)); // an unreadable file shows nothing
    m_view->setAlignment(Qt::AlignCenter);
    replaceScene(scene);
}

void ScreenshotViewer::show(const QString &path, const QString &thumbnail)
{
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        show(path);
        return;
    }
    auto *scene = new QGraphicsScene(m_view);
    const QPixmap small(thumbnail);
    qreal below = 0;
    if (!small.isNull()) {
        const QPixmap large = small.scaledToHeight(small.height() * 8, Qt::SmoothTransformation);
        scene->addPixmap(large);
        below = large.height() + 8;
    }
    // The budget empties the name of a file it removes; a name still there is a file that
    // went some other way.
    QGraphicsSimpleTextItem *note = scene->addSimpleText(
        path.isEmpty()
            ? QCoreApplication::translate("MainWindow",
                                          "Full-size image removed to stay within the disk budget")
            : QCoreApplication::translate("MainWindow", "Full-size image missing from the disk: ") +
                  path);
    QFont font = note->font();
    font.setPointSizeF(font.pointSizeF() * 3);
    note->setFont(font);
    note->setPos(0, below);
    m_view->setAlignment(Qt::AlignCenter);
    replaceScene(scene);
}

void ScreenshotViewer::clear()
{
    QPixmapCache::clear();
    replaceScene(nullptr);
}

void ScreenshotViewer::showEmpty()
{
    replaceScene(new QGraphicsScene(m_view));
}

void ScreenshotViewer::zoom(double factor)
{
    m_fitting = false;
    m_view->scale(factor, factor);
    Q_EMIT scaleChanged(scale());
}

void ScreenshotViewer::fit()
{
    m_fitting = true;
    applyFit();
}

double ScreenshotViewer::scale() const
{
    return m_view->transform().m11();
}

void ScreenshotViewer::applyFit()
{
    const QRectF picture = m_view->scene() ? m_view->scene()->itemsBoundingRect() : QRectF();
    // A pixel short of the pane: a picture that filled it to the last pixel could round up
    // and bring the scroll bars.
    const QSize pane = m_view->viewport()->size() - QSize(2, 2);
    double factor = 1.0;
    if (!picture.isEmpty() && !pane.isEmpty()) {
        factor = qMin(1.0, qMin(pane.width() / picture.width(), pane.height() / picture.height()));
    }
    m_view->setTransform(QTransform::fromScale(factor, factor));
    Q_EMIT scaleChanged(factor);
}

bool ScreenshotViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize && m_fitting) {
        applyFit();
    } else if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A notch of a wheel is 120; touchpads and fine wheels send parts of one.
            const int delta = wheel->angleDelta().y();
            if (delta != 0)
                zoom(std::pow(ZoomStep, delta / 120.0));
            return true; // the picture zooms instead of scrolling
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Gallery
