// The MD5 digest against the test suite of RFC 1321.
#include "framework/MD5.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Digest(const std::string& message)
{
    MD5 md5;
    md5.Update(message.data(), message.size());
    md5.Final();
    return md5.HexDigest();
}
} // namespace

TEST(MD5, ReferenceSuite)
{
    struct Case
    {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Digest(c.message), c.digest) << '"' << c.message << '"';
}

TEST(MD5, PiecesGiveTheSameDigest)
{
    std::string message;
    for (int i = 0; i < 5000; ++i)
        message.push_back(static_cast<char>(i * 31 + 7));
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 1024u})
    {
        MD5 md5;
        md5.Update(message.data(), 0);
        for (size_t at = 0; at < message.size(); at += piece)
            md5.Update(message.data() + at, std::min(piece, message.size() - at));
        md5.Final();
        EXPECT_EQ(md5.HexDigest(), Digest(message)) << piece;
    }
    // Boundary lengths around the padding.
    for (size_t n : {55u, 56u, 57u, 63u, 64u, 119u, 120u})
        EXPECT_EQ(Digest(std::string(n, 'x')).size(), 32u);
    EXPECT_EQ(Digest(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
}

TEST(MD5, DigestOnlyAfterFinal)
{
    MD5 md5;
    md5.Update("abc", 3);
    EXPECT_EQ(md5.HexDigest(), "");
    md5.Final();
    std::string first = md5.HexDigest();
    md5.Final();
    md5.Update("more", 4);
    EXPECT_EQ(md5.HexDigest(), first);
    md5.Init();
    md5.Final();
    EXPECT_EQ(md5.HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
}
