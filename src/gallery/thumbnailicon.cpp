#include "gallery/thumbnailicon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

namespace Gallery {

namespace {

class ThumbnailIconEngine : public QIconEngine
{
public:
    explicit ThumbnailIconEngine(const QString &path)
        : m_path(path), m_size(QImageReader(path).size()) // the header only
    {
    }

    QIconEngine *clone() const override { return new ThumbnailIconEngine(*this); }
    bool isNull() override { return !m_size.isValid(); }
    QString key() const override { return QStringLiteral("ThumbnailIconEngine"); }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        if (!m_size.isValid())
            return {};
        return m_size.boundedTo(m_size.scaled(size, Qt::KeepAspectRatio));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return m_size.isValid() ? QList<QSize>{m_size} : QList<QSize>{};
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap image;
        const QString cacheKey = QStringLiteral("tolvy-thumbnail:") + m_path;
        if (!QPixmapCache::find(cacheKey, &image)) {
            if (!image.load(m_path))
                return {};
            QPixmapCache::insert(cacheKey, image);
        }
        const QSize wanted = actualSize(size, mode, state);
        if (image.size() != wanted)
            image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            // Selected and disabled look as the style draws them for any other icon.
            QStyleOption option;
            option.palette = QApplication::palette();
            image = QApplication::style()->generatedIconPixmap(mode, image, &option);
        }
        return image;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap image = pixmap(rect.size(), mode, state);
        if (image.isNull())
            return;
        QRect target(QPoint(), image.size());
        target.moveCenter(rect.center());
        painter->drawPixmap(target, image);
    }

private:
    QString m_path;
    QSize m_size;
};

} // namespace

QIcon thumbnailIcon(const QString &path)
{
    return QIcon(new ThumbnailIconEngine(path));
}

} // namespace Gallery
