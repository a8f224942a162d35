// The creature and dwarf announcements: the kind's name cut to its field, the packed state cut to
// its 50 bytes or not sent at all, and every field where the receivers read it.
#include "Source/Game/net/NetAnnouncements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using NetMessages::GetF32;
using NetMessages::GetU32;
using NetMessages::GetU64;
} // namespace

// Builds announcement messages and reads them back byte by byte, so a moved field shows up here
// before two games disagree about it. Each test checks the size first, then the id in byte 0 and
// the fields at fixed offsets, which are packed without alignment and therefore read through the
// NetMessages getters. Names and packed states have fixed room: longer input is cut and the
// message size stays the same, while an absent state gives a buffer without bytes.
TEST(NetAnnouncements, ACreatureMadeCarriesItsKindCutToTwentyNineCharactersAndItsPlace)
{
    struct Case
    {
        std::string kind;
        std::string arrives;
    };
    const std::string long30(30, 'k');
    const Case cases[] = {
        {"rockgnaw", "rockgnaw"},
        {std::string(29, 'a'), std::string(29, 'a')},
        {long30, std::string(29, 'k')},
        {std::string(45, 'z'), std::string(29, 'z')},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        const NetMessages::Buffer m = NetAnnouncements::CreatureMade(0x1122334455667788ull, c.kind, 3, 12.5f, -4.0f);
        ASSERT_EQ(m.size, 54u) << c.kind;
        EXPECT_EQ(m.bytes[0], 43);
        EXPECT_EQ(GetU64(m.data() + 1), 0x1122334455667788ull);
        // The name ends inside its field of 30 bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 9)), c.arrives);
        // The last byte of the name field, 9 + 29 = 38, stays zero even for a cut name; reading
        // the name as a C string above depends on it.
        EXPECT_EQ(m.bytes[38], 0) << c.kind;
        EXPECT_EQ(m.bytes[39], 1);
        EXPECT_EQ(m.bytes[40], 0);
        EXPECT_EQ(static_cast<int32_t>(GetU32(m.data() + 41)), 3);
        EXPECT_FLOAT_EQ(GetF32(m.data() + 45), 12.5f);
        EXPECT_FLOAT_EQ(GetF32(m.data() + 49), -4.0f);
        EXPECT_EQ(m.bytes[53], 0);
    }
}

// The size is 1 + 8 + 50 = 59 for any state that is sent, so the receiver cannot tell from it how
// many bytes were packed.
TEST(NetAnnouncements, APackedStateGoesInItsFiftyBytesAndNoneSendsNothing)
{
    EXPECT_EQ(NetAnnouncements::CreatureState(7, nullptr, 0).bytes, nullptr);
    std::vector<uint8_t> packed(60);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(NetAnnouncements::CreatureState(7, packed.data(), 0).bytes, nullptr);
    for (const size_t size : {size_t{1}, size_t{50}, size_t{60}})
    {
        const NetMessages::Buffer m = NetAnnouncements::CreatureState(7, packed.data(), size);
        ASSERT_EQ(m.size, 59u) << size;
        EXPECT_EQ(m.bytes[0], 50);
        EXPECT_EQ(GetU64(m.data() + 1), 7u);
        // A state of 60 bytes loses its last 10, and one of a single byte is followed by 49 zeros.
        const size_t kept = std::min<size_t>(size, 50);
        EXPECT_EQ(std::memcmp(m.data() + 9, packed.data(), kept), 0) << size;
        for (size_t i = 9 + kept; i < 59; ++i)
            EXPECT_EQ(m.bytes[i], 0) << size << " at " << i;
    }
}

// The object state and the position record are both 21 bytes long, so the id, 29 or 28, is what
// tells them apart.
TEST(NetAnnouncements, StateDwarfAndPositionRecordsPutEachFieldInItsPlace)
{
    const NetMessages::Buffer state = NetAnnouncements::ObjectState(9, 4, true);
    ASSERT_EQ(state.size, 21u);
    EXPECT_EQ(state.bytes[0], 29);
    EXPECT_EQ(GetU64(state.data() + 1), 9u);
    EXPECT_EQ(state.bytes[9], 4);
    EXPECT_EQ(GetU32(state.data() + 13), 0u);
    EXPECT_EQ(state.bytes[17], 1);
    EXPECT_EQ(NetAnnouncements::ObjectState(9, 4, false).bytes[17], 0);

    uint8_t record[120];
    for (size_t i = 0; i < sizeof record; ++i)
        record[i] = static_cast<uint8_t>(200 - i);
    const NetMessages::Buffer dwarf = NetAnnouncements::DwarfAppearance(0xABCDull, record);
    ASSERT_EQ(dwarf.size, 129u);
    EXPECT_EQ(dwarf.bytes[0], 31);
    EXPECT_EQ(GetU64(dwarf.data() + 1), 0xABCDull);
    EXPECT_EQ(std::memcmp(dwarf.data() + 9, record, sizeof record), 0);

    const NetMessages::Buffer at = NetAnnouncements::PositionRecord(33.0f, 0xABCDull, 64.0f, 96.5f);
    ASSERT_EQ(at.size, 21u);
    EXPECT_EQ(at.bytes[0], 28);
    EXPECT_FLOAT_EQ(GetF32(at.data() + 1), 33.0f);
    // Here a float comes before the identity, which therefore starts at byte 5 and not at byte 1
    // as in the other messages.
    EXPECT_EQ(GetU64(at.data() + 5), 0xABCDull);
    EXPECT_FLOAT_EQ(GetF32(at.data() + 13), 64.0f);
    EXPECT_FLOAT_EQ(GetF32(at.data() + 17), 96.5f);
}
