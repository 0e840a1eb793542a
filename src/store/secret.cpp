/*
 * Makes salted password digests and checks passwords against them. Both directions go through
 * derive(), and a check reuses the salt and iteration count read from the stored text, so digests
 * made with another count still verify. A failure in the crypto library comes back as an empty
 * value: no digest is produced, and no password is accepted.
 */
#include "secret.h"

#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qz {

namespace {

// Changing this affects new digests only, since each stored text carries its own count.
constexpr int ITERAZIONI = 20000;
constexpr int SALE = 16;
constexpr int HASH = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray out(HASH, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), HASH,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

bool isUpperHex(const QString& s)
{
    for (const QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return !s.isEmpty() && s.size() % 2 == 0;
}

} // namespace

QString passwordDigest(const QString& password)
{
    QByteArray salt(SALE, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SALE) != 1)
        return {};
    const QByteArray hash = derive(password, salt, ITERAZIONI);
    if (hash.isEmpty())
        return {};
    // With these constants the text is 7 + 5 + 1 + 32 + 1 + 64 = 110 characters, which fits
    // PAROLA_DIGEST_MAX.
    return QStringLiteral("PBKDF2$%1$%2$%3")
        .arg(ITERAZIONI)
        .arg(QString::fromLatin1(salt.toHex().toUpper()), QString::fromLatin1(hash.toHex().toUpper()));
}

bool verifyPassword(const QString& password, const QString& stored)
{
    if (password.isEmpty() || stored.isEmpty() || stored.size() > PAROLA_DIGEST_MAX)
        return false;
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != QLatin1String("PBKDF2"))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // The upper bound limits how long one damaged or odd record can keep the derivation running.
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    // This must precede fromHex(), which silently skips characters that are not hex digits.
    if (!isUpperHex(parts.at(2)) || !isUpperHex(parts.at(3)) || parts.at(3).size() != HASH * 2)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    const QByteArray got = derive(password, salt, iterations);
    return !got.isEmpty() && constantTimeEquals(got, expected);
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    if (a.isEmpty())
        return true;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace qz
