#pragma once

// How close a decoded picture is to the pixels it was made from, and a screen full of
// small text to ask it of. Shared by the encoder's tests and the bench.
//
// SSIM as Wang, Bovik, Sheikh and Simoncelli (2004) define it: one 8-bit plane, 11x11
// Gaussian windows with sigma 1.5, K1 = 0.01, K2 = 0.03, L = 255, at full resolution (no
// downsampling first: that would hide the very strokes of text it is asked about), the
// mean over every window that lies wholly inside the picture.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace ImageQuality {

enum class Plane
{
    Luma,
    Cb,
    Cr,
};

// The plane as JPEG's YCbCr has it (BT.601, full range), rounded to 8 bits.
inline std::vector<float> plane(const QImage &source, Plane which)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    std::vector<float> out(size_t(image.width()) * size_t(image.height()));
    float *p = out.data();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            double v = 0;
            switch (which) {
            case Plane::Luma:
                v = 0.299 * r + 0.587 * g + 0.114 * b;
                break;
            case Plane::Cb:
                v = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
                break;
            case Plane::Cr:
                v = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
                break;
            }
            *p++ = float(std::lround(std::min(255.0, std::max(0.0, v))));
        }
    }
    return out;
}

namespace detail {

// Each row filtered with the window's weights, keeping only the columns whose window fits.
inline std::vector<float> filterRows(const std::vector<float> &in, int width, int height,
                                     const float *weights, int taps)
{
    const int outWidth = width - taps + 1;
    std::vector<float> out(size_t(outWidth) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const float *row = in.data() + size_t(y) * size_t(width);
        float *o = out.data() + size_t(y) * size_t(outWidth);
        for (int x = 0; x < outWidth; ++x) {
            float sum = 0;
            for (int k = 0; k < taps; ++k)
                sum += weights[k] * row[x + k];
            o[x] = sum;
        }
    }
    return out;
}

inline std::vector<float> filterColumns(const std::vector<float> &in, int width, int height,
                                        const float *weights, int taps)
{
    const int outHeight = height - taps + 1;
    std::vector<float> out(size_t(width) * size_t(outHeight), 0.0f);
    for (int y = 0; y < outHeight; ++y) {
        float *o = out.data() + size_t(y) * size_t(width);
        for (int k = 0; k < taps; ++k) {
            const float *row = in.data() + size_t(y + k) * size_t(width);
            for (int x = 0; x < width; ++x)
                o[x] += weights[k] * row[x];
        }
    }
    return out;
}

} // namespace detail

// Mean SSIM of two planes of width x height; -1 when they differ in size or are smaller
// than one window.
inline double ssim(const std::vector<float> &a, const std::vector<float> &b, int width, int height)
{
    constexpr int Taps = 11;
    if (a.size() != b.size() || a.size() != size_t(width) * size_t(height) || width < Taps ||
        height < Taps)
        return -1;
    float weights[Taps];
    double total = 0;
    for (int k = 0; k < Taps; ++k) {
        const double d = k - Taps / 2;
        weights[k] = float(std::exp(-d * d / (2 * 1.5 * 1.5)));
        total += weights[k];
    }
    for (float &w : weights)
        w = float(w / total);
    std::vector<float> aa(a.size()), bb(a.size()), ab(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        aa[i] = a[i] * a[i];
        bb[i] = b[i] * b[i];
        ab[i] = a[i] * b[i];
    }
    auto blur = [&](const std::vector<float> &in) {
        return detail::filterColumns(detail::filterRows(in, width, height, weights, Taps),
                                     width - Taps + 1, height, weights, Taps);
    };
    const std::vector<float> muA = blur(a), muB = blur(b), sAA = blur(aa), sBB = blur(bb),
                             sAB = blur(ab);
    constexpr double C1 = (0.01 * 255) * (0.01 * 255), C2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    for (size_t i = 0; i < muA.size(); ++i) {
        const double ma = muA[i], mb = muB[i];
        const double va = sAA[i] - ma * ma, vb = sBB[i] - mb * mb, cov = sAB[i] - ma * mb;
        sum += (2 * ma * mb + C1) * (2 * cov + C2) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
    }
    return sum / double(muA.size());
}

inline double ssim(const QImage &a, const QImage &b, Plane which = Plane::Luma)
{
    if (a.size() != b.size())
        return -1;
    return ssim(plane(a, which), plane(b, which), a.width(), a.height());
}

// A screen of small text as people work with it: code with coloured syntax on white, a
// dark terminal with coloured output, a menu bar, tabs and a coloured status bar, in the
// sizes of a desktop's UI fonts.
inline QImage screenText(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xfd, 0xfd, 0xfd));
    QPainter painter(&image);
    QRandomGenerator rng(29);
    const QStringList words = {
        QStringLiteral("int"),      QStringLiteral("return"),  QStringLiteral("const"),
        QStringLiteral("QString"),  QStringLiteral("capture"), QStringLiteral("thumbnail"),
        QStringLiteral("row"),      QStringLiteral("value"),   QStringLiteral("for"),
        QStringLiteral("encode"),   QStringLiteral("worker"),  QStringLiteral("if"),
        QStringLiteral("\"path\""), QStringLiteral("42"),      QStringLiteral("// why")};
    const QColor colours[] = {QColor(0x20, 0x20, 0x20), QColor(0x00, 0x00, 0xc0),
                              QColor(0xa3, 0x15, 0x15), QColor(0x00, 0x80, 0x00),
                              QColor(0x26, 0x7f, 0x99), QColor(0xaf, 0x00, 0xdb)};
    const QColor dark[] = {QColor(0xd4, 0xd4, 0xd4), QColor(0x6a, 0x99, 0x55),
                           QColor(0xdc, 0xdc, 0xaa), QColor(0xf4, 0x47, 0x47),
                           QColor(0x56, 0x9c, 0xd6)};
    auto line = [&](int count) {
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts << words[int(rng.bounded(words.size()))];
        return parts;
    };

    const int menuHeight = 24, statusHeight = 22;
    QFont ui(QStringLiteral("DejaVu Sans"));
    ui.setPixelSize(12);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(13);

    // Menu bar and tabs.
    painter.fillRect(0, 0, size.width(), menuHeight, QColor(0xf0, 0xf0, 0xf0));
    painter.setFont(ui);
    painter.setPen(Qt::black);
    painter.drawText(8, 17, QStringLiteral("File   Edit   View   Build   Debug   Tools   Help"));
    painter.fillRect(0, menuHeight, size.width(), 26, QColor(0xe4, 0xe4, 0xe4));
    for (int i = 0, x = 4; i < 6 && x < size.width(); ++i, x += 170) {
        painter.fillRect(x, menuHeight + 2, 166, 24, i == 1 ? Qt::white : QColor(0xd8, 0xd8, 0xd8));
        if (i == 1)
            painter.fillRect(x, menuHeight + 24, 166, 2, QColor(0x00, 0x7a, 0xcc));
        painter.setPen(i == 1 ? Qt::black : QColor(0x55, 0x55, 0x55));
        painter.drawText(x + 8, menuHeight + 19, QStringLiteral("capture%1.cpp").arg(i));
    }

    // Code on white with line numbers, over the left 60 %.
    const int codeRight = size.width() * 3 / 5;
    painter.setFont(mono);
    const QFontMetrics metrics(mono);
    for (int y = menuHeight + 44, n = 1; y < size.height() - statusHeight; y += 17, ++n) {
        painter.setPen(QColor(0x99, 0x99, 0x99));
        painter.drawText(6, y, QString::number(n).rightJustified(4));
        int x = 50 + 4 * metrics.horizontalAdvance(QLatin1Char(' ')) * int(rng.bounded(4));
        for (const QString &word : line(2 + int(rng.bounded(9)))) {
            if (x > codeRight - 60)
                break;
            painter.setPen(colours[rng.bounded(int(std::size(colours)))]);
            painter.drawText(x, y, word);
            x += metrics.horizontalAdvance(word + QLatin1Char(' '));
        }
    }

    // A dark terminal on the right.
    painter.fillRect(codeRight, menuHeight + 26, size.width() - codeRight,
                     size.height() - menuHeight - 26 - statusHeight, QColor(0x1e, 0x1e, 0x1e));
    QFont small = mono;
    small.setPixelSize(12);
    painter.setFont(small);
    for (int y = menuHeight + 44; y < size.height() - statusHeight; y += 15) {
        int x = codeRight + 8;
        for (const QString &word : line(3 + int(rng.bounded(10)))) {
            if (x > size.width() - 60)
                break;
            painter.setPen(dark[rng.bounded(int(std::size(dark)))]);
            painter.drawText(x, y, word);
            x += QFontMetrics(small).horizontalAdvance(word + QLatin1Char(' '));
        }
    }

    // White on a coloured status bar.
    painter.fillRect(0, size.height() - statusHeight, size.width(), statusHeight,
                     QColor(0x00, 0x7a, 0xcc));
    painter.setFont(ui);
    painter.setPen(Qt::white);
    painter.drawText(
        8, size.height() - 6,
        QStringLiteral("Ln 42, Col 7   UTF-8   LF   C++   main   0 errors, 3 warnings"));
    painter.end();
    return image;
}

} // namespace ImageQuality
