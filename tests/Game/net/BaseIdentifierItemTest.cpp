// Network identities: fresh identifiers, and the record in the widths of each file version.
#include "Source/Game/net/BaseIdentifierItem.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

using testsupport::MemoryByteStream;

// Checks that new items get distinct, non-zero identifiers, that a seed makes their sequence
// repeatable, and that a record is read in the widths of the file version in force. The seed is
// state shared by all items, so the test that sets it ends by seeding from a random device. The
// version reaches LoadState through a scope object and not as an argument, so that object must
// exist before the load.
TEST(BaseIdentifierItem, FreshIdentifiersDiffer)
{
    std::set<uint64_t> seen;
    for (int i = 0; i < 1000; ++i)
    {
        BaseIdentifierItem item;
        EXPECT_NE(item.GetIdentifier(), 0u);
        EXPECT_EQ(item.GetFlag(), 0);
        seen.insert(item.GetIdentifier());
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(BaseIdentifierItem, ASeedGivesTheSameIdentifiersAgain)
{
    const auto draw = [](uint64_t seed) {
        BaseIdentifierItem::SeedIdentifiers(seed);
        std::vector<uint64_t> ids;
        for (int i = 0; i < 5; ++i)
            ids.push_back(BaseIdentifierItem().GetIdentifier());
        return ids;
    };
    const std::vector<uint64_t> first = draw(7);
    // Seeding again restarts the sequence; without it the second draw would go on after the first
    // five.
    EXPECT_EQ(draw(7), first);
    EXPECT_NE(draw(8), first);
    EXPECT_EQ(std::set<uint64_t>(first.begin(), first.end()).size(), first.size());
    BaseIdentifierItem::SeedIdentifiers(std::random_device{}());
}

TEST(BaseIdentifierItem, RecordWidthsFollowTheVersion)
{
    BaseIdentifierItem saved(0x1122334455667788ull);
    saved.SetFlag(1);
    MemoryByteStream out;
    saved.SaveState(out);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 1}));

    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        bool ok;
        uint64_t id;
        uint8_t flag;
        size_t read;
    };
    // The identifier takes four bytes up to version 413 and eight from 414; the flag byte is read
    // from 300 on. A record cut before its flag fails but has already replaced the identifier,
    // while one cut inside the identifier keeps the starting 7 and consumes nothing.
    const Case cases[] = {
        {532, out.Bytes(), true, 0x1122334455667788ull, 1, 9},
        {414, out.Bytes(), true, 0x1122334455667788ull, 1, 9},
        {413, {0x88, 0x77, 0x66, 0x55, 1}, true, 0x55667788ull, 1, 5},
        {300, {0x88, 0x77, 0x66, 0x55, 1}, true, 0x55667788ull, 1, 5},
        {299, {0x88, 0x77, 0x66, 0x55, 1}, true, 0x55667788ull, 0, 4}, // no flag byte yet
        {532, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}, false, 0x1122334455667788ull, 0, 8},
        {532, {0x88, 0x77}, false, 7, 0, 0},
    };
    for (const Case& c : cases)
    {
        const FileUtils::LoadVersionScope version(c.version);
        BaseIdentifierItem loaded(7);
        MemoryByteStream in(c.bytes);
        EXPECT_EQ(loaded.LoadState(in), c.ok) << c.version;
        EXPECT_EQ(loaded.GetIdentifier(), c.id) << c.version;
        EXPECT_EQ(loaded.GetFlag(), c.flag) << c.version;
        EXPECT_EQ(in.Position(), c.read) << c.version;
    }
}
