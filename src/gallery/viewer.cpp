#include "gallery/viewer.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPixmap>
#include <QPixmapCache>

namespace Gallery {

QString positionText(qint64 first, int row, qint64 total)
{
    return QString::number(row < 0 ? 0 : first + row + 1) + QStringLiteral(" / ") +
           QString::number(total);
}

void ScreenshotViewer::replaceScene(QGraphicsScene *scene)
{
    QGraphicsScene *old = m_view->scene();
    m_view->setScene(scene);
    delete old;
}

void ScreenshotViewer::show(const QString &path)
{
    auto *scene = new QGraphicsScene(m_view);
    scene->addPixmap(QPixmap(path)); // an unreadable file shows nothing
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
    m_view->scale(factor, factor);
}

} // namespace Gallery
