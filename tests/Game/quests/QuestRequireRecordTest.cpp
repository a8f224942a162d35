// The quest requirements' records: each kind written and read back to the same bytes, the exact
// layout of one kind, the older layouts as hand-built bytes (keys below 425, raw indices below 127,
// kill codes below 134) and records that are refused.
#include "Source/Game/quests/QuestRecordVersions.h"
#include "Source/Game/quests/QuestRequireBuildBlock.h"
#include "Source/Game/quests/QuestRequireCharItemClass.h"
#include "Source/Game/quests/QuestRequireDataResources.h"
#include "Source/Game/quests/QuestRequireDigTunnel.h"
#include "Source/Game/quests/QuestRequireKill.h"
#include "core/HashNoCaseSdbm.h"
#include "core/PropertyEnum.h"
#include "tests/Game/quests/QuestTestSupport.h"
#include "tests/support/LittleEndianBytes.h"

#include <gtest/gtest.h>

using questtest::P;
using testsupport::Bytes;

namespace
{
// The list helpers cast a reference, so a record that came back as another kind throws
// std::bad_cast and fails the test instead of being read through the wrong type.
class QuestRequireRecordTest : public questtest::QuestWorldTest
{
protected:
    std::vector<int32_t> ResourcesOf(const QuestRequire& r)
    {
        return dynamic_cast<const QuestRequireDataResources&>(r).GetResources();
    }
    std::vector<int32_t> BlocksOf(const QuestRequire& r)
    {
        return dynamic_cast<const QuestRequireDataBlocks&>(r).GetBlockTypes();
    }
    // A record begins with the hash of the element name as a 32-bit number, which tells Read the
    // kind. A hand-built body therefore holds just the fields after that number.
    static std::vector<uint8_t> Kind(const char* element, const Bytes& body)
    {
        Bytes b;
        b.I32(static_cast<int32_t>(HashName(element)));
        return b.Append(body.v).v;
    }
};
} // namespace

// Each case sends one event before writing, so that a record can carry progress and not just the
// fresh state; the event's answer does not matter here. The truncation loop starts at 4 bytes,
// which is the kind hash alone, so even a kind without settings such as find_hidden has to refuse
// a record that ends there.
TEST_F(QuestRequireRecordTest, EachKindReadsBackToTheSameBytes)
{
    const int32_t rock = BlockIndex("rock");
    struct RecordCase
    {
        std::string xml;
        QuestEventCode code;
        P data;
    };
    // House_area stops at 12 of 30 and deep at 4 of 9, so progress and target differ and a mix-up
    // on reading shows in the getters. The tunnel's cell (5, -2) has a negative coordinate, which
    // has to survive the trip.
    const RecordCase cases[] = {
        {R"(<build_block count="4" block="rock,wall" prop="stone"/>)", QuestEventCode::BuildBlock,
         Values({Int(rock), Cell(0, 0)})},
        {R"(<cast_spell count="3" prop="light,any"/>)", QuestEventCode::CastSpell, Values({Int(Prop_light)})},
        {R"(<put_to_char_inv class="weapon,boots" prop="light" resources="coal,sofa"/>)", QuestEventCode::PutToCharInv,
         Values({Int(Res("stone"))})},
        {R"(<collect count="4" resources="coal" prop="comfort"/>)", QuestEventCode::Collect,
         Values({Int(Res("coal")), Cell(0, 0)})},
        {R"(<voduv count="4" resources="coal,stone"/>)", QuestEventCode::Voduv, Values({Int(Res("coal"))})},
        {R"(<deep count="9"/>)", QuestEventCode::DigBlock, Values({Int(rock), Cell(0, 4)})},
        {R"(<dig_property count="4" prop="stone"/>)", QuestEventCode::DigBlock, Values({Int(rock), Cell(0, 0)})},
        {R"(<dig_res count="4" resources="coal" prop="light"/>)", QuestEventCode::DigResource,
         Values({Int(Res("coal")), Cell(0, 0)})},
        {R"(<dig_tunnel block="rock,brick" series="4"/>)", QuestEventCode::DigBlock, Values({Int(rock), Cell(5, -2)})},
        {R"(<find_hidden/>)", QuestEventCode::FindHidden, Values({})},
        {R"(<food_to_table count="3"/>)", QuestEventCode::FoodToTable, Values({})},
        {R"(<house_activate/>)", QuestEventCode::HouseActivate, Values({})},
        {R"(<house_area area="30"/>)", QuestEventCode::HouseArea, Values({Int(12)})},
        {R"(<kill count="3" creatures="monster,zombie"/>)", QuestEventCode::Kill, Values({Int(0x8C11)})},
        {R"(<shop count="3"/>)", QuestEventCode::Shop, Values({})},
        {R"(<technology count="1"/>)", QuestEventCode::Technology, Values({})},
        {R"(<use_device count="3" device="lab"/>)", QuestEventCode::UseDevice, Values({Int(Prop_lab)})},
    };
    for (const RecordCase& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Ref<QuestRequire> r = Make(c.xml);
        r->OnEvent(c.code, c.data);
        const std::vector<uint8_t> bytes = Record(*r);
        Ref<QuestRequire> read = Read(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetKindHash(), r->GetKindHash());
        EXPECT_EQ(read->GetProgress(), r->GetProgress());
        EXPECT_EQ(read->GetRequired(), r->GetRequired());
        // The second write covers what the getters above do not show, such as the block, resource
        // and code lists: an entry lost or moved on reading changes the bytes.
        EXPECT_EQ(Record(*read), bytes);
        // Every shorter record fails to read.
        for (size_t cut = 4; cut < bytes.size(); ++cut)
            EXPECT_FALSE(Read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))))
                << cut;
    }
}

// The expected bytes are spelled out by hand, so a change made alike in writing and reading, which
// the round trip cannot notice, fails here.
TEST_F(QuestRequireRecordTest, TheLayoutNamesBlocksAndResources)
{
    Ref<QuestRequire> r = Make(R"(<put_to_char_inv class="helmet,Helmet" prop="light" resources="coal"/>)");
    // Progress 0 and target 1 come first, then three counted lists: one resource by name, one
    // property by number and two classes. The spellings "helmet" and "Helmet" stay two entries, 0
    // and 8.
    EXPECT_EQ(Record(*r), Kind("put_to_char_inv",
                               Bytes().I32(0).I32(1).I32(1).Str("coal").I32(1).I32(Prop_light).I32(2).I32(0).I32(8)));
    Ref<QuestRequire> tunnel = Make(R"(<dig_tunnel block="rock" series="6"/>)");
    tunnel->OnEvent(QuestEventCode::DigBlock, Values({Int(BlockIndex("rock")), Cell(3, 4)}));
    // The tunnel puts its cells first: count 1, x 3, y 4, then the series 6. Two more numbers
    // follow, and the block list, by name, ends the record.
    EXPECT_EQ(Record(*tunnel),
              Kind("dig_tunnel", Bytes().I32(1).I32(3).I32(4).I32(6).I32(1).I32(1).I32(1).Str("rock")));
    // No node was set, so both numbers of the place are 0, and the count of 3 leaves no trace in
    // the record.
    Ref<QuestRequire> technology = Make(R"(<technology count="3"/>)");
    EXPECT_EQ(Record(*technology), Kind("technology", Bytes().I32(0).I32(0))) << "only the place is saved";
}

// A resource list holds 32-bit indices up to version 126, 64-bit keys from 127 to 424 and names
// from 425. The cases sit on both sides of each change, because a bound moved by one makes the
// reader take entries of the wrong width.
TEST_F(QuestRequireRecordTest, OlderLayoutsNameThingsByKeyOrIndex)
{
    const uint64_t coalKey = HashNoCaseSdbm("coal");
    const uint64_t rockKey = HashNoCaseSdbm("rock");
    struct OldCase
    {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> resources;
    };
    // Entries that match nothing are dropped and the others keep their order. In the first case
    // four keys give two resources: 12345 matches nothing, and the coal key with bit 32 set gives
    // no second coal.
    const OldCase cases[] = {
        {"keys below 425",
         424,
         Kind("voduv", Bytes()
                           .I32(0)
                           .I32(2)
                           .I32(4)
                           .U64(coalKey)
                           .U64(12345)
                           .U64(coalKey | (1ull << 32))
                           .U64(HashNoCaseSdbm("stone"))),
         {Res("coal"), Res("stone")}},
        {"keys from 127", 127, Kind("voduv", Bytes().I32(0).I32(2).I32(1).U64(coalKey)), {Res("coal")}},
        {"raw indices below 127",
         126,
         Kind("voduv", Bytes().I32(0).I32(2).I32(3).I32(Res("coal")).I32(9999).I32(-1)),
         {Res("coal")}},
        {"names from 425",
         425,
         Kind("voduv", Bytes().I32(0).I32(2).I32(3).Str("coal").Str("").Str("gone")),
         {Res("coal")}},
    };
    for (const OldCase& c : cases)
    {
        Ref<QuestRequire> r = Read(c.bytes, c.version);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(ResourcesOf(*r), c.resources) << c.what;
        EXPECT_EQ(r->GetRequired(), 2) << c.what;
    }
    // The body is progress 1, target 3, two keys and an empty property list. Key 7 matches no
    // block, so only rock is left and the record written afterwards has a block count of 1, not 2.
    Ref<QuestRequire> blocks = Read(Kind("build_block", Bytes().I32(1).I32(3).I32(2).U64(rockKey).U64(7).I32(0)), 424);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(BlocksOf(*blocks), (std::vector<int32_t>{BlockIndex("rock")}));
    // The saved form is the newest one whatever was read.
    EXPECT_EQ(Record(*blocks), Kind("build_block", Bytes().I32(1).I32(3).I32(1).Str("rock").I32(0)));
}

// The same bytes are read under both rules. At 133 the codes are converted: none of the four
// stored numbers is in the result, and 0x8C03 is dropped although the newer layout keeps it.
TEST_F(QuestRequireRecordTest, KillCodesBelow134KeepOnlyTheTwoOldCodes)
{
    const std::vector<uint8_t> bytes = Kind("kill", Bytes().I32(4).I32(512).I32(7).I32(56).I32(0x8C03).I32(1).I32(5));
    Ref<QuestRequire> old = Read(bytes, 133);
    ASSERT_TRUE(old);
    EXPECT_EQ(static_cast<QuestRequireKill&>(*old).GetCodes(), (std::vector<int32_t>{35850, 16384}));
    // In a kill record the codes stand before progress and target, so 1 and 5 come out right only
    // if the dropped codes were consumed as well.
    EXPECT_EQ(old->GetProgress(), 1);
    EXPECT_EQ(old->GetRequired(), 5);
    Ref<QuestRequire> current = Read(bytes, SaveVersion::kQuestKillTypeCodes);
    ASSERT_TRUE(current);
    EXPECT_EQ(static_cast<QuestRequireKill&>(*current).GetCodes(), (std::vector<int32_t>{512, 7, 56, 0x8C03}));
}

TEST_F(QuestRequireRecordTest, CountsBeyondWhatRemainsAndLongNamesAreRefused)
{
    // Unknown names are tolerated, as the last read of this test shows, so a record with this name
    // is refused for its length and not because the name finds nothing.
    const std::string longName(FileUtils::kMaxStringUnits + 1, 'a');
    struct BadCase
    {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
    };
    // The key cases fall 4 bytes short: two 64-bit keys need 16 bytes, while one key and the
    // closing 0 leave 12. The resource count 0x40000000 times 4 bytes is 2^32, which wraps to 0 in
    // 32 bits, so a check multiplying in that width would let it pass. The cell count of 1000 has
    // eight numbers behind it, room for four cells.
    const BadCase cases[] = {
        {"block count", 533, Kind("build_block", Bytes().I32(0).I32(1).I32(1000).Str("rock").I32(0))},
        {"block keys", 424, Kind("build_block", Bytes().I32(0).I32(1).I32(2).U64(1).I32(0))},
        {"negative block count", 533, Kind("build_block", Bytes().I32(0).I32(1).I32(-1).I32(0))},
        {"property count", 533, Kind("cast_spell", Bytes().I32(0).I32(1).I32(3).I32(1).I32(2))},
        {"resource count", 533, Kind("voduv", Bytes().I32(0).I32(1).I32(0x40000000).Str("coal"))},
        {"resource keys", 300, Kind("voduv", Bytes().I32(0).I32(1).I32(2).U64(1).I32(0))},
        {"class count", 533, Kind("put_to_char_inv", Bytes().I32(0).I32(1).I32(0).I32(0).I32(5).I32(1))},
        {"code count", 533, Kind("kill", Bytes().I32(9).I32(1).I32(0).I32(1))},
        {"cell count", 533,
         Kind("dig_tunnel", Bytes().I32(1000).I32(1).I32(1).I32(2).I32(2).I32(1).I32(0).I32(1).I32(0))},
        {"long block name", 533, Kind("build_block", Bytes().I32(0).I32(1).I32(1).Str(longName).I32(0))},
        {"long resource name", 533, Kind("collect", Bytes().I32(0).I32(1).I32(1).Str(longName).I32(0))},
    };
    for (const BadCase& c : cases)
        EXPECT_FALSE(Read(c.bytes, c.version)) << c.what;
    // The longest name that is allowed reads (and finds nothing).
    const std::string longest(FileUtils::kMaxStringUnits - 1, 'a');
    Ref<QuestRequire> r = Read(Kind("collect", Bytes().I32(0).I32(1).I32(1).Str(longest).I32(0)));
    ASSERT_TRUE(r);
    EXPECT_TRUE(ResourcesOf(*r).empty());
}

TEST_F(QuestRequireRecordTest, ATunnelReadKeepsEachCellOnce)
{
    // The stored cells are (1, 1), (2, 1) and (1, 1) again. Reading drops the repeat and keeps the
    // order of first appearance, so a record follows the same rule as digging a cell twice.
    Ref<QuestRequire> r =
        Read(Kind("dig_tunnel", Bytes().I32(3).I32(1).I32(1).I32(2).I32(1).I32(1).I32(1).I32(5).I32(2).I32(1).I32(0)));
    ASSERT_TRUE(r);
    EXPECT_EQ(static_cast<QuestRequireDigTunnel&>(*r).GetCells(), (std::vector<vec2i>{vec2i(1, 1), vec2i(2, 1)}));
    EXPECT_EQ(r->GetRequired(), 5) << "the series";
}
