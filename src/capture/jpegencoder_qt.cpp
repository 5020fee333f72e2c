#include "capture/jpegencoder.h"

#include <QBuffer>
#include <QImageWriter>

// Where libjpeg is not at hand: Qt's writer, one pass on the calling thread.
namespace Capture {

QByteArray encodeJpeg(const QImage &image, int quality, QThreadPool *, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality < 0 ? DefaultJpegQuality : qMin(quality, 100));
    writer.setOptimizedWrite(true);
    if (!writer.write(image)) {
        if (error)
            *error = writer.errorString();
        return {};
    }
    return bytes;
}

} // namespace Capture
