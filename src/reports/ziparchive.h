#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct zip;
struct zip_source;
typedef struct zip_source zip_source_t;

// A zip file written entry by entry through libzip. Nothing is on the disk under path
// until close() has succeeded; a writer that goes without it leaves no file.
class ZipWriter
{
public:
    enum Compression
    {
        Store,   // what is compressed already: JPEG
        Deflate, // text
    };

    // Empties the file at path when there is one.
    explicit ZipWriter(const QString &path);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    QString error() const { return m_error; }

    // False with error() set when the entry cannot be added.
    bool add(const QString &name, const QByteArray &bytes, Compression compression,
             const QDateTime &time);
    // The file is read when the zip is closed.
    bool addFile(const QString &name, const QString &file, Compression compression,
                 const QDateTime &time);
    // Writes the whole zip; false with error() set when it cannot.
    bool close();

private:
    // Adds source (taken over, freed on failure) as name, with its compression and time.
    bool add(const QString &name, zip_source_t *source, Compression compression,
             const QDateTime &time);

    zip *m_zip = nullptr;
    QString m_error;
    QList<QByteArray> m_kept; // libzip reads the buffers only when it closes
};

// A zip file read through libzip, its structure checked as it is opened.
class ZipReader
{
public:
    explicit ZipReader(const QString &path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    QString error() const { return m_error; }

    // Every entry's name in the zip's order, duplicates as they are.
    const QStringList &names() const { return m_names; }
    // The entry's size unpacked, as the zip states it; -1 when it cannot be read.
    qint64 size(int index) const;
    // The bytes of the entry at index (of names()) in pieces, as they are read; false with
    // error set when they cannot be (a damaged entry, or one whose CRC does not match).
    bool read(int index, const std::function<void(const QByteArray &)> &piece,
              QString *error) const;
    // The whole entry; none with error set when it cannot be read.
    std::optional<QByteArray> read(int index, QString *error) const;

private:
    zip *m_zip = nullptr;
    QString m_error;
    QStringList m_names;
};
