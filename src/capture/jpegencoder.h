#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QThreadPool;

namespace Capture {

// The writer's own quality when none is set, as Qt's JPEG writer has it.
inline constexpr int DefaultJpegQuality = 75;

// The image as a baseline JPEG at quality (-1: DefaultJpegQuality), with Huffman tables
// made for this picture. With a pool, large images are transformed in bands on its
// threads and entropy-coded once; the file decodes to the same pixels as a one-pass
// encoding. Empty, with error set, when encoding fails.
QByteArray encodeJpeg(const QImage &image, int quality, QThreadPool *pool = nullptr,
                      QString *error = nullptr);

} // namespace Capture
