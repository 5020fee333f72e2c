#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The installation's own Ed25519 key, with which it signs what it hands to a client. The
// secret half lives in one file in the data folder, readable by the user only; the public
// half travels with every bundle, and its fingerprint is what a client compares.
class SigningKey
{
public:
    static constexpr char FileName[] = "bundle-signing.key";
    static constexpr int PublicKeyBytes = 32;
    static constexpr int SignatureBytes = 64;

    // The secret is wiped when the key goes: one holder, never a shared copy.
    SigningKey(SigningKey &&other) = default;
    SigningKey &operator=(SigningKey &&other) = default;
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;
    ~SigningKey();

    // The key in folder's FileName, made there first when there is none; a file that others
    // can read is closed to them and used. None, with error set, when it cannot be had.
    static std::optional<SigningKey> loadOrCreate(const QString &folder, QString *error);

    QByteArray publicKey() const { return m_public; } // raw, PublicKeyBytes
    QByteArray publicKeyPem() const { return pemOf(m_public); }
    QString fingerprint() const { return fingerprintOf(m_public); }
    // The detached signature of message, SignatureBytes long.
    QByteArray sign(const QByteArray &message) const;

    // A raw public key as SubjectPublicKeyInfo PEM, as OpenSSL reads it.
    static QByteArray pemOf(const QByteArray &publicKey);
    // The raw key of such a PEM; empty when it is not one.
    static QByteArray publicKeyFromPem(const QByteArray &pem);
    // The first 16 bytes of the key's SHA-256 in groups of four hex digits: short enough
    // to read out over the phone.
    static QString fingerprintOf(const QByteArray &publicKey);
    static bool verify(const QByteArray &message, const QByteArray &signature,
                       const QByteArray &publicKey);

private:
    SigningKey() = default;

    QByteArray m_secret; // libsodium's secret key: the seed, then the public key
    QByteArray m_public;
};
