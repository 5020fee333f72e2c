#include "reports/evidencebundle.h"

#include "reports/signingkey.h"
#include "reports/timesheet.h"
#include "reports/ziparchive.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace EvidenceBundle {

namespace {

constexpr char formatName[] = "brisko-tolvy-bundle";
constexpr int formatVersion = 1;
// The lists, the key and the signatures are read whole; a bundle from a stranger whose
// manifest unpacks to gigabytes is refused instead.
constexpr qint64 smallFileLimit = 64 << 20;

QString isoTime(const QDateTime &time, const QTimeZone &zone)
{
    return time.toTimeZone(zone).toString(Qt::ISODate);
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A file in the zip, as the manifest and SHA256SUMS list it.
struct Listed
{
    QString name;
    qint64 bytes = 0;
    QByteArray sha256; // hex
};

QByteArray sumsOf(const QList<Listed> &files)
{
    QByteArray text;
    for (const Listed &file : files)
        text += file.sha256 + "  " + file.name.toUtf8() + '\n';
    return text;
}

// SHA256SUMS as sha256sum writes it: name by name, the hash in lower-case hex; text mode
// ("  ") or binary mode (" *"). False when a line is none of these.
bool parseSums(const QByteArray &text, QMap<QString, QByteArray> *sums, QString *why)
{
    static const QRegularExpression line(QStringLiteral("^([0-9a-fA-F]{64}) [ *](.+)$"));
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty() && i == lines.size() - 1)
            break;
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(lines.at(i)));
        if (!match.hasMatch()) {
            *why = QStringLiteral("line %1 is not a checksum line").arg(i + 1);
            return false;
        }
        const QString name = match.captured(2);
        if (sums->contains(name)) {
            *why = QStringLiteral("%1 is listed twice").arg(name);
            return false;
        }
        sums->insert(name, match.captured(1).toLower().toLatin1());
    }
    return true;
}

// Puts from in the place of to, replacing what is there.
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    std::error_code code;
    std::filesystem::rename(std::filesystem::u8path(from.toUtf8().toStdString()),
                            std::filesystem::u8path(to.toUtf8().toStdString()), code);
    if (code)
        *error = QString::fromLocal8Bit(code.message().c_str());
    return !code;
}

} // namespace

QList<Picture> pictures(const Timesheet &sheet, bool fullImages)
{
    QList<Picture> result;
    QSet<qint64> seen;
    for (const TimesheetEntry &entry : sheet.entries()) {
        if (!entry.billable)
            continue;
        for (const Storage::Screenshot &shot : entry.screenshots) {
            if (seen.contains(shot.sid))
                continue;
            seen.insert(shot.sid);
            // The same choice as the JSON's, which names each file by where it is here.
            const QString file = TimesheetExport::evidenceFile(shot, !fullImages);
            if (!file.isEmpty()) {
                result.append(
                    {shot.sid, file, QLatin1String(ScreenshotFolder) + QFileInfo(file).fileName()});
            }
        }
    }
    return result;
}

bool write(const Timesheet &sheet, const SigningKey &key, const QString &path,
           const Options &options, QString *error)
{
    const QDateTime exported =
        options.exported.isValid() ? options.exported : QDateTime::currentDateTime();
    QList<Listed> listed;

    // The screenshots are read once here, for their hashes, and again as the zip is
    // written; the check of the finished zip below sees any change in between.
    const QList<Picture> shots = pictures(sheet, options.fullImages);
    QList<Listed> shotFiles;
    QSet<QString> names;
    for (const Picture &picture : shots) {
        if (names.contains(picture.name)) {
            *error = QStringLiteral("two screenshots have the file name %1.").arg(picture.name);
            return false;
        }
        names.insert(picture.name);
        QFile file(picture.file);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(picture.file, file.errorString());
            return false;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file)) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(picture.file, file.errorString());
            return false;
        }
        shotFiles.append({picture.name, file.size(), hash.result().toHex()});
    }

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = scratch.errorString();
        return false;
    }
    const QString pdfPath = scratch.filePath(QLatin1String(PdfName));
    TimesheetExport::PdfOptions pdfOptions;
    pdfOptions.screenshots = options.pdfScreenshots;
    pdfOptions.publicKeyPem = QString::fromLatin1(key.publicKeyPem());
    pdfOptions.fingerprint = key.fingerprint();
    if (!TimesheetExport::writePdf(sheet, pdfPath, error, pdfOptions))
        return false;
    QFile pdfFile(pdfPath);
    if (!pdfFile.open(QIODevice::ReadOnly)) {
        *error = pdfFile.errorString();
        return false;
    }
    const QByteArray pdf = pdfFile.readAll();
    const QByteArray csv = TimesheetExport::toCsv(sheet);
    TimesheetExport::EvidenceFiles evidence;
    evidence.thumbnails = !options.fullImages;
    evidence.folder = QString::fromLatin1(ScreenshotFolder).chopped(1);
    const QByteArray json = TimesheetExport::toJson(sheet, evidence);
    const QByteArray pem = key.publicKeyPem();

    struct Text
    {
        const char *name;
        const QByteArray &bytes;
    };
    const Text texts[] = {{PdfName, pdf}, {CsvName, csv}, {JsonName, json}};
    for (const Text &text : texts)
        listed.append({QLatin1String(text.name), text.bytes.size(), sha256Hex(text.bytes)});
    listed += shotFiles;
    listed.append({QLatin1String(KeyName), pem.size(), sha256Hex(pem)});

    QJsonArray files;
    for (const Listed &file : std::as_const(listed)) {
        files.append(QJsonObject{{"name", file.name},
                                 {"bytes", file.bytes},
                                 {"sha256", QString::fromLatin1(file.sha256)}});
    }
    const QJsonObject root{
        {"format", QLatin1String(formatName)},
        {"format_version", formatVersion},
        {"program", QStringLiteral("Brisko Tolvy")},
        {"version", QLatin1String(TOLVY_VERSION)},
        {"exported", isoTime(exported, sheet.zone())},
        {"from", isoTime(sheet.range().from, sheet.zone())},
        {"to", isoTime(sheet.range().to, sheet.zone())},
        {"project", options.project.isEmpty() ? QJsonValue() : QJsonValue(options.project)},
        {"screenshots",
         options.fullImages ? QStringLiteral("full images") : QStringLiteral("thumbnails")},
        {"public_key", QString::fromLatin1(key.publicKey().toBase64())},
        {"fingerprint", key.fingerprint()},
        {"files", files}};
    const QByteArray manifest = QJsonDocument(root).toJson(QJsonDocument::Indented);
    const QByteArray manifestSignature = key.sign(manifest);
    listed.append({QLatin1String(ManifestName), manifest.size(), sha256Hex(manifest)});
    listed.append({QLatin1String(ManifestSignatureName), manifestSignature.size(),
                   sha256Hex(manifestSignature)});
    const QByteArray sums = sumsOf(listed);
    const QByteArray sumsSignature = key.sign(sums);

    // Beside the target, so the rename at the end stays on one file system; made by us
    // for the owner alone, which libzip keeps for the file it renames over it.
    const QString part =
        path + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 0, 16);
    struct Cleanup
    {
        QString path;
        ~Cleanup()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{part};
    {
        QFile reserve(part);
        if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            cleanup.path.clear();
            *error = reserve.errorString();
            return false;
        }
    }
    ZipWriter zip(part);
    bool added = zip.isOpen();
    for (const Text &text : texts)
        added =
            added && zip.add(QLatin1String(text.name), text.bytes, ZipWriter::Deflate, exported);
    for (const Picture &picture : shots)
        added = added && zip.addFile(picture.name, picture.file, ZipWriter::Store, exported);
    const Text signing[] = {{KeyName, pem},
                            {ManifestName, manifest},
                            {ManifestSignatureName, manifestSignature},
                            {SumsName, sums},
                            {SumsSignatureName, sumsSignature}};
    for (const Text &text : signing)
        added =
            added && zip.add(QLatin1String(text.name), text.bytes, ZipWriter::Deflate, exported);
    if (!added || !zip.close()) {
        *error = zip.error();
        return false;
    }

    const Verification check = verify(part);
    if (!check.ok() || check.fingerprint != key.fingerprint()) {
        QStringList what;
        for (const FileCheck &file : check.files) {
            if (file.state != FileCheck::Ok)
                what << file.name + QStringLiteral(": ") + file.why;
        }
        *error =
            QStringLiteral("the bundle did not verify as it was written (%1).")
                .arg(check.problem.isEmpty() ? what.join(QStringLiteral("; ")) : check.problem);
        return false;
    }
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!replaceFile(part, path, error))
        return false;
    cleanup.path.clear();
    return true;
}

bool Verification::ok() const
{
    if (!problem.isEmpty() || files.isEmpty())
        return false;
    return std::all_of(files.begin(), files.end(),
                       [](const FileCheck &file) { return file.state == FileCheck::Ok; });
}

QString stateName(FileCheck::State state)
{
    switch (state) {
    case FileCheck::Ok:
        return QStringLiteral("OK");
    case FileCheck::Changed:
        return QStringLiteral("CHANGED");
    case FileCheck::Missing:
        return QStringLiteral("MISSING");
    case FileCheck::NotListed:
        return QStringLiteral("NOT LISTED");
    }
    return {};
}

Verification verify(const QString &path)
{
    Verification result;
    if (!QFileInfo(path).isFile()) {
        result.problem = QStringLiteral("there is no file %1.").arg(path);
        return result;
    }
    const ZipReader zip(path);
    if (!zip.isOpen()) {
        result.problem =
            QStringLiteral("%1 cannot be read as a zip file: %2.").arg(path, zip.error());
        return result;
    }
    const QStringList &names = zip.names();
    QMap<QString, int> indexOf;
    QSet<QString> twice;
    for (int i = 0; i < names.size(); ++i) {
        if (indexOf.contains(names.at(i)))
            twice.insert(names.at(i));
        else
            indexOf.insert(names.at(i), i);
    }
    if (!indexOf.contains(QLatin1String(SumsName)) &&
        !indexOf.contains(QLatin1String(ManifestName))) {
        result.problem = QStringLiteral("%1 is not a timesheet bundle: it holds neither %2 nor %3.")
                             .arg(path, QLatin1String(SumsName), QLatin1String(ManifestName));
        return result;
    }
    // The small files of the bundle itself; a missing one reads as empty.
    auto small = [&](const char *name) {
        const int index = indexOf.value(QLatin1String(name), -1);
        QString ignored;
        const auto bytes = index >= 0 && zip.size(index) <= smallFileLimit
                               ? zip.read(index, &ignored)
                               : std::optional<QByteArray>();
        return bytes.value_or(QByteArray());
    };
    const QByteArray pem = small(KeyName);
    const QByteArray sums = small(SumsName);
    const QByteArray manifest = small(ManifestName);
    const QByteArray publicKey = SigningKey::publicKeyFromPem(pem);
    if (!publicKey.isEmpty())
        result.fingerprint = SigningKey::fingerprintOf(publicKey);
    const bool sumsSigned = SigningKey::verify(sums, small(SumsSignatureName), publicKey);
    const bool manifestSigned =
        SigningKey::verify(manifest, small(ManifestSignatureName), publicKey);

    QMap<QString, QByteArray> listedSums;
    QString sumsWrong;
    const bool sumsRead = parseSums(sums, &listedSums, &sumsWrong);
    QMap<QString, Listed> listedManifest;
    const QJsonObject root = QJsonDocument::fromJson(manifest).object();
    const bool manifestRead =
        root.value(QLatin1String("format")).toString() == QLatin1String(formatName) &&
        root.value(QLatin1String("files")).isArray();
    for (const QJsonValue &value : root.value(QLatin1String("files")).toArray()) {
        const QJsonObject file = value.toObject();
        const QString name = file.value(QLatin1String("name")).toString();
        listedManifest.insert(name, {name, qint64(file.value(QLatin1String("bytes")).toDouble(-1)),
                                     file.value(QLatin1String("sha256")).toString().toLatin1()});
    }
    const QByteArray manifestKey =
        QByteArray::fromBase64(root.value(QLatin1String("public_key")).toString().toLatin1());
    // What only the manifest does not list: itself and its signature.
    const QSet<QString> outsideManifest{QLatin1String(ManifestName),
                                        QLatin1String(ManifestSignatureName)};

    auto add = [&result](const QString &name, FileCheck::State state, const QString &why = {}) {
        result.files.append({name, state, why});
    };
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (indexOf.value(name) != i)
            continue;
        if (twice.contains(name)) {
            add(name, FileCheck::Changed, QStringLiteral("the zip holds it more than once"));
            continue;
        }
        if (name == QLatin1String(SumsName)) {
            if (!sumsSigned)
                add(name, FileCheck::Changed,
                    QStringLiteral("its signature %1 does not match it").arg(SumsSignatureName));
            else if (!sumsRead)
                add(name, FileCheck::Changed, sumsWrong);
            else
                add(name, FileCheck::Ok);
            continue;
        }
        if (name == QLatin1String(SumsSignatureName)) {
            if (sumsSigned)
                add(name, FileCheck::Ok);
            else
                add(name, FileCheck::Changed,
                    QStringLiteral("it is not the signature of %1 by %2").arg(SumsName, KeyName));
            continue;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 bytes = 0;
        QString readError;
        if (!zip.read(
                i,
                [&](const QByteArray &piece) {
                    hash.addData(piece);
                    bytes += piece.size();
                },
                &readError)) {
            add(name, FileCheck::Changed, QStringLiteral("it cannot be read: %1").arg(readError));
            continue;
        }
        const QByteArray sha256 = hash.result().toHex();
        const bool inManifest = outsideManifest.contains(name) || listedManifest.contains(name);
        if (!listedSums.contains(name) || !inManifest) {
            add(name, FileCheck::NotListed,
                !listedSums.contains(name) ? QStringLiteral("%1 does not list it").arg(SumsName)
                                           : QStringLiteral("the manifest does not list it"));
        } else if (listedSums.value(name) != sha256) {
            add(name, FileCheck::Changed,
                QStringLiteral("its SHA-256 is not the one in %1").arg(SumsName));
        } else if (!outsideManifest.contains(name) &&
                   (listedManifest.value(name).sha256 != sha256 ||
                    listedManifest.value(name).bytes != bytes)) {
            add(name, FileCheck::Changed,
                QStringLiteral("its size or SHA-256 is not the one in the manifest"));
        } else if (outsideManifest.contains(name) && !manifestSigned) {
            add(name, FileCheck::Changed,
                QStringLiteral("%1 is not the signature of %2 by %3")
                    .arg(ManifestSignatureName, ManifestName, KeyName));
        } else if (name == QLatin1String(ManifestName) && !manifestRead) {
            add(name, FileCheck::Changed, QStringLiteral("it is not a manifest of a bundle"));
        } else if (name == QLatin1String(KeyName) && publicKey.isEmpty()) {
            add(name, FileCheck::Changed, QStringLiteral("it holds no Ed25519 public key"));
        } else if (name == QLatin1String(KeyName) && manifestKey != publicKey) {
            add(name, FileCheck::Changed, QStringLiteral("it is not the key the manifest names"));
        } else {
            add(name, FileCheck::Ok);
        }
    }
    // What is listed or belongs to every bundle and is not there.
    QStringList expected{QLatin1String(KeyName), QLatin1String(ManifestName),
                         QLatin1String(ManifestSignatureName), QLatin1String(SumsName),
                         QLatin1String(SumsSignatureName)};
    expected += listedSums.keys();
    expected += listedManifest.keys();
    QSet<QString> told;
    for (const QString &name : std::as_const(expected)) {
        if (indexOf.contains(name) || told.contains(name))
            continue;
        told.insert(name);
        add(name, FileCheck::Missing, QStringLiteral("it is listed but not in the zip"));
    }
    return result;
}

int runVerify(const QString &path)
{
    const Verification check = verify(path);
    if (!check.problem.isEmpty()) {
        std::fputs(
            QStringLiteral("brisko-tolvy: %1\n").arg(check.problem).toLocal8Bit().constData(),
            stderr);
        return 1;
    }
    QString out;
    int wrong = 0;
    for (const FileCheck &file : check.files) {
        out += QStringLiteral("%1 %2").arg(stateName(file.state), -10).arg(file.name);
        if (file.state != FileCheck::Ok) {
            out += QStringLiteral(": ") + file.why;
            ++wrong;
        }
        out += QLatin1Char('\n');
    }
    out += check.fingerprint.isEmpty()
               ? QStringLiteral("The bundle holds no public key.\n")
               : QStringLiteral("Key fingerprint: %1\n"
                                "Compare it with the fingerprint you were given by other means "
                                "than this bundle.\n")
                     .arg(check.fingerprint);
    out += check.ok() ? QStringLiteral("Every file is as it was signed.\n")
                      : QStringLiteral("The bundle does not hold: %1 of its files changed, "
                                       "missing or not listed.\n")
                            .arg(wrong);
    std::fputs(out.toLocal8Bit().constData(), stdout);
    return check.ok() ? 0 : 1;
}

int run(const Request &request, const QString &databasePath)
{
    if (request.sheet.output.isEmpty()) {
        std::fputs("brisko-tolvy: a bundle needs --output FILE.\n", stderr);
        return 2;
    }
    return TimesheetExport::run(request.sheet, databasePath,
                                [&request, &databasePath](const Timesheet &sheet, QString *error) {
                                    const std::optional<SigningKey> key = SigningKey::loadOrCreate(
                                        QFileInfo(databasePath).absolutePath(), error);
                                    if (!key)
                                        return false;
                                    Options options;
                                    options.pdfScreenshots = request.sheet.pdf.screenshots;
                                    options.fullImages = request.fullImages;
                                    options.project = request.sheet.project;
                                    return write(sheet, *key, request.sheet.output, options, error);
                                });
}

} // namespace EvidenceBundle
