// The MD5 digest against the test suite of RFC 1321.
#include "framework/MD5.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs one whole message through a fresh MD5 object in a single Update, so the tests below can
// compare hex digests as text. The fixed tables check the result against known values, and the
// piecewise test uses this one-shot digest as its reference. The last test drives the object
// directly, because the order of Init, Update and Final is its subject. The length is passed
// explicitly, so zero bytes inside a message would count too.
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
    // The multiplier 31 is odd, so the low byte runs through all 256 values before it repeats.
    std::string message;
    for (int i = 0; i < 5000; ++i)
        message.push_back(static_cast<char>(i * 31 + 7));
    // Sizes beside 64 move the cuts across MD5's 64-byte blocks; 1024 hands over several blocks at
    // once.
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 1024u})
    {
        MD5 md5;
        // An empty update must leave the state as it was.
        md5.Update(message.data(), 0);
        for (size_t at = 0; at < message.size(); at += piece)
            md5.Update(message.data() + at, std::min(piece, message.size() - at));
        md5.Final();
        EXPECT_EQ(md5.HexDigest(), Digest(message)) << piece;
    }
}

TEST(MD5, LengthsAroundThePaddingBoundaries)
{
    // 55 bytes still take the length in their own block, 56 push it into a second one; 64 and
    // 120 are the same edges one block further.
    struct Case
    {
        size_t length;
        const char* digest;
    } cases[] = {
        {55, "04364420e25c512fd958a70738aa8f72"},  {56, "668a72d5ba17f08e62dabcafad6db14b"},
        {57, "693037871c4a9d3d8685018905cb530a"},  {63, "7dc2ca208106a2f703567bdff99d8981"},
        {64, "c1bb4f81d892b2d57947682aeb252456"},  {119, "ab347a5f68c8a443cfcddc633f12c24f"},
        {120, "fb98667f98096de92620b64f46e1c5b5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Digest(std::string(c.length, 'x')), c.digest) << c.length << " bytes";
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
    // Data after Final must not disturb the finished digest.
    md5.Update("more", 4);
    EXPECT_EQ(md5.HexDigest(), first);
    // Init must drop "abc" completely, which leaves the digest of an empty message.
    md5.Init();
    md5.Final();
    EXPECT_EQ(md5.HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
}
