// The password digest against the RFC 1321 suite and the code-page bytes.
#include "net/modCrypt.h"

#include <gtest/gtest.h>

namespace {

struct DigestCase {
    const char* name;
    QString text;
    const char* digest;
};

TEST(MD5String, MatchesKnownDigests)
{
    const DigestCase cases[] = {
        {"empty", QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", QStringLiteral("a"), "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", QStringLiteral("message digest"), "f96b697d7cb7938d525a2f31aaf161d0"},
        {"alphabet", QStringLiteral("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b"},
        {"alphanumerics", QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"eighty digits", QStringLiteral("1234567890").repeated(8), "57edf4a22be3c955ac49da2e2107b67a"},
        // 55 bytes still fit one block with the padding; 56 need a second.
        {"55 characters", QStringLiteral("a").repeated(55), "ef1772b6dff9a122358552954ad0df65"},
        {"56 characters", QStringLiteral("a").repeated(56), "3b0c8ac703f828b04c6c197006d17218"},
        // One code-page byte each, never UTF-8: é is 0xE9, € is 0x80.
        {"e acute", QString(QChar(0xE9)), "3406877694691ddd1dfb0aca54681407"},
        {"cafe euro", QStringLiteral("caf") + QChar(0xE9) + QStringLiteral(" ") + QChar(0x20AC),
         "22601339bb7cc8fb5075ec9b37704e30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString digest = modCrypt::MD5String(c.text);
        EXPECT_EQ(digest.toStdString(), c.digest);
        EXPECT_EQ(digest.size(), 32);
        EXPECT_EQ(digest, digest.toLower());
    }
}

} // namespace
