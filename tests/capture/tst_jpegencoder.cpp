#include "capture/jpegencoder.h"
#include "testmain.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>

namespace {

// Text, gradients and noise, so every kind of block occurs, also at the odd edges.
QImage picture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 50, 90));
    gradient.setColorAt(1, QColor(230, 210, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    for (int y = 12; y < size.height(); y += 14)
        painter.drawText(4, y, QStringLiteral("int capture(const QString &row) { return 42; }"));
    painter.end();
    QRandomGenerator rng(3);
    for (int y = size.height() / 2; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width() / 3; ++x)
            line[x] = rng.generate() | 0xff000000;
    }
    return image;
}

QByteArray qtJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

} // namespace

class TestJpegEncoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QImageReader::setAllocationLimit(512); } // the wide picture

    void samePixelsAsQtsWriter_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("threads");
        QTest::addRow("1x1") << QSize(1, 1) << 30 << 4;
        QTest::addRow("odd edges, one band") << QSize(37, 21) << 30 << 4;
        QTest::addRow("odd edges, bands") << QSize(641, 999) << 30 << 4;
        QTest::addRow("1080p, 16 bands: restart numbers wrap") << QSize(1920, 1080) << 30 << 16;
        QTest::addRow("1080p, no pool") << QSize(1920, 1080) << 30 << 0;
        // A restart interval holds at most 65535 MCUs: three bands for two threads.
        QTest::addRow("wide picture, more bands than threads") << QSize(16000, 2100) << 30 << 2;
        QTest::addRow("quality -1 is the writer's default") << QSize(500, 300) << -1 << 3;
        QTest::addRow("quality 0") << QSize(500, 300) << 0 << 3;
        QTest::addRow("quality 100") << QSize(500, 300) << 100 << 3;
    }

    // The file decodes to exactly the pixels of Qt's own JPEG at that quality: the bands
    // and their tables change only how the same coefficients are written down.
    void samePixelsAsQtsWriter()
    {
        QFETCH(QSize, size);
        QFETCH(int, quality);
        QFETCH(int, threads);
        const QImage image = picture(size);
        QThreadPool pool;
        pool.setMaxThreadCount(qMax(1, threads));
        QString error;
        const QByteArray ours =
            Capture::encodeJpeg(image, quality, threads ? &pool : nullptr, &error);
        QVERIFY2(!ours.isEmpty(), qPrintable(error));
        const QByteArray theirs =
            qtJpeg(image, quality < 0 ? Capture::DefaultJpegQuality : quality);

        const QImage decoded = QImage::fromData(ours, "JPEG");
        const QImage reference = QImage::fromData(theirs, "JPEG");
        QCOMPARE(decoded.size(), size);
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32),
                 reference.convertToFormat(QImage::Format_RGB32));
        // Tables made for the picture: never larger than the standard ones (a few bytes of
        // restart markers aside).
        QVERIFY2(ours.size() <= theirs.size() + 64,
                 qPrintable(QStringLiteral("%1 > %2").arg(ours.size()).arg(theirs.size())));
        // Bands were written where there were enough rows and threads for them.
        const bool banded = threads > 1 && size.height() >= 128;
        QCOMPARE(ours.contains(QByteArray("\xFF\xDD", 2)), banded);
    }

    void otherFormatsAreConverted()
    {
        QImage image = picture(QSize(200, 150)).convertToFormat(QImage::Format_RGB888);
        const QImage decoded = QImage::fromData(Capture::encodeJpeg(image, 50), "JPEG");
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32),
                 QImage::fromData(qtJpeg(image, 50), "JPEG").convertToFormat(QImage::Format_RGB32));
    }

    void noPictureNoBytes()
    {
        QString error;
        QVERIFY(Capture::encodeJpeg(QImage(), 30, nullptr, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }
};

TOLVY_TEST_MAIN(TestJpegEncoder, QGuiApplication) // fonts for the test pictures
#include "tst_jpegencoder.moc"
