#include "ui/gallery/thumbnailicon.h"

#include <QApplication>
#include <QCache>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace Gallery {

namespace {

// Cost in KiB. Kept as QImage: it may outlive the application object at exit.
QCache<QString, QImage> &recentlyPainted()
{
    static QCache<QString, QImage> cache(3 * 1024);
    return cache;
}

// A light frame where the picture would be.
QImage placeholder(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(PlaceholderFill);
    QPainter painter(&image);
    painter.setPen(PlaceholderFrame);
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

class ThumbnailIconEngine : public QIconEngine
{
public:
    explicit ThumbnailIconEngine(const QString &path) : m_path(path) {}

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QSize own = fileSize();
        if (!own.isValid())
            return size; // the placeholder fills what it is given
        return own.width() <= size.width() && own.height() <= size.height()
                   ? own
                   : own.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        const QSize pixels = actualSize(size * scale, mode, state);
        if (pixels.isEmpty())
            return {};
        const QString key = QStringLiteral("tolvy-thumbnail:%1:%2x%3:%4")
                                .arg(fileSize().isValid() ? m_path : QString()) // one placeholder
                                .arg(pixels.width())
                                .arg(pixels.height())
                                .arg(int(mode));
        QPixmap pixmap;
        if (const QImage *kept = recentlyPainted().object(key)) {
            pixmap = QPixmap::fromImage(*kept);
        } else {
            QImage image(m_path);
            if (image.isNull())
                image = placeholder(pixels);
            else if (image.size() != pixels)
                image = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            pixmap = QPixmap::fromImage(image);
            // Selected and disabled items look as with any other icon.
            if (mode != QIcon::Normal &&
                qobject_cast<QApplication *>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QApplication::palette();
                pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            }
            auto *keep = new QImage(pixmap.toImage());
            recentlyPainted().insert(key, keep, qMax<qsizetype>(1, keep->sizeInBytes() / 1024));
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pixmap = scaledPixmap(rect.size(), mode, state, scale);
        if (pixmap.isNull())
            return;
        const QRect target = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                                 pixmap.deviceIndependentSize().toSize(), rect);
        painter->drawPixmap(target, pixmap);
    }

    // A thumbnail the disk budget removed, or one that cannot be read, still takes the
    // room of one: the strip sizes every item alike, and the label stays under it.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("tolvy-thumbnail"); }
    QIconEngine *clone() const override { return new ThumbnailIconEngine(*this); }

private:
    // From the file's header, once.
    QSize fileSize()
    {
        if (!m_sizeRead) {
            m_size = QImageReader(m_path).size();
            m_sizeRead = true;
        }
        return m_size;
    }

    QString m_path;
    QSize m_size;
    bool m_sizeRead = false;
};

} // namespace

QIcon thumbnailIcon(const QString &path)
{
    return QIcon(new ThumbnailIconEngine(path));
}

void clearThumbnailCache()
{
    recentlyPainted().clear();
}

} // namespace Gallery
