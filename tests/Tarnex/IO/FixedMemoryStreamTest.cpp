// The read-only memory stream that packs hand out.
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"

#include <gtest/gtest.h>

using namespace Tarnex;

namespace
{
// Checks reading, seeking and the refusal to write on a stream over a block of bytes in memory.
// Make fills the block so that each byte holds its own index, cut to eight bits, and a byte read
// back therefore tells which offset it came from. Failed calls are followed by a look at the
// position, which they must leave unchanged.
FixedMemoryStream Make(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    return FixedMemoryStream(std::make_shared<VectorData>(std::move(bytes)));
}
} // namespace

TEST(FixedMemoryStream, ReadIsCutAtTheEnd)
{
    FixedMemoryStream s = Make(10);
    ASSERT_TRUE(s.SetPosition(8));
    uint8_t buf[4] = {};
    // Only bytes 8 and 9 are left, so asking for four gives two. A short read is still ok, and so
    // is the next one, which gives zero bytes at the end.
    StreamResult r = s.Read(buf, 4);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 2u);
    EXPECT_EQ(buf[0], 8);
    EXPECT_EQ(buf[1], 9);
    EXPECT_TRUE(s.IsEOF());
    r = s.Read(buf, 4);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 0u);
}

TEST(FixedMemoryStream, Positions)
{
    FixedMemoryStream s = Make(10);
    EXPECT_TRUE(s.SetPosition(10));
    EXPECT_FALSE(s.SetPosition(11));
    EXPECT_EQ(s.Tell().value, 10u);
    // Origin 2 counts from the end, so 10 - 3 = 7. Origin 1 counts from the current position, so
    // the last seek goes from 7 to 9.
    StreamResult r = s.Seek(2, -3);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 7u);
    EXPECT_EQ(s.Remaining().value, 3u);
    EXPECT_FALSE(s.Seek(2, 1).ok);
    EXPECT_FALSE(s.Seek(0, -1).ok);
    EXPECT_FALSE(s.Seek(7, 0).ok);
    EXPECT_EQ(s.Tell().value, 7u);
    EXPECT_EQ(s.Seek(1, 2).value, 9u);
}

TEST(FixedMemoryStream, IsReadOnly)
{
    FixedMemoryStream s = Make(10);
    EXPECT_EQ(s.Mode(), 0);
    EXPECT_TRUE(s.CanRead());
    EXPECT_FALSE(s.CanWrite());
    uint8_t junk[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(s.Write(junk, 3).ok);
    EXPECT_EQ(s.Tell().value, 0u);
    // Starts at 0xFF so that the 0 can only have come from the block, which the refused write left
    // as it was.
    uint8_t b = 0xFF;
    s.Read(&b, 1);
    EXPECT_EQ(b, 0);
}

TEST(FixedMemoryStream, NameAndEmptyBlock)
{
    EXPECT_EQ(Make(1234).Name(), "memory(1234)");
    FixedMemoryStream empty = Make(0);
    EXPECT_TRUE(empty.IsEOF());
    EXPECT_EQ(empty.Size(), 0);
    uint8_t b;
    EXPECT_EQ(empty.Read(&b, 1).value, 0u);
    // A stream without a block behaves like one over an empty block.
    FixedMemoryStream none(nullptr);
    EXPECT_EQ(none.Size(), 0);
    EXPECT_EQ(none.Read(&b, 1).value, 0u);
}
