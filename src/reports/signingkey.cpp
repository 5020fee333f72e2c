#include "reports/signingkey.h"

#include "storage/datadirs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <sodium.h>

namespace {

// DER of PKCS#8 and of SubjectPublicKeyInfo for Ed25519 (RFC 8410), before the 32 key bytes.
const QByteArray privatePrefix = QByteArray::fromHex("302e020100300506032b657004220420");
const QByteArray publicPrefix = QByteArray::fromHex("302a300506032b6570032100");
constexpr int SeedBytes = 32;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

QByteArray pem(const char *label, const QByteArray &der)
{
    QByteArray text = QByteArray("-----BEGIN ") + label + "-----\n";
    const QByteArray base64 = der.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 64)
        text += base64.mid(i, 64) + '\n';
    return text + "-----END " + label + "-----\n";
}

// The DER inside the one PEM block of that label; empty when there is none.
QByteArray derOf(const char *label, const QByteArray &text)
{
    const QByteArray begin = QByteArray("-----BEGIN ") + label + "-----";
    const QByteArray end = QByteArray("-----END ") + label + "-----";
    const qsizetype from = text.indexOf(begin);
    const qsizetype to = text.indexOf(end, from + 1);
    if (from < 0 || to < 0 || text.indexOf(begin, from + 1) >= 0)
        return {};
    const QByteArray body = text.mid(from + begin.size(), to - from - begin.size()).simplified();
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(body).replace(' ', ""),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions othersBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

SigningKey::~SigningKey()
{
    wipe(m_secret);
}

std::optional<SigningKey> SigningKey::loadOrCreate(const QString &folder, QString *error)
{
    if (!sodiumReady()) {
        *error = QStringLiteral("the cryptography library could not be started.");
        return std::nullopt;
    }
    if (!Storage::createPrivateDir(folder, true)) {
        *error = QStringLiteral("the folder %1 cannot be made.").arg(folder);
        return std::nullopt;
    }
    const QString path = QDir(folder).filePath(QLatin1String(FileName));
    // Twice at most: another start of the program may make the key between our look and
    // our rename, and then its key is the one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile file(path);
        if (file.exists()) {
            if ((file.permissions() & othersBits) && !file.setPermissions(ownerOnly)) {
                *error = QStringLiteral("%1 is open to other users and cannot be closed: %2")
                             .arg(path, file.errorString());
                return std::nullopt;
            }
            if (!file.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
                return std::nullopt;
            }
            QByteArray text = file.readAll();
            QByteArray der = derOf("PRIVATE KEY", text);
            wipe(text);
            if (der.size() != privatePrefix.size() + SeedBytes || !der.startsWith(privatePrefix)) {
                wipe(der);
                *error = QStringLiteral("%1 holds no Ed25519 key.").arg(path);
                return std::nullopt;
            }
            SigningKey key;
            key.m_secret.resize(crypto_sign_SECRETKEYBYTES);
            key.m_public.resize(crypto_sign_PUBLICKEYBYTES);
            crypto_sign_seed_keypair(
                reinterpret_cast<unsigned char *>(key.m_public.data()),
                reinterpret_cast<unsigned char *>(key.m_secret.data()),
                reinterpret_cast<const unsigned char *>(der.constData() + privatePrefix.size()));
            wipe(der);
            return key;
        }

        QByteArray seed(SeedBytes, '\0');
        randombytes_buf(seed.data(), size_t(seed.size()));
        QByteArray text = pem("PRIVATE KEY", privatePrefix + seed);
        wipe(seed);
        // Made under another name with the owner's bits only from the first moment, then
        // renamed into place, which never replaces a key that is there.
        const QString temporary =
            path + QStringLiteral(".%1").arg(QRandomGenerator::system()->generate64(), 0, 16);
        QFile made(temporary);
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) {
            wipe(text);
            *error = QStringLiteral("%1 cannot be made: %2").arg(path, made.errorString());
            return std::nullopt;
        }
        const bool written = made.write(text) == text.size() && made.flush();
        wipe(text);
        made.close();
        if (!written || made.error() != QFileDevice::NoError) {
            *error = QStringLiteral("%1 cannot be written: %2").arg(path, made.errorString());
            made.remove();
            return std::nullopt;
        }
        if (!made.rename(path)) {
            const QString why = made.errorString();
            QFile::remove(temporary);
            if (!QFile::exists(path)) {
                *error = QStringLiteral("%1 cannot be made: %2").arg(path, why);
                return std::nullopt;
            }
        }
    }
    *error = QStringLiteral("%1 cannot be read.").arg(path);
    return std::nullopt;
}

QByteArray SigningKey::sign(const QByteArray &message) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         quint64(message.size()),
                         reinterpret_cast<const unsigned char *>(m_secret.constData()));
    return signature;
}

QByteArray SigningKey::pemOf(const QByteArray &publicKey)
{
    return pem("PUBLIC KEY", publicPrefix + publicKey);
}

QByteArray SigningKey::publicKeyFromPem(const QByteArray &text)
{
    const QByteArray der = derOf("PUBLIC KEY", text);
    if (der.size() != publicPrefix.size() + PublicKeyBytes || !der.startsWith(publicPrefix))
        return {};
    return der.mid(publicPrefix.size());
}

QString SigningKey::fingerprintOf(const QByteArray &publicKey)
{
    const QByteArray hex =
        QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).left(16).toHex();
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        groups << QString::fromLatin1(hex.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

bool SigningKey::verify(const QByteArray &message, const QByteArray &signature,
                        const QByteArray &publicKey)
{
    if (!sodiumReady() || signature.size() != crypto_sign_BYTES ||
        publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        return false;
    }
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(message.constData()),
               quint64(message.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}
