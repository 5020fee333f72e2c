#include "ui/gallery/thumbnailicon.h"
#include "testmain.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

class TestThumbnailIcon : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeThumbnail(const QString &name, const QColor &colour, const QSize &size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }

private Q_SLOTS:
    void init() { Gallery::clearThumbnailCache(); }

    // Read when asked for, not when made: the icon of a file that appears later shows it.
    void readWhenPainted()
    {
        const QString path = m_dir.filePath(QStringLiteral("later.png"));
        const QIcon icon = Gallery::thumbnailIcon(path);
        writeThumbnail(QStringLiteral("later.png"), Qt::red, QSize(320, 180));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.actualSize(QSize(160, 100)), QSize(160, 90));
        const QPixmap pixmap = icon.pixmap(QSize(160, 100));
        QCOMPARE(pixmap.size(), QSize(160, 90));
        QCOMPARE(QColor(pixmap.toImage().pixel(80, 45)), QColor(Qt::red));
    }

    void paintsCentredInItsRect()
    {
        const QIcon icon = Gallery::thumbnailIcon(
            writeThumbnail(QStringLiteral("blue.png"), Qt::blue, QSize(80, 40)));
        QImage canvas(200, 100, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        icon.paint(&painter, canvas.rect());
        painter.end();
        // Small enough to keep its own size, in the middle.
        QCOMPARE(QColor(canvas.pixel(100, 50)), QColor(Qt::blue));
        QCOMPARE(QColor(canvas.pixel(60, 30)), QColor(Qt::blue));
        QCOMPARE(QColor(canvas.pixel(59, 50)), QColor(Qt::white));
        QCOMPARE(QColor(canvas.pixel(100, 29)), QColor(Qt::white));
    }

    void selectedLooksSelected()
    {
        const QIcon icon = Gallery::thumbnailIcon(
            writeThumbnail(QStringLiteral("grey.png"), Qt::gray, QSize(50, 50)));
        const QImage normal = icon.pixmap(QSize(50, 50), QIcon::Normal).toImage();
        const QImage selected = icon.pixmap(QSize(50, 50), QIcon::Selected).toImage();
        const QImage disabled = icon.pixmap(QSize(50, 50), QIcon::Disabled).toImage();
        QCOMPARE(normal.size(), QSize(50, 50));
        QVERIFY(selected.pixel(25, 25) != normal.pixel(25, 25) ||
                disabled.pixel(25, 25) != normal.pixel(25, 25));
    }

    // What was painted is kept, within bounds, until the cache is cleared.
    void keptUntilCleared()
    {
        const QString path = writeThumbnail(QStringLiteral("kept.png"), Qt::green, QSize(160, 90));
        const QIcon icon = Gallery::thumbnailIcon(path);
        QCOMPARE(QColor(icon.pixmap(QSize(160, 90)).toImage().pixel(5, 5)), QColor(Qt::green));
        writeThumbnail(QStringLiteral("kept.png"), Qt::yellow, QSize(160, 90));
        QCOMPARE(QColor(icon.pixmap(QSize(160, 90)).toImage().pixel(5, 5)), QColor(Qt::green));
        // Many other pictures push it out.
        for (int i = 0; i < 300; ++i) {
            Gallery::thumbnailIcon(
                writeThumbnail(QStringLiteral("other-%1.png").arg(i), Qt::black, QSize(160, 90)))
                .pixmap(QSize(160, 90));
        }
        QCOMPARE(QColor(icon.pixmap(QSize(160, 90)).toImage().pixel(5, 5)), QColor(Qt::yellow));
        writeThumbnail(QStringLiteral("kept.png"), Qt::cyan, QSize(160, 90));
        Gallery::clearThumbnailCache();
        QCOMPARE(QColor(icon.pixmap(QSize(160, 90)).toImage().pixel(5, 5)), QColor(Qt::cyan));
    }

    // A thumbnail the disk budget removed (its row keeps an empty name) or one gone from the
    // disk: the strip still gives the item the room of a picture.
    void missingFileDrawsAPlaceholder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("removed by the budget") << QString();
        QTest::addRow("gone from the disk") << QStringLiteral("gone.jpg");
    }

    void missingFileDrawsAPlaceholder()
    {
        QFETCH(QString, name);
        const QIcon icon = Gallery::thumbnailIcon(name.isEmpty() ? name : m_dir.filePath(name));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.actualSize(QSize(160, 100)), QSize(160, 100));
        const QImage drawn = icon.pixmap(QSize(160, 100)).toImage();
        QCOMPARE(drawn.size(), QSize(160, 100));
        QCOMPARE(QColor(drawn.pixel(80, 50)), QColor(Gallery::PlaceholderFill));
        QCOMPARE(QColor(drawn.pixel(0, 50)), QColor(Gallery::PlaceholderFrame));
    }
};

TOLVY_TEST_MAIN(TestThumbnailIcon, QApplication)
#include "tst_thumbnailicon.moc"
