#include "reports/ziparchive.h"

#include <QFile>

#include <zip.h>

namespace {

QString openError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString errorOf(zip_t *archive)
{
    return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(archive)));
}

} // namespace

ZipWriter::ZipWriter(const QString &path)
{
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip)
        m_error = openError(code);
}

ZipWriter::~ZipWriter()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipWriter::add(const QString &name, const QByteArray &bytes, Compression compression,
                    const QDateTime &time)
{
    if (!m_zip)
        return false;
    m_kept << bytes;
    zip_source_t *source =
        zip_source_buffer(m_zip, m_kept.last().constData(), zip_uint64_t(bytes.size()), 0);
    if (!source) {
        m_error = errorOf(m_zip);
        return false;
    }
    return add(name, source, compression, time);
}

bool ZipWriter::addFile(const QString &name, const QString &file, Compression compression,
                        const QDateTime &time)
{
    if (!m_zip)
        return false;
    zip_source_t *source = zip_source_file(m_zip, QFile::encodeName(file).constData(), 0, -1);
    if (!source) {
        m_error = QStringLiteral("%1: %2").arg(file, errorOf(m_zip));
        return false;
    }
    return add(name, source, compression, time);
}

bool ZipWriter::add(const QString &name, zip_source_t *source, Compression compression,
                    const QDateTime &time)
{
    const zip_int64_t index =
        zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        m_error = errorOf(m_zip);
        return false;
    }
    if (zip_set_file_compression(m_zip, zip_uint64_t(index),
                                 compression == Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) < 0 ||
        zip_file_set_mtime(m_zip, zip_uint64_t(index), time_t(time.toSecsSinceEpoch()), 0) < 0) {
        m_error = errorOf(m_zip);
        return false;
    }
    return true;
}

bool ZipWriter::close()
{
    if (!m_zip)
        return false;
    if (zip_close(m_zip) < 0) {
        m_error = errorOf(m_zip);
        return false;
    }
    m_zip = nullptr;
    m_kept.clear();
    return true;
}

ZipReader::ZipReader(const QString &path)
{
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        m_error = openError(code);
        return;
    }
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        m_names << (name ? QString::fromUtf8(name) : QString());
    }
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

qint64 ZipReader::size(int index) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!m_zip || zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) < 0 ||
        !(stat.valid & ZIP_STAT_SIZE)) {
        return -1;
    }
    return qint64(stat.size);
}

bool ZipReader::read(int index, const std::function<void(const QByteArray &)> &piece,
                     QString *error) const
{
    zip_file_t *file = m_zip ? zip_fopen_index(m_zip, zip_uint64_t(index), 0) : nullptr;
    if (!file) {
        *error = m_zip ? errorOf(m_zip) : m_error;
        return false;
    }
    QByteArray buffer(1 << 16, '\0');
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0) {
            *error = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(file)));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        piece(QByteArray::fromRawData(buffer.constData(), qsizetype(got)));
    }
    zip_fclose(file);
    return ok;
}

std::optional<QByteArray> ZipReader::read(int index, QString *error) const
{
    QByteArray whole;
    if (!read(
            index, [&whole](const QByteArray &piece) { whole += piece; }, error))
        return std::nullopt;
    return whole;
}
