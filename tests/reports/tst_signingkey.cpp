#include "reports/signingkey.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The file's permission bits as the system has them.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool save(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestSigningKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Owner-only from the first moment, whatever the umask lets a new file have; the
    // second call finds the same key.
    void madeOnceOwnerOnly()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const mode_t before = ::umask(0);
        QString error;
        const std::optional<SigningKey> first = SigningKey::loadOrCreate(folder, &error);
        ::umask(before);
        QVERIFY2(first, qPrintable(error));
        const QString path = QDir(folder).filePath(QLatin1String(SigningKey::FileName));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QLatin1String(SigningKey::FileName)});
        QCOMPARE(first->publicKey().size(), SigningKey::PublicKeyBytes);

        const std::optional<SigningKey> second = SigningKey::loadOrCreate(folder, &error);
        QVERIFY2(second, qPrintable(error));
        QCOMPARE(second->publicKey(), first->publicKey());
        QCOMPARE(second->fingerprint(), first->fingerprint());
        const QByteArray message("the hours of December");
        QVERIFY(SigningKey::verify(message, first->sign(message), second->publicKey()));

        // Another folder, another installation: another key.
        const std::optional<SigningKey> other =
            SigningKey::loadOrCreate(dir.filePath(QStringLiteral("other")), &error);
        QVERIFY2(other, qPrintable(error));
        QVERIFY(other->publicKey() != first->publicKey());
        QVERIFY(!SigningKey::verify(message, first->sign(message), other->publicKey()));
    }

    // A key file an earlier copy or the user left open to others is closed and used.
    void openFileClosed()
    {
        QTemporaryDir dir;
        QString error;
        const std::optional<SigningKey> made = SigningKey::loadOrCreate(dir.path(), &error);
        QVERIFY2(made, qPrintable(error));
        const QString path = dir.filePath(QLatin1String(SigningKey::FileName));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        const std::optional<SigningKey> again = SigningKey::loadOrCreate(dir.path(), &error);
        QVERIFY2(again, qPrintable(error));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(again->publicKey(), made->publicKey());
    }

    void damagedFileKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("not a key") << QByteArray("hello\n");
        QTest::addRow("an RSA-sized body")
            << QByteArray("-----BEGIN PRIVATE KEY-----\n" + QByteArray(120, 'A').toBase64() +
                          "\n-----END PRIVATE KEY-----\n");
    }

    // A damaged key is never replaced by a new one: bundles signed before would no longer
    // match the fingerprint the clients were given.
    void damagedFileKept()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1String(SigningKey::FileName));
        QVERIFY(save(path, content));
        QString error;
        QVERIFY(!SigningKey::loadOrCreate(dir.path(), &error));
        QVERIFY2(error.contains(path), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // OpenSSL reads both halves: the public PEM, and the key file as the same key; a
    // signature made here verifies with OpenSSL, and the fingerprint is that key's.
    void readByOpenssl()
    {
        QTemporaryDir dir;
        QString error;
        const std::optional<SigningKey> key = SigningKey::loadOrCreate(dir.path(), &error);
        QVERIFY2(key, qPrintable(error));
        const QString pem = dir.filePath(QStringLiteral("key.pem"));
        QVERIFY(save(pem, key->publicKeyPem()));
        Run checked = run("openssl", {"pkey", "-pubin", "-in", pem, "-noout"});
        QVERIFY2(checked.status == 0, checked.err.constData());

        checked = run("openssl", {"pkey", "-in", dir.filePath(QLatin1String(SigningKey::FileName)),
                                  "-pubout"});
        QVERIFY2(checked.status == 0, checked.err.constData());
        QCOMPARE(checked.out, key->publicKeyPem());

        const QByteArray message("2026-12-01 9:00-10:45, 1.75 h");
        const QString in = dir.filePath(QStringLiteral("message"));
        const QString sig = dir.filePath(QStringLiteral("message.sig"));
        QVERIFY(save(in, message));
        QVERIFY(save(sig, key->sign(message)));
        checked = run("openssl", {"pkeyutl", "-verify", "-pubin", "-inkey", pem, "-rawin", "-in",
                                  in, "-sigfile", sig});
        QVERIFY2(checked.status == 0, checked.err.constData());
        QVERIFY2(checked.out.contains("Signature Verified Successfully"), checked.out.constData());

        checked = run("openssl", {"pkey", "-pubin", "-in", pem, "-outform", "DER"});
        QCOMPARE(checked.status, 0);
        const QByteArray raw = checked.out.right(32);
        QCOMPARE(raw, key->publicKey());
        const QString hex = QString::fromLatin1(
            QCryptographicHash::hash(raw, QCryptographicHash::Sha256).left(16).toHex());
        QCOMPARE(key->fingerprint().remove(QLatin1Char(' ')), hex);
        QCOMPARE(key->fingerprint().size(), 39); // eight groups of four
        QCOMPARE(SigningKey::publicKeyFromPem(key->publicKeyPem()), key->publicKey());
    }

    void signatureRefused_data()
    {
        QTest::addColumn<int>("flip"); // the byte of the signature flipped; -1: of the message
        QTest::addRow("message") << -1;
        QTest::addRow("signature's first byte") << 0;
        QTest::addRow("signature's last byte") << SigningKey::SignatureBytes - 1;
    }

    void signatureRefused()
    {
        QFETCH(int, flip);
        QTemporaryDir dir;
        QString error;
        const std::optional<SigningKey> key = SigningKey::loadOrCreate(dir.path(), &error);
        QVERIFY2(key, qPrintable(error));
        QByteArray message("Total: 12:30");
        QByteArray signature = key->sign(message);
        QVERIFY(SigningKey::verify(message, signature, key->publicKey()));
        QByteArray &changed = flip < 0 ? message : signature;
        changed[flip < 0 ? 0 : flip] = char(changed.at(flip < 0 ? 0 : flip) ^ 0x01);
        QVERIFY(!SigningKey::verify(message, signature, key->publicKey()));
    }
};

TOLVY_TEST_MAIN(TestSigningKey, QCoreApplication)
#include "tst_signingkey.moc"
