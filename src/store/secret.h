#pragma once
// Operator passwords are kept as salted one-way digests, never in the clear.
#include <QByteArray>
#include <QString>

namespace qz {

// Longest digest passwordDigest() writes (the width of the column that holds it).
constexpr int PAROLA_DIGEST_MAX = 128;

// "PBKDF2$<iterations>$<salt hex>$<hash hex>", upper-case hex: PBKDF2-HMAC-SHA256
// of the password's UTF-8 bytes with a fresh random 16-byte salt.
QString passwordDigest(const QString& password);
// True when the password gives the stored digest. An empty password, an empty
// or malformed digest never verifies. The comparison takes constant time.
bool verifyPassword(const QString& password, const QString& stored);
// Compares without stopping at the first difference.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace qz
