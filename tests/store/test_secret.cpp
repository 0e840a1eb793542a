/*
 * Checks how passwords are stored and compared. passwordDigest makes a salted text of four fields
 * separated by dollar signs, and verifyPassword accepts a password only against a well-formed text
 * of that kind. constantTimeEquals is tested on its own, for its result and not for its timing.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "secret.h"

using namespace qz;

TEST(Secret, DigestIsSaltedAndVerifies)
{
    const QString a = passwordDigest("Tec99");
    const QString b = passwordDigest("Tec99");
    EXPECT_NE(a, b); // a fresh salt each time
    EXPECT_LE(a.size(), PAROLA_DIGEST_MAX);
    // The last two fields are 32 and 64 upper-case hexadecimal digits, that is 16 and 32 bytes.
    EXPECT_TRUE(QRegularExpression("^PBKDF2\\$\\d+\\$[0-9A-F]{32}\\$[0-9A-F]{64}$").match(a).hasMatch()) << a.toStdString();
    EXPECT_FALSE(a.contains("Tec99"));
    EXPECT_TRUE(verifyPassword("Tec99", a));
    EXPECT_TRUE(verifyPassword("Tec99", b));
    EXPECT_FALSE(verifyPassword("tec99", a));
    EXPECT_FALSE(verifyPassword("Tec990", a));
    EXPECT_TRUE(verifyPassword(QString::fromUtf8("caff\u00e8"), passwordDigest(QString::fromUtf8("caff\u00e8"))));
}

TEST(Secret, NothingMalformedEverVerifies)
{
    const QString good = passwordDigest("X");
    // Each bad text below spoils one aspect of a valid digest, so the rest of it cannot be the
    // cause of the refusal.
    const QStringList parts = good.split('$');
    const QString bad[] = {
        "",
        "X",
        "PBKDF2",
        parts[0] + "$" + parts[1] + "$" + parts[2],
        "MD5$" + parts[1] + "$" + parts[2] + "$" + parts[3],
        parts[0] + "$0$" + parts[2] + "$" + parts[3],
        parts[0] + "$-5$" + parts[2] + "$" + parts[3],
        parts[0] + "$abc$" + parts[2] + "$" + parts[3],
        parts[0] + "$" + parts[1] + "$" + parts[2].toLower() + "$" + parts[3],
        parts[0] + "$" + parts[1] + "$" + parts[2] + "$" + parts[3].left(10),
        parts[0] + "$" + parts[1] + "$XYZ$" + parts[3],
        good + "$",
    };
    for (const QString& s : bad)
        EXPECT_FALSE(verifyPassword("X", s)) << s.toStdString();
    EXPECT_FALSE(verifyPassword("", good));
    // An empty password is refused even against its own digest.
    EXPECT_FALSE(verifyPassword("", passwordDigest("")));
}

TEST(Secret, ConstantTimeEquals)
{
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(constantTimeEquals("abc", "ab"));
    // The explicit length keeps the zero byte in the data; the next check shows that bytes after
    // it are compared too.
    EXPECT_TRUE(constantTimeEquals(QByteArray("\0x", 2), QByteArray("\0x", 2)));
    EXPECT_FALSE(constantTimeEquals(QByteArray("\0x", 2), QByteArray("\0y", 2)));
}
