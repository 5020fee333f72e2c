#include "capture/jpegencoder.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

// A desktop grab is large and its one-pass encoding slow. The picture is cut into bands
// of whole MCU rows, which are independent but for the DC prediction, and a restart
// marker between two bands resets that. So, on the pool's threads:
//  1. each band is encoded with the standard tables and read back as DCT coefficients
//     (exactly those of a one-pass encoding: no step of the forward path looks across an
//     MCU row), and the Huffman symbols it will need are counted;
//  2. one set of Huffman tables is made from all counts, as libjpeg's optimiser does;
//  3. each band is entropy-coded with those tables, and the bands are joined with restart
//     markers into one baseline JPEG.
//
// libjpeg reports errors by longjmp: every function here that calls it keeps only plain C
// data between its setjmp and its calls.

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

// Position in a block of the k-th coefficient in zigzag order.
constexpr int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int Tables = 2; // luma and chroma, as jpeg_set_defaults assigns them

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

struct Counts
{
    long dc[Tables][257] = {};
    long ac[Tables][257] = {};
};

int bitsOf(int value)
{
    int n = 0;
    for (value = value < 0 ? -value : value; value; value >>= 1)
        ++n;
    return n;
}

// The symbols libjpeg's Huffman encoder emits for one block.
void countBlock(const JCOEF *block, int lastDc, long *dc, long *ac)
{
    ++dc[bitsOf(block[0] - lastDc)];
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int value = block[zigzag[k]];
        if (value == 0) {
            ++run;
            continue;
        }
        for (; run > 15; run -= 16)
            ++ac[0xF0];
        ++ac[(run << 4) + bitsOf(value)];
        run = 0;
    }
    if (run > 0)
        ++ac[0];
}

// One band: its own encoding, read back; it lives until the band is written again.
struct Band
{
    int first = 0; // first pixel row; a multiple of the MCU height
    int rows = 0;
    ErrorManager err;
    jpeg_decompress_struct d;
    jvirt_barray_ptr *coefficients = nullptr;
    unsigned char *standard = nullptr; // the encoding with the standard tables
    unsigned long standardSize = 0;
    unsigned char *bytes = nullptr; // the encoding with the shared tables
    unsigned long size = 0;
    Counts counts;
    bool ok = false;

    Band() { std::memset(&d, 0, sizeof d); }
    ~Band()
    {
        jpeg_destroy_decompress(&d);
        std::free(standard);
        std::free(bytes);
    }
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

// The blocks in the order of the interleaved scan, with the dummy blocks libjpeg adds at
// the right and bottom edges (no AC, the DC of the block before them in the MCU).
void countBand(Band &band)
{
    jpeg_decompress_struct &d = band.d;
    int lastDc[MAX_COMPONENTS] = {};
    JBLOCKARRAY rows[MAX_COMPONENTS][MAX_SAMP_FACTOR];
    const JDIMENSION mcuRows = (d.image_height + JDIMENSION(d.max_v_samp_factor * DCTSIZE) - 1) /
                               JDIMENSION(d.max_v_samp_factor * DCTSIZE);
    const JDIMENSION mcusPerRow = (d.image_width + JDIMENSION(d.max_h_samp_factor * DCTSIZE) - 1) /
                                  JDIMENSION(d.max_h_samp_factor * DCTSIZE);
    for (JDIMENSION mcuRow = 0; mcuRow < mcuRows; ++mcuRow) {
        for (int ci = 0; ci < d.num_components; ++ci) {
            const jpeg_component_info &comp = d.comp_info[ci];
            const JDIMENSION first = mcuRow * JDIMENSION(comp.v_samp_factor);
            const JDIMENSION available =
                first < comp.height_in_blocks
                    ? qMin<JDIMENSION>(comp.v_samp_factor, comp.height_in_blocks - first)
                    : 0;
            for (JDIMENSION v = 0; v < available; ++v) {
                rows[ci][v] = (*d.mem->access_virt_barray)(
                    reinterpret_cast<j_common_ptr>(&d), band.coefficients[ci], first + v, 1, FALSE);
            }
            for (int v = int(available); v < comp.v_samp_factor; ++v)
                rows[ci][v] = nullptr;
        }
        for (JDIMENSION mcu = 0; mcu < mcusPerRow; ++mcu) {
            for (int ci = 0; ci < d.num_components; ++ci) {
                const jpeg_component_info &comp = d.comp_info[ci];
                long *dc = band.counts.dc[comp.dc_tbl_no];
                long *ac = band.counts.ac[comp.ac_tbl_no];
                int previous = lastDc[ci];
                for (int v = 0; v < comp.v_samp_factor; ++v) {
                    for (int h = 0; h < comp.h_samp_factor; ++h) {
                        const JDIMENSION col = mcu * JDIMENSION(comp.h_samp_factor) + JDIMENSION(h);
                        if (rows[ci][v] && col < comp.width_in_blocks) {
                            const JCOEF *block = rows[ci][v][0][col];
                            countBlock(block, lastDc[ci], dc, ac);
                            previous = lastDc[ci] = block[0];
                        } else {
                            ++dc[bitsOf(previous - lastDc[ci])];
                            ++ac[0];
                            lastDc[ci] = previous;
                        }
                    }
                }
            }
        }
    }
}

// Stage 1 of a band.
void transformBand(const QImage &image, int quality, Band &band)
{
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    useErrorManager(band.err);
    c.err = &band.err.pub;
    band.d.err = &band.err.pub;
    if (setjmp(band.err.jump)) {
        jpeg_destroy_compress(&c);
        return;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &band.standard, &band.standardSize);
    setParameters(&c, image.width(), band.rows, quality);
    jpeg_start_compress(&c, TRUE);
    writeRows(&c, image, band.first, band.rows);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);

    jpeg_create_decompress(&band.d);
    jpeg_mem_src(&band.d, band.standard, band.standardSize);
    jpeg_read_header(&band.d, TRUE);
    band.coefficients = jpeg_read_coefficients(&band.d);
    countBand(band);
    band.ok = true;
}

// As libjpeg's jpeg_gen_optimal_table (JPEG Annex K.2), so the tables are those its own
// optimiser would make from the same counts.
void optimalTable(JHUFF_TBL *table, long counts[257])
{
    constexpr int MaxLength = 32;
    UINT8 bits[MaxLength + 1] = {};
    int codeSize[257] = {};
    int others[257];
    std::fill(std::begin(others), std::end(others), -1);
    counts[256] = 1; // no real symbol gets the all-ones code
    for (;;) {
        int c1 = -1, c2 = -1;
        long v = 1000000000L;
        for (int i = 0; i <= 256; ++i) {
            if (counts[i] && counts[i] <= v) {
                v = counts[i];
                c1 = i;
            }
        }
        v = 1000000000L;
        for (int i = 0; i <= 256; ++i) {
            if (counts[i] && counts[i] <= v && i != c1) {
                v = counts[i];
                c2 = i;
            }
        }
        if (c2 < 0)
            break;
        counts[c1] += counts[c2];
        counts[c2] = 0;
        ++codeSize[c1];
        while (others[c1] >= 0) {
            c1 = others[c1];
            ++codeSize[c1];
        }
        others[c1] = c2;
        ++codeSize[c2];
        while (others[c2] >= 0) {
            c2 = others[c2];
            ++codeSize[c2];
        }
    }
    for (int i = 0; i <= 256; ++i) {
        if (codeSize[i])
            ++bits[qMin(codeSize[i], MaxLength)];
    }
    // No code longer than 16 bits.
    int i = MaxLength;
    for (; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0)
                --j;
            bits[i] -= 2;
            ++bits[i - 1];
            bits[j + 1] += 2;
            --bits[j];
        }
    }
    while (bits[i] == 0)
        --i;
    --bits[i]; // the reserved symbol's code
    std::memcpy(table->bits, bits, sizeof table->bits);
    int p = 0;
    for (int length = 1; length <= MaxLength; ++length) {
        for (int symbol = 0; symbol <= 255; ++symbol) {
            if (codeSize[symbol] == length)
                table->huffval[p++] = UINT8(symbol);
        }
    }
    table->sent_table = FALSE;
}

struct Shared
{
    int width = 0;
    int quality = 0;
    JHUFF_TBL dc[Tables];
    JHUFF_TBL ac[Tables];
};

// Stage 3 of a band: its coefficients with the shared tables.
void writeBand(const Shared &shared, Band &band)
{
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    useErrorManager(band.err);
    c.err = &band.err.pub;
    band.ok = false;
    if (setjmp(band.err.jump)) {
        jpeg_destroy_compress(&c);
        return;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &band.bytes, &band.size);
    setParameters(&c, shared.width, band.rows, shared.quality);
    for (int t = 0; t < Tables; ++t) {
        *c.dc_huff_tbl_ptrs[t] = shared.dc[t];
        *c.ac_huff_tbl_ptrs[t] = shared.ac[t];
    }
    jpeg_write_coefficients(&c, band.coefficients);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    band.ok = true;
}

// Where the entropy-coded data of a one-scan JPEG starts, and the offset of its frame
// header's height; 0 when the stream is not as libjpeg writes it.
size_t scanStart(const unsigned char *data, size_t size, size_t *heightAt)
{
    size_t pos = 2; // after SOI
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const unsigned char marker = data[pos + 1];
        const size_t length = size_t(data[pos + 2]) << 8 | data[pos + 3];
        if (marker == 0xC0 && heightAt)
            *heightAt = pos + 5;
        if (marker == 0xDA)
            return pos + 2 + length;
        pos += 2 + length;
    }
    return 0;
}

// One pass over the whole picture on the calling thread: without a pool, or for a picture
// too small to be worth bands.
QByteArray encodeOnePass(const QImage &image, int quality, QString *why)
{
    ErrorManager err;
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    useErrorManager(err);
    c.err = &err.pub;
    bool ok = false;
    if (setjmp(err.jump) == 0) {
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &bytes, &size);
        setParameters(&c, image.width(), image.height(), quality);
        c.optimize_coding = TRUE;
        jpeg_start_compress(&c, TRUE);
        writeRows(&c, image, 0, image.height());
        jpeg_finish_compress(&c);
        ok = true;
    }
    jpeg_destroy_compress(&c);
    QByteArray result;
    if (ok)
        result = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size));
    else
        *why = QString::fromLocal8Bit(err.message);
    std::free(bytes);
    return result;
}

// The band layout libjpeg gives a picture of this width at this quality.
struct Layout
{
    int mcuHeight = 16;
    int mcusPerRow = 0;
};

Layout layoutFor(int width, int quality)
{
    Layout layout;
    ErrorManager err;
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    useErrorManager(err);
    c.err = &err.pub;
    if (setjmp(err.jump) == 0) {
        jpeg_create_compress(&c);
        setParameters(&c, width, 16, quality);
        int maxH = 1, maxV = 1;
        for (int ci = 0; ci < c.num_components; ++ci) {
            maxH = qMax(maxH, c.comp_info[ci].h_samp_factor);
            maxV = qMax(maxV, c.comp_info[ci].v_samp_factor);
        }
        layout.mcuHeight = DCTSIZE * maxV;
        layout.mcusPerRow = (width + DCTSIZE * maxH - 1) / (DCTSIZE * maxH);
    }
    jpeg_destroy_compress(&c);
    return layout;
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
    if (image.width() > 65500 || image.height() > 65500)
        return fail(QStringLiteral("the picture is too large for JPEG"));
    const int q = quality < 0 ? DefaultJpegQuality : qMin(quality, 100);

    const Layout layout = layoutFor(image.width(), q);
    const int mcuRows = (image.height() + layout.mcuHeight - 1) / layout.mcuHeight;
    // Bands of at least four MCU rows: below that a band's setup costs more than its
    // share of the work. A restart interval counts at most 65535 MCUs.
    int bands = pool ? qBound(1, mcuRows / 4, qMax(1, pool->maxThreadCount())) : 1;
    int perBand = (mcuRows + bands - 1) / bands;
    if (bands > 1 && perBand * layout.mcusPerRow > 65535)
        perBand = qMax(1, 65535 / layout.mcusPerRow);
    bands = (mcuRows + perBand - 1) / perBand;
    QString why;
    if (bands == 1) {
        QByteArray bytes = encodeOnePass(image, q, &why);
        return bytes.isEmpty() ? fail(why) : bytes;
    }

    std::vector<std::unique_ptr<Band>> parts;
    for (int i = 0; i < bands; ++i) {
        auto band = std::make_unique<Band>();
        band->first = i * perBand * layout.mcuHeight;
        band->rows = qMin(perBand * layout.mcuHeight, image.height() - band->first);
        parts.push_back(std::move(band));
    }
    auto failedBand = [&]() -> const Band * {
        for (const auto &band : parts) {
            if (!band->ok)
                return band.get();
        }
        return nullptr;
    };
    QtConcurrent::blockingMap(pool, parts,
                              [&](std::unique_ptr<Band> &band) { transformBand(image, q, *band); });
    if (const Band *bad = failedBand())
        return fail(QString::fromLocal8Bit(bad->err.message));

    Shared shared;
    shared.width = image.width();
    shared.quality = q;
    for (int t = 0; t < Tables; ++t) {
        long dc[257] = {}, ac[257] = {};
        for (const auto &band : parts) {
            for (int s = 0; s < 257; ++s) {
                dc[s] += band->counts.dc[t][s];
                ac[s] += band->counts.ac[t][s];
            }
        }
        optimalTable(&shared.dc[t], dc);
        optimalTable(&shared.ac[t], ac);
    }
    QtConcurrent::blockingMap(pool, parts,
                              [&](std::unique_ptr<Band> &band) { writeBand(shared, *band); });
    if (const Band *bad = failedBand())
        return fail(QString::fromLocal8Bit(bad->err.message));

    // The first band's headers, told the whole height and the restart interval, then the
    // scans of all bands with a restart marker between each two.
    size_t heightAt = 0;
    const size_t firstScan = scanStart(parts[0]->bytes, parts[0]->size, &heightAt);
    if (!firstScan || !heightAt)
        return fail(QStringLiteral("unexpected JPEG stream"));
    QByteArray out;
    size_t total = firstScan + 6;
    for (const auto &band : parts)
        total += band->size;
    out.reserve(qsizetype(total));
    // Headers up to the start-of-scan marker, which follows them directly.
    size_t sosAt = 2;
    while (sosAt + 4 <= firstScan && parts[0]->bytes[sosAt + 1] != 0xDA)
        sosAt += 2 + (size_t(parts[0]->bytes[sosAt + 2]) << 8 | parts[0]->bytes[sosAt + 3]);
    out.append(reinterpret_cast<const char *>(parts[0]->bytes), qsizetype(sosAt));
    out[qsizetype(heightAt)] = char(image.height() >> 8);
    out[qsizetype(heightAt + 1)] = char(image.height() & 0xFF);
    const int interval = perBand * layout.mcusPerRow;
    const char restart[6] = {char(0xFF), char(0xDD),          0,
                             4,          char(interval >> 8), char(interval & 0xFF)};
    out.append(restart, 6);
    out.append(reinterpret_cast<const char *>(parts[0]->bytes + sosAt),
               qsizetype(firstScan - sosAt));
    for (size_t i = 0; i < parts.size(); ++i) {
        const Band &band = *parts[i];
        const size_t start = i == 0 ? firstScan : scanStart(band.bytes, band.size, nullptr);
        if (!start || band.size < start + 2)
            return fail(QStringLiteral("unexpected JPEG stream"));
        if (i > 0) {
            const char marker[2] = {char(0xFF), char(0xD0 + (i - 1) % 8)};
            out.append(marker, 2);
        }
        // Without the band's end-of-image marker.
        out.append(reinterpret_cast<const char *>(band.bytes + start),
                   qsizetype(band.size - start - 2));
    }
    out.append("\xFF\xD9", 2);
    return out;
}

} // namespace Capture
