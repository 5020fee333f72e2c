#include "mounts.h"
#include "reports/evidencebundle.h"
#include "reports/signingkey.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "storage/screenshotstore.h"
#include "testmain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// A program run to its end in folder (or here); the program's own binary by default.
Run run(const QStringList &arguments, const QString &program = QString(),
        const QString &folder = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program.isEmpty() ? qEnvironmentVariable("TOLVY_BINARY") : program, arguments);
    Run result;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    else
        process.kill();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool save(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The line --verify prints for a file in that state.
QString verifyLine(const QString &state, const QString &name)
{
    return QStringLiteral("%1 %2").arg(state, -10).arg(name);
}

bool hasLine(const QString &out, const QString &start)
{
    const QStringList lines = out.split(QLatin1Char('\n'));
    return std::any_of(lines.begin(), lines.end(),
                       [&start](const QString &line) { return line.startsWith(start); });
}

// 2026-12-01 09:00 in Berlin.
constexpr qint64 nine = 1796112000;

} // namespace

class TestEvidenceBundle : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_bundle;                // the export of December, made once
    QStringList m_billedShots;       // names in the zip the billed intervals' thumbnails have
    QStringList m_billedFull;        // with --full-images: the full images, where they are left
    QMap<QString, QString> m_stored; // name in the zip -> the file in the data folder
    QByteArray m_firstThumbnail;
    qint64 m_exportedFrom = 0; // the seconds the export ran in
    qint64 m_exportedTo = 0;

    static QStringList exportArguments(const QString &output)
    {
        return {"--export", "bundle",     "--from",   "2026-12-01",
                "--to",     "2026-12-31", "--output", output};
    }

    // The bundle unzipped into a folder of its own.
    QString unzipped(const QString &bundle, const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        QDir(folder).removeRecursively();
        const Run unzip = run({"-q", bundle, "-d", folder}, "unzip");
        return unzip.status == 0 ? folder : QString();
    }

private Q_SLOTS:
    // The program's database in the test profile, where the command line finds it: a
    // billed hour of work with screenshots, a break with one, and a screenshot outside.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString data = Storage::dataDirPath();
        QVERIFY(QDir().mkpath(data + "thumbnails") && QDir().mkpath(data + "screenshots"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        QCOMPARE(Storage::openDatabase(db, data + QLatin1String(Storage::DatabaseFileName)).status,
                 Storage::OpenResult::Opened);
        const QStringList rows{
            "INSERT INTO projects (pid, name, description, date_created) VALUES (2, 'Alpha', '', "
            "0)",
            "INSERT INTO tasks (tid, title, pid) VALUES (2, 'Design', 2)",
            "INSERT INTO project_rates (pid, rate) VALUES (2, 80)",
            QStringLiteral("INSERT INTO activity (tid, begin, end, length, title, description, "
                           "type) VALUES (2, %1, %2, 1800, '', '', 'Desktop')")
                .arg(nine)
                .arg(nine + 1800),
            QStringLiteral("INSERT INTO activity (tid, begin, end, length, title, description, "
                           "type) VALUES (2, %1, %2, 900, 'Break', '', 'Away')")
                .arg(nine + 1800)
                .arg(nine + 2700),
            QStringLiteral("INSERT INTO activity (tid, begin, end, length, title, description, "
                           "type) VALUES (2, %1, %2, 1200, '', '', 'Desktop')")
                .arg(nine + 2700)
                .arg(nine + 3900)};
        for (const QString &sql : rows)
            QVERIFY2(QSqlQuery().exec(sql), qPrintable(sql));
        // Each screenshot a picture of its own colour; the third lost its full image to the
        // disk budget, the one in the break is not billed, the last is in January.
        const QList<qint64> times{nine + 60, nine + 600, nine + 3000, nine + 2000,
                                  nine + 40 * 86400};
        for (int i = 0; i < times.size(); ++i) {
            const qint64 ms = times.at(i) * 1000;
            QImage thumbnail(32, 18, QImage::Format_RGB32);
            thumbnail.fill(QColor::fromHsv(i * 60, 255, 200));
            const QString thumb = data + "thumbnails/" + Storage::thumbnailFileName(ms);
            QVERIFY(thumbnail.save(thumb, "JPEG"));
            QString full = data + "screenshots/" + Storage::screenshotFileName(ms);
            QVERIFY(thumbnail.scaled(320, 180).save(full, "JPEG"));
            if (i == 2) {
                QFile::remove(full);
                full.clear();
            }
            Storage::Screenshot shot;
            shot.windowName = QStringLiteral("Editor %1").arg(i);
            shot.filename = full;
            shot.thumbnailFilename = thumb;
            shot.dateCreated = times.at(i);
            shot.dateModified = times.at(i);
            QVERIFY(Storage::ScreenshotStore::insert(shot) > 0);
            if (i < 3) {
                m_billedShots << "screenshots/" + QFileInfo(thumb).fileName();
                m_billedFull << "screenshots/" +
                                    QFileInfo(full.isEmpty() ? thumb : full).fileName();
                m_stored.insert(m_billedShots.last(), thumb);
                m_stored.insert(m_billedFull.last(), full.isEmpty() ? thumb : full);
            }
            if (i == 0)
                m_firstThumbnail = readFile(thumb);
        }
        db.close();

        m_bundle = m_dir.filePath("december.zip");
        m_exportedFrom = QDateTime::currentSecsSinceEpoch();
        const Run made = run(exportArguments(m_bundle));
        m_exportedTo = QDateTime::currentSecsSinceEpoch();
        QVERIFY2(made.status == 0, qPrintable(made.err));
        QVERIFY(made.out.isEmpty());
    }

    // The program accepts its own bundle and names the installation's key, made on first
    // use beside the database and for its owner only.
    void verifiedByTheProgram()
    {
        const Run checked = run({"--verify", m_bundle});
        QVERIFY2(checked.status == 0, qPrintable(checked.out + checked.err));
        const QString keyFile = Storage::dataDirPath() + QLatin1String(SigningKey::FileName);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);
        QString error;
        const std::optional<SigningKey> key =
            SigningKey::loadOrCreate(Storage::dataDirPath(), &error);
        QVERIFY2(key, qPrintable(error));
        QVERIFY2(checked.out.contains("Key fingerprint: " + key->fingerprint()),
                 qPrintable(checked.out));
        for (const QString &name :
             QStringList{"timesheet.pdf", "timesheet.csv", "timesheet.json", "key.pem",
                         "manifest.json", "manifest.json.sig", "SHA256SUMS", "SHA256SUMS.sig"} +
                 m_billedShots) {
            QVERIFY2(hasLine(checked.out, verifyLine("OK", name)),
                     qPrintable(name + " in\n" + checked.out));
        }
        QVERIFY(!checked.out.contains("CHANGED") && !checked.out.contains("MISSING") &&
                !checked.out.contains("NOT LISTED"));
        QCOMPARE(QFileInfo(m_bundle).permissions() &
                     (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    // A client without the program: sha256sum and OpenSSL 3, in the unzipped folder.
    void verifiedByClientTools()
    {
        const QString folder = unzipped(m_bundle, "client");
        QVERIFY(!folder.isEmpty());
        const Run sums = run({"-c", "SHA256SUMS"}, "sha256sum", folder);
        QVERIFY2(sums.status == 0, qPrintable(sums.out + sums.err));
        for (const QString &name : QStringList{"timesheet.pdf", "manifest.json"} + m_billedShots)
            QVERIFY2(sums.out.contains(name + ": OK"), qPrintable(sums.out));
        for (const QString &signedFile :
             {QStringLiteral("SHA256SUMS"), QStringLiteral("manifest.json")}) {
            const Run openssl = run({"pkeyutl", "-verify", "-pubin", "-inkey", "key.pem", "-rawin",
                                     "-in", signedFile, "-sigfile", signedFile + ".sig"},
                                    "openssl", folder);
            QVERIFY2(openssl.status == 0, qPrintable(openssl.out + openssl.err));
            QVERIFY2(openssl.out.contains("Signature Verified Successfully"),
                     qPrintable(openssl.out));
        }
    }

    // What the manifest says: the program, the range, the key and every file it lists.
    void contents()
    {
        const QString folder = unzipped(m_bundle, "contents");
        QVERIFY(!folder.isEmpty());
        const QJsonObject manifest =
            QJsonDocument::fromJson(readFile(folder + "/manifest.json")).object();
        QCOMPARE(manifest.value("version").toString(), QStringLiteral(TOLVY_VERSION));
        QCOMPARE(manifest.value("from").toString(), "2026-12-01T00:00:00+01:00");
        QCOMPARE(manifest.value("to").toString(), "2027-01-01T00:00:00+01:00");
        QVERIFY(manifest.value("project").isNull());
        const QString exported = manifest.value("exported").toString();
        const qint64 at = QDateTime::fromString(exported, Qt::ISODate).toSecsSinceEpoch();
        QVERIFY2(at >= m_exportedFrom && at <= m_exportedTo, qPrintable(exported));
        QVERIFY2(exported.endsWith("+01:00"), qPrintable(exported)); // Berlin in winter
        QCOMPARE(manifest.value("public_key").toString().toLatin1(),
                 SigningKey::publicKeyFromPem(readFile(folder + "/key.pem")).toBase64());
        QStringList names;
        for (const QJsonValue &value : manifest.value("files").toArray()) {
            const QJsonObject file = value.toObject();
            const QByteArray bytes = readFile(folder + "/" + file.value("name").toString());
            QCOMPARE(file.value("bytes").toInteger(), bytes.size());
            QCOMPARE(file.value("sha256").toString().toLatin1(), sha256Hex(bytes));
            names << file.value("name").toString();
        }
        for (const QString &name : std::as_const(m_billedShots))
            QVERIFY2(names.contains(name), qPrintable(name));

        // Every billed line of time at the computer has its evidence; the break has none.
        // The fixture's cells hold no comma, so a split reads them.
        const QStringList csv = QString::fromUtf8(readFile(folder + "/timesheet.csv"))
                                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const QStringList header = csv.value(0).split(',');
        const auto cell = [&](const QString &line, const char *column) {
            return line.split(',').value(int(header.indexOf(QLatin1String(column))));
        };
        QCOMPARE(csv.size(), 4);
        for (const QString &line : csv.mid(1)) {
            const int shots = cell(line, "screenshots").toInt();
            if (cell(line, "type") == "Desktop" && cell(line, "billable") == "yes")
                QVERIFY2(shots >= 1, qPrintable(line));
            else
                QVERIFY2(shots == 0, qPrintable(line));
        }

        // The JPEGs stored as they are, the text deflated.
        const Run listing = run({"-v", m_bundle}, "unzip");
        QCOMPARE(listing.status, 0);
        for (const QString &line : listing.out.split('\n')) {
            if (line.endsWith(".jpg"))
                QVERIFY2(line.contains(" Stored "), qPrintable(line));
            if (line.endsWith(".csv") || line.endsWith("SHA256SUMS") || line.endsWith(".json"))
                QVERIFY2(line.contains(" Defl:"), qPrintable(line));
        }
    }

    void choices_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("full");   // the full images in the zip
        QTest::addColumn<bool>("strips"); // thumbnails in the PDF
        QTest::addRow("as it comes") << QStringList() << false << true;
        QTest::addRow("full images") << QStringList{"--full-images"} << true << true;
        QTest::addRow("no strips") << QStringList{"--no-screenshots"} << false << false;
    }

    // The screenshots are the billed intervals' (not the break's, not January's), the
    // files as they are in the data folder; the JSON names each by its place in the zip
    // and its hash there; the PDF shows the strips when asked and states the key.
    void choices()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, full);
        QFETCH(bool, strips);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString bundle = m_dir.filePath("choices-" + tag + ".zip");
        const Run made = run(exportArguments(bundle) + options);
        QVERIFY2(made.status == 0, qPrintable(made.err));
        QCOMPARE(run({"--verify", bundle}).status, 0);
        const QString folder = unzipped(bundle, "choices-" + tag);
        QVERIFY(!folder.isEmpty());

        QStringList shots = QDir(folder + "/screenshots").entryList(QDir::Files, QDir::Name);
        shots.replaceInStrings(QRegularExpression("^"), "screenshots/");
        const QStringList expected = full ? m_billedFull : m_billedShots;
        QCOMPARE(shots, expected);
        for (const QString &name : expected)
            QCOMPARE(readFile(folder + "/" + name), readFile(m_stored.value(name)));

        QStringList named;
        const QJsonObject json =
            QJsonDocument::fromJson(readFile(folder + "/timesheet.json")).object();
        for (const QJsonValue &interval : json.value("intervals").toArray()) {
            for (const QJsonValue &value : interval.toObject().value("screenshots").toArray()) {
                const QJsonObject shot = value.toObject();
                const QString file = shot.value("file").toString();
                named << file;
                QCOMPARE(shot.value("sha256").toString().toLatin1(),
                         sha256Hex(readFile(folder + "/" + file)));
            }
        }
        QCOMPARE(named, expected);

        const Run images = run({"-list", folder + "/timesheet.pdf"}, "pdfimages");
        QCOMPARE(images.status, 0);
        const int pictures = int(images.out.trimmed().split('\n').size()) - 2; // a header of two
        QVERIFY2(strips ? pictures >= expected.size() : pictures == 0, qPrintable(images.out));
        const Run text = run({folder + "/timesheet.pdf", "-"}, "pdftotext");
        QCOMPARE(text.status, 0);
        const QString fingerprint = QJsonDocument::fromJson(readFile(folder + "/manifest.json"))
                                        .object()
                                        .value("fingerprint")
                                        .toString();
        QVERIFY(!fingerprint.isEmpty());
        // The PDF's font joins "ff" and "fi" into ligatures, which pdftotext keeps.
        QVERIFY2(
            text.out.normalized(QString::NormalizationForm_KC).simplified().contains(fingerprint),
            qPrintable(text.out));
    }

    void tampered_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("line"); // what --verify says

        QTest::addRow("a byte of the PDF") << "timesheet.pdf"
                                           << "flip" << verifyLine("CHANGED", "timesheet.pdf");
        QTest::addRow("a line of the CSV") << "timesheet.csv"
                                           << "drop line" << verifyLine("CHANGED", "timesheet.csv");
        // Whoever also puts the new hashes in the lists still lacks the key.
        QTest::addRow("a line of the CSV, the lists made again")
            << "timesheet.csv"
            << "drop line, hash again" << verifyLine("CHANGED", "SHA256SUMS");
        QTest::addRow("a byte of a screenshot") << "SHOT"
                                                << "flip" << verifyLine("CHANGED", "SHOT");
        QTest::addRow("a byte of the manifest") << "manifest.json"
                                                << "flip" << verifyLine("CHANGED", "manifest.json");
        QTest::addRow("a byte of the signature")
            << "SHA256SUMS.sig"
            << "flip" << verifyLine("CHANGED", "SHA256SUMS.sig");
        QTest::addRow("another key") << "key.pem"
                                     << "other key" << verifyLine("CHANGED", "key.pem");
        QTest::addRow("a file added") << "notes.txt"
                                      << "add" << verifyLine("NOT LISTED", "notes.txt");
        QTest::addRow("a screenshot added")
            << "screenshots/extra.jpg"
            << "add" << verifyLine("NOT LISTED", "screenshots/extra.jpg");
        QTest::addRow("the CSV removed") << "timesheet.csv"
                                         << "remove" << verifyLine("MISSING", "timesheet.csv");
        QTest::addRow("a screenshot removed") << "SHOT"
                                              << "remove" << verifyLine("MISSING", "SHOT");
    }

    // Each change rewritten into a copy of the zip with Info-ZIP's zip, as anyone could;
    // the program refuses the bundle and names the file.
    void tampered()
    {
        QFETCH(QString, file);
        QFETCH(QString, change);
        QFETCH(QString, line);
        file.replace("SHOT", m_billedShots.constLast());
        line.replace("SHOT", m_billedShots.constLast());
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString bundle = m_dir.filePath(tag + ".zip");
        QFile::remove(bundle);
        QVERIFY(QFile::copy(m_bundle, bundle));
        const QString folder = unzipped(m_bundle, tag);
        QVERIFY(!folder.isEmpty());
        const QString path = folder + "/" + file;
        QStringList rewritten{file};
        if (change == "flip") {
            QByteArray bytes = readFile(path);
            QVERIFY(!bytes.isEmpty());
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
            QVERIFY(save(path, bytes));
        } else if (change.startsWith("drop line")) {
            QList<QByteArray> lines = readFile(path).split('\n');
            QVERIFY(lines.size() > 2);
            lines.removeAt(1);
            const QByteArray bytes = lines.join('\n');
            QVERIFY(save(path, bytes));
            if (change.endsWith("hash again")) {
                QJsonObject manifest =
                    QJsonDocument::fromJson(readFile(folder + "/manifest.json")).object();
                QJsonArray files = manifest.value("files").toArray();
                for (int i = 0; i < files.size(); ++i) {
                    QJsonObject entry = files.at(i).toObject();
                    if (entry.value("name").toString() == file) {
                        entry.insert("bytes", bytes.size());
                        entry.insert("sha256", QString::fromLatin1(sha256Hex(bytes)));
                        files.replace(i, entry);
                    }
                }
                manifest.insert("files", files);
                const QByteArray json = QJsonDocument(manifest).toJson();
                QVERIFY(save(folder + "/manifest.json", json));
                QByteArray sums = readFile(folder + "/SHA256SUMS");
                for (const auto &[name, content] :
                     {std::pair(file, bytes), std::pair(QStringLiteral("manifest.json"), json)}) {
                    QList<QByteArray> sumLines = sums.split('\n');
                    for (QByteArray &sumLine : sumLines) {
                        if (sumLine.endsWith("  " + name.toUtf8()))
                            sumLine = sha256Hex(content) + "  " + name.toUtf8();
                    }
                    sums = sumLines.join('\n');
                }
                QVERIFY(save(folder + "/SHA256SUMS", sums));
                rewritten << "manifest.json"
                          << "SHA256SUMS";
                // The lists agree with the files: only the signatures can tell.
                QCOMPARE(run({"-c", "SHA256SUMS"}, "sha256sum", folder).status, 0);
            }
        } else if (change == "other key") {
            QTemporaryDir other;
            QString error;
            const std::optional<SigningKey> key = SigningKey::loadOrCreate(other.path(), &error);
            QVERIFY2(key, qPrintable(error));
            QVERIFY(save(path, key->publicKeyPem()));
        } else if (change == "add") {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QVERIFY(save(path, m_firstThumbnail));
        }
        const Run zip = change == "remove"
                            ? run({"-q", "-d", bundle, file}, "zip")
                            : run(QStringList{"-q", bundle} + rewritten, "zip", folder);
        QVERIFY2(zip.status == 0, qPrintable(zip.err));

        const Run checked = run({"--verify", bundle});
        QVERIFY2(checked.status != 0, qPrintable(checked.out));
        QVERIFY2(hasLine(checked.out, line), qPrintable(line + " not in\n" + checked.out));
        QVERIFY2(checked.out.contains("The bundle does not hold"), qPrintable(checked.out));
    }

    void rawByteFlipped_data()
    {
        QTest::addColumn<int>("fifth"); // where in the zip file, in fifths of its size
        for (int fifth = 1; fifth <= 4; ++fifth)
            QTest::addRow("at %d/5", fifth) << fifth;
    }

    // A byte changed in the zip file itself, not in a file rewritten into it: whatever it
    // hits, the bundle is refused.
    void rawByteFlipped()
    {
        QFETCH(int, fifth);
        QByteArray bytes = readFile(m_bundle);
        const qsizetype at = bytes.size() * fifth / 5;
        bytes[at] = char(bytes.at(at) ^ 0x01);
        const QString bundle = m_dir.filePath(QStringLiteral("raw-%1.zip").arg(fifth));
        QVERIFY(save(bundle, bytes));
        const Run checked = run({"--verify", bundle});
        QVERIFY2(checked.status == 1, qPrintable(checked.out + checked.err));
        QVERIFY2(checked.out.contains("CHANGED") || !checked.err.isEmpty(),
                 qPrintable(checked.out));
    }

    // A bundle another installation signed verifies as whole, and shows another
    // fingerprint: why the client must have ours by another way than the bundle.
    void signedByAnother()
    {
        QTemporaryDir other;
        QString error;
        const std::optional<SigningKey> key = SigningKey::loadOrCreate(other.path(), &error);
        QVERIFY2(key, qPrintable(error));
        const QString folder = unzipped(m_bundle, "resigned");
        QVERIFY(!folder.isEmpty());
        QJsonObject manifest =
            QJsonDocument::fromJson(readFile(folder + "/manifest.json")).object();
        QByteArray pem = key->publicKeyPem();
        QJsonArray files = manifest.value("files").toArray();
        for (int i = 0; i < files.size(); ++i) {
            QJsonObject entry = files.at(i).toObject();
            if (entry.value("name").toString() == "key.pem") {
                entry.insert("bytes", pem.size());
                entry.insert("sha256", QString::fromLatin1(sha256Hex(pem)));
                files.replace(i, entry);
            }
        }
        manifest.insert("files", files);
        manifest.insert("public_key", QString::fromLatin1(key->publicKey().toBase64()));
        const QByteArray json = QJsonDocument(manifest).toJson();
        QVERIFY(save(folder + "/key.pem", pem));
        QVERIFY(save(folder + "/manifest.json", json));
        QVERIFY(save(folder + "/manifest.json.sig", key->sign(json)));
        QByteArray sums;
        for (const QByteArray &sumLine : readFile(folder + "/SHA256SUMS").split('\n')) {
            if (sumLine.isEmpty())
                continue;
            const QString name = QString::fromUtf8(sumLine.mid(66));
            sums += sha256Hex(readFile(folder + "/" + name)) + "  " + name.toUtf8() + "\n";
        }
        QVERIFY(save(folder + "/SHA256SUMS", sums));
        QVERIFY(save(folder + "/SHA256SUMS.sig", key->sign(sums)));
        const QString bundle = m_dir.filePath("resigned.zip");
        QVERIFY(QFile::copy(m_bundle, bundle));
        QCOMPARE(run({"-q", bundle, "key.pem", "manifest.json", "manifest.json.sig", "SHA256SUMS",
                      "SHA256SUMS.sig"},
                     "zip", folder)
                     .status,
                 0);
        const Run checked = run({"--verify", bundle});
        QVERIFY2(checked.status == 0, qPrintable(checked.out));
        QVERIFY2(checked.out.contains("Key fingerprint: " + key->fingerprint()),
                 qPrintable(checked.out));
        const std::optional<SigningKey> ours =
            SigningKey::loadOrCreate(Storage::dataDirPath(), &error);
        QVERIFY(ours && !checked.out.contains(ours->fingerprint()));
    }

    void notABundle_data()
    {
        QTest::addColumn<QString>("content"); // "zip": a zip of other files
        QTest::addColumn<QString>("reason");
        QTest::addRow("no such file") << QString() << "there is no file";
        QTest::addRow("a text file") << "Total: 12:30\n"
                                     << "cannot be read as a zip file";
        QTest::addRow("a zip of other files") << "zip"
                                              << "is not a timesheet bundle";
    }

    void notABundle()
    {
        QFETCH(QString, content);
        QFETCH(QString, reason);
        const QString path =
            m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        if (content == "zip") {
            QVERIFY(save(m_dir.filePath("notes.txt"), "notes"));
            QCOMPARE(run({"-q", path, "notes.txt"}, "zip", m_dir.path()).status, 0);
        } else if (!content.isEmpty()) {
            QVERIFY(save(path, content.toUtf8()));
        }
        const Run checked = run({"--verify", path + (content == "zip" ? ".zip" : "")});
        QCOMPARE(checked.status, 1);
        QVERIFY2(checked.err.contains(reason), qPrintable(checked.err));
    }

    // An export the disk has no room for: nothing new in the folder, an older file of that
    // name as it was.
    void fullDiskLeavesNoPart()
    {
        if (!Mounts::allowed())
            QSKIP(Mounts::NotAllowed);
        const QString folder = m_dir.filePath("small");
        QVERIFY(QDir().mkpath(folder));
        const QString mounted = Mounts::tmpfs(folder, "size=256k");
        QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
        const QString target = folder + "/december.zip";
        const QByteArray old(3000, 'o');
        const bool saved = save(target, old);
        const QString filler = Mounts::fill(folder);
        const Run made = run(exportArguments(target));
        QFile::remove(filler);
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        const QByteArray kept = readFile(target);
        Mounts::unmount(folder);
        QVERIFY(saved);
        QVERIFY2(made.status == 1, qPrintable(made.err));
        QVERIFY2(!made.err.isEmpty(), "no reason given");
        QCOMPARE(left, QStringList{"december.zip"});
        QCOMPARE(kept, old);
    }
};

TOLVY_TEST_MAIN(TestEvidenceBundle, QGuiApplication)
#include "tst_evidencebundle.moc"
