#include "capture/jpegencoder.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

// A desktop grab is large and its one-pass encoding is slow. The picture is cut into
// bands of whole MCU rows; each band is encoded on its own thread and read back as DCT
// coefficients, which are exactly those a one-pass encoder computes for those rows (no
// step of the forward path looks across an MCU row). The coefficients of all bands are
// then entropy-coded once, with Huffman tables made for the whole picture.
//
// libjpeg reports errors by longjmp: every function below that calls it keeps only plain
// C data between its setjmp and its calls.

namespace Capture {

namespace {

#ifdef JCS_EXTENSIONS
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE InputSpace = JCS_EXT_BGRX; // QImage::Format_RGB32 in memory
#else
constexpr J_COLOR_SPACE InputSpace = JCS_EXT_XRGB;
#endif
constexpr int InputComponents = 4;
#else
constexpr J_COLOR_SPACE InputSpace = JCS_RGB;
constexpr int InputComponents = 3;
#endif

struct ErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void useErrorManager(ErrorManager &err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.message[0] = '\0';
}

void setParameters(jpeg_compress_struct *c, int width, int rows, int quality)
{
    c->image_width = JDIMENSION(width);
    c->image_height = JDIMENSION(rows);
    c->input_components = InputComponents;
    c->in_color_space = InputSpace;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, quality, TRUE);
}

JDIMENSION divRoundUp(JDIMENSION a, JDIMENSION b)
{
    return (a + b - 1) / b;
}

// The whole picture's coefficients: every block row of every component.
struct Target
{
    int components = 0;
    int maxVSamp = 1;
    JBLOCKARRAY rows[MAX_COMPONENTS] = {};
    JDIMENSION widthInBlocks[MAX_COMPONENTS] = {};
};

struct Band
{
    int first = 0; // first pixel row; a multiple of the MCU height
    int rows = 0;
    bool ok = false;
    char message[JMSG_LENGTH_MAX] = {};
};

void writeRows(jpeg_compress_struct *c, const QImage &image, int first, int rows)
{
#ifdef JCS_EXTENSIONS
    JSAMPROW batch[16];
    for (int y = 0; y < rows;) {
        const int n = qMin(16, rows - y);
        for (int i = 0; i < n; ++i)
            batch[i] = const_cast<JSAMPROW>(image.constScanLine(first + y + i));
        y += int(jpeg_write_scanlines(c, batch, JDIMENSION(n)));
    }
#else
    JSAMPARRAY buffer = (*c->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE,
                                                JDIMENSION(image.width() * 3), 1);
    for (int y = 0; y < rows; ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(image.constScanLine(first + y));
        JSAMPLE *out = buffer[0];
        for (int x = 0; x < image.width(); ++x) {
            *out++ = JSAMPLE(qRed(in[x]));
            *out++ = JSAMPLE(qGreen(in[x]));
            *out++ = JSAMPLE(qBlue(in[x]));
        }
        jpeg_write_scanlines(c, buffer, 1);
    }
#endif
}

// Encodes one band with the standard tables and copies its coefficients into target.
void transformBand(const QImage &image, int quality, const Target &target, Band &band)
{
    ErrorManager err;
    jpeg_compress_struct c;
    jpeg_decompress_struct d;
    std::memset(&c, 0, sizeof c);
    std::memset(&d, 0, sizeof d);
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    useErrorManager(err);
    c.err = &err.pub;
    d.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        jpeg_destroy_decompress(&d);
        std::free(bytes);
        std::memcpy(band.message, err.message, sizeof band.message);
        return;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &bytes, &size);
    setParameters(&c, image.width(), band.rows, quality);
    jpeg_start_compress(&c, TRUE);
    writeRows(&c, image, band.first, band.rows);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);

    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes, size);
    jpeg_read_header(&d, TRUE);
    jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&d);
    const JDIMENSION mcuRow = JDIMENSION(band.first / (DCTSIZE * target.maxVSamp));
    for (int ci = 0; ci < target.components; ++ci) {
        const jpeg_component_info &comp = d.comp_info[ci];
        const JDIMENSION offset = mcuRow * JDIMENSION(comp.v_samp_factor);
        for (JDIMENSION r = 0; r < comp.height_in_blocks; ++r) {
            JBLOCKARRAY row = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d),
                                                           coefficients[ci], r, 1, FALSE);
            std::memcpy(target.rows[ci][offset + r], row[0],
                        target.widthInBlocks[ci] * sizeof(JBLOCK));
        }
    }
    jpeg_destroy_decompress(&d);
    std::free(bytes);
    band.ok = true;
}

struct Encoder
{
    ErrorManager err;
    jpeg_compress_struct c;
    jvirt_barray_ptr arrays[MAX_COMPONENTS] = {};
    Target target;
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
};

// The output object with its parameters and room for every coefficient of the picture.
bool setUp(Encoder &e, int width, int height, int quality)
{
    std::memset(&e.c, 0, sizeof e.c);
    useErrorManager(e.err);
    e.c.err = &e.err.pub;
    if (setjmp(e.err.jump))
        return false;
    jpeg_create_compress(&e.c);
    jpeg_mem_dest(&e.c, &e.bytes, &e.size);
    setParameters(&e.c, width, height, quality);
    e.c.optimize_coding = TRUE;

    int maxH = 1;
    for (int ci = 0; ci < e.c.num_components; ++ci) {
        maxH = qMax(maxH, e.c.comp_info[ci].h_samp_factor);
        e.target.maxVSamp = qMax(e.target.maxVSamp, e.c.comp_info[ci].v_samp_factor);
    }
    e.target.components = e.c.num_components;
    JDIMENSION paddedHeight[MAX_COMPONENTS];
    for (int ci = 0; ci < e.c.num_components; ++ci) {
        const jpeg_component_info &comp = e.c.comp_info[ci];
        // As libjpeg sizes a component, padded to whole MCUs.
        e.target.widthInBlocks[ci] = divRoundUp(JDIMENSION(width) * JDIMENSION(comp.h_samp_factor),
                                                JDIMENSION(maxH) * DCTSIZE);
        const JDIMENSION heightInBlocks =
            divRoundUp(JDIMENSION(height) * JDIMENSION(comp.v_samp_factor),
                       JDIMENSION(e.target.maxVSamp) * DCTSIZE);
        const JDIMENSION paddedWidth =
            divRoundUp(e.target.widthInBlocks[ci], comp.h_samp_factor) * comp.h_samp_factor;
        paddedHeight[ci] = divRoundUp(heightInBlocks, comp.v_samp_factor) * comp.v_samp_factor;
        e.arrays[ci] =
            (*e.c.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&e.c), JPOOL_IMAGE,
                                            FALSE, paddedWidth, paddedHeight[ci], paddedHeight[ci]);
    }
    (*e.c.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&e.c));
    // One access of every row: the band threads then write disjoint rows without going
    // through the memory manager's bookkeeping.
    for (int ci = 0; ci < e.c.num_components; ++ci) {
        e.target.rows[ci] = (*e.c.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&e.c),
                                                           e.arrays[ci], 0, paddedHeight[ci], TRUE);
    }
    return true;
}

bool writeAll(Encoder &e)
{
    if (setjmp(e.err.jump))
        return false;
    jpeg_write_coefficients(&e.c, e.arrays);
    jpeg_finish_compress(&e.c);
    return true;
}

} // namespace

QByteArray encodeJpeg(const QImage &source, int quality, QThreadPool *pool, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    if (source.isNull())
        return fail(QStringLiteral("there is no picture"));
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return fail(QStringLiteral("out of memory"));
    const int q = quality < 0 ? DefaultJpegQuality : qMin(quality, 100);

    Encoder e;
    QByteArray result;
    QString why;
    if (!setUp(e, image.width(), image.height(), q)) {
        why = QString::fromLocal8Bit(e.err.message);
    } else {
        const int mcuHeight = DCTSIZE * e.target.maxVSamp;
        const int mcuRows = (image.height() + mcuHeight - 1) / mcuHeight;
        // Bands of at least four MCU rows: below that the setup of a band costs more
        // than its share of the work.
        const int wanted = pool ? qBound(1, mcuRows / 4, qMax(1, pool->maxThreadCount())) : 1;
        const int perBand = (mcuRows + wanted - 1) / wanted * mcuHeight;
        std::vector<Band> bands;
        for (int first = 0; first < image.height(); first += perBand) {
            Band band;
            band.first = first;
            band.rows = qMin(perBand, image.height() - first);
            bands.push_back(band);
        }
        auto transform = [&](Band &band) { transformBand(image, q, e.target, band); };
        if (bands.size() == 1)
            transform(bands.front());
        else
            QtConcurrent::blockingMap(pool, bands, transform);
        for (const Band &band : bands) {
            if (!band.ok && why.isEmpty())
                why = QString::fromLocal8Bit(band.message);
        }
        if (why.isEmpty()) {
            if (writeAll(e))
                result = QByteArray(reinterpret_cast<const char *>(e.bytes), qsizetype(e.size));
            else
                why = QString::fromLocal8Bit(e.err.message);
        }
    }
    jpeg_destroy_compress(&e.c);
    std::free(e.bytes);
    if (result.isEmpty())
        return fail(why.isEmpty() ? QStringLiteral("the JPEG encoder failed") : why);
    return result;
}

} // namespace Capture
