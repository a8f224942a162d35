// The ancient door and the prison door: rune layouts, the rune test and hidden doors, golem places,
// loot chances by level, the crash, the prison's trigger, its rich flag and prisoners, and the
// doors' record.
#include "Source/Game/buildings/AncientDoor.h"
#include "Source/Game/buildings/PrisonDoor.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Random.h"
#include "tests/Game/buildings/ShrineTestSupport.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using shrinetest::FakeCreature;
using testsupport::Bytes;

// Paints small worlds from rows of text, puts ancient and prison doors into them and reads back
// the blocks, cell flags, creatures and dropped resources. Paint returns the door's cell, Make
// builds a closed door there, and the tests then call the door's steps directly instead of waiting
// for updates. The world, the recording host, the level header's difficulty and the random seed
// are shared by the doors of a test, so a case that needs a fresh start repaints the world and
// empties the lists itself.
class RuneDoorsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="rune_a" build="rune_a"/><resource name="rune_b" build="rune_b"/>
                     <resource name="rune_c" build="rune_c"/><resource name="gold" properties="level=2"/>
                     <resource name="coal"/><resource name="stone" build="rock"/>)");
        Blocks(R"(<block name="rock"/><block name="rune_a"/><block name="rune_b"/><block name="rune_c"/>)");
        LoadResourcesAndBlocks();
        // A middle difficulty to start from. Tests that depend on it set their own before making a
        // door.
        LevelConfig::Instance()->GetHeader()->difficulty = 2;
    }
    void TearDown() override
    {
        // Doors and creatures go before the singletons and the world. Each FakeCreature takes
        // itself out of EnemyManager in its destructor, so the manager has to be released after
        // both creature lists are empty.
        doors.clear();
        dwarves.clear();
        host.creatures.clear();
        LevelConfig::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // A world of the rows ('#' rock, '.' empty), the door at 'D'.
    CellPos Paint(const std::vector<std::string>& rows)
    {
        // The first row gives the width, so there must be at least one row and the others must be
        // as long as the first.
        world.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        // Row 1000 lies far below the four or five rows painted here, so no painted cell reaches
        // the horizon row.
        world.SetHorizonRow(1000);
        CellPos door{0, 0};
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                // -1 means no block. Clearing all the layers and the flags lets a test paint again
                // without traces of the runes laid before.
                cell->back = cell->third = -1;
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                cell->front = c == '#' ? static_cast<int16_t>(Block("rock").id) : -1;
                if (c == 'D')
                    door = CellPos{x, y};
            }
        return door;
    }
    // The entity needs a template with the three states the tests use. Only "open" names another
    // state, "opened", in its last field. The params are stored under the hash of their key, as
    // text.
    Item* Template(const std::map<std::string, std::string>& params)
    {
        Ref<Item> item(new Item());
        item->states = {{HashString("closed"), 1, HashString()},
                        {HashString("open"), 0, HashString("opened")},
                        {HashString("opened"), 1, HashString()}};
        for (const auto& [key, value] : params)
            item->params[HashString(key.c_str())] = String(value.c_str());
        // The list shares ownership, so the plain pointer returned here stays valid until the
        // fixture ends.
        items.push_back(item);
        return item.Get();
    }
    // Works for both door classes because PrisonDoor is an AncientDoor.
    template <class Door>
    Door* Make(const CellPos& cell, const std::map<std::string, std::string>& params)
    {
        Ref<Door> door(new Door());
        door->SetItem(Template(params));
        door->SetCellXY(cell.x, cell.y);
        // The qualified call runs StateEntity's own SetState, whatever a door class may override,
        // so the door starts closed without side effects of its own.
        door->StateEntity::SetState(AncientDoor::kClosed);
        // Keeps the door alive after the local Ref ends. Tests that clear this list must not use
        // earlier door pointers afterwards.
        doors.push_back(Ref<AncientDoor>(door.Get()));
        return door.Get();
    }
    int32_t BlockOf(const char* name) { return Block(name).id; }
    FakeCreature* Dwarf(const vec2f& at)
    {
        // Type code 1 is a dwarf and 7 is the network id. The constructor registers the creature
        // with EnemyManager, and clearing the list takes it out again.
        dwarves.push_back(std::make_unique<FakeCreature>("dwarf", 1, at, 7));
        return dwarves.back().get();
    }
    // The resources lying at the cell, by name.
    std::multiset<std::string> DroppedAt(const CellPos& cell)
    {
        // A multiset keeps duplicates, so count() on the result tells how many pieces of a
        // resource lie at the cell.
        std::vector<DynamicEntity*> found;
        world.FindDroppedAt(cell, 0, found);
        std::multiset<std::string> names;
        for (const DynamicEntity* entity : found)
            names.insert(world.GetResource(entity->GetResource())->name.Text().c_str());
        return names;
    }

    // Declared before the scope object that installs it. Members end in reverse order, so the
    // previous host is back in place before this one is destroyed.
    shrinetest::RecordingShrineHost host;
    shrinetest::ScopedShrineHost installed{&host};
    std::vector<Ref<Item>> items;
    std::vector<Ref<AncientDoor>> doors;
    std::vector<std::unique_ptr<FakeCreature>> dwarves;
};

// The door stands at (3, 3) on the rock floor of row 4, with two free rows above it and rock all
// around.
const std::vector<std::string> kClosedHall = {"#######", "#.....#", "#.....#", "#..D..#", "#######"};

TEST_F(RuneDoorsTest, RuneLayoutsPutAtLeastOneRuneWrongWhenThereAreTwoKinds)
{
    const int32_t a = BlockOf("rune_a"), b = BlockOf("rune_b"), c = BlockOf("rune_c");
    // Layouts are random, so forty seeds are tried to show that a wrong rune is a rule and not
    // luck.
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE(seed);
        Random::Seed(seed);
        doors.clear();
        const CellPos at = Paint(kClosedHall);
        // The space after the first comma and the word "nothing" are part of the test: the block
        // checks below accept rune_a, rune_b and rune_c alone.
        AncientDoor* door = Make<AncientDoor>(at, {{"runes", "rune_a, rune_b,nothing,rune_c"}});
        door->PlaceRunes();
        int wrong = 0;
        for (const CellPos& cell : AncientDoor::RuneCells(at))
        {
            const int32_t back = world.GetBackBlockIndex(cell.x, cell.y);
            const int32_t front = world.GetFrontBlockIndex(cell.x, cell.y);
            EXPECT_TRUE(back == a || back == b || back == c);
            EXPECT_TRUE(front == a || front == b || front == c);
            // Of the two bits in 0xC000 just kRuneFlag may be set now. Both are set once the runes
            // match and the door opens.
            EXPECT_EQ(world.GetCellFlags(cell.x, cell.y) & 0xC000, AncientDoor::kRuneFlag);
            // A rune counts as wrong when the front block differs from the back block of the same
            // cell.
            wrong += back != front ? 1 : 0;
        }
        EXPECT_GE(wrong, 1);
        // One mismatch among the rune cells is enough to keep the door closed.
        door->CheckRunes();
        EXPECT_TRUE(door->IsState(AncientDoor::kClosed));
    }
}

TEST_F(RuneDoorsTest, OneRuneKindOpensAtTheNextTestAndNoUsableRuneLaysNothing)
{
    const CellPos at = Paint(kClosedHall);
    AncientDoor* door = Make<AncientDoor>(at, {{"runes", "rune_b"}});
    // With a single kind there is nothing to mix up, so front and back agree at once and the next
    // CheckRunes opens the door.
    door->PlaceRunes();
    for (const CellPos& cell : AncientDoor::RuneCells(at))
    {
        EXPECT_EQ(world.GetFrontBlockIndex(cell.x, cell.y), BlockOf("rune_b"));
        EXPECT_EQ(world.GetBackBlockIndex(cell.x, cell.y), BlockOf("rune_b"));
    }
    door->CheckRunes();
    EXPECT_TRUE(door->IsState(AncientDoor::kOpen));
    for (const CellPos& cell : AncientDoor::RuneCells(at))
    {
        // The match shows in two places: both bits of 0xC000 in the flags, and the variant that
        // marks a right rune.
        EXPECT_EQ(world.GetCellFlags(cell.x, cell.y) & 0xC000, 0xC000);
        EXPECT_EQ(world.GetCell(cell.x, cell.y)->variants, AncientDoor::kVariantRight);
    }
    // An open door may not be removed yet; it has to reach "opened" first. No update runs here, so
    // the next line enters that state by hand.
    EXPECT_FALSE(door->IsRemovable());
    door->StateEntity::SetState(AncientDoor::kOpened);
    EXPECT_TRUE(door->IsRemovable());

    // A rune whose resource is not usable is no rune; the cells keep what they hold.
    world.GetResource(world.FindResourceIndex(HashString("rune_a")))->enabled = 0;
    // Painting sets all flags to 0, so the zero flags checked at the end prove that PlaceRunes
    // touched none of the rune cells.
    const CellPos again = Paint(kClosedHall);
    AncientDoor* plain = Make<AncientDoor>(again, {{"runes", "rune_a,nothing"}});
    plain->PlaceRunes();
    // The mark says that the laying is done, even when there was no usable rune to lay.
    EXPECT_TRUE(plain->AreRunesPlaced());
    for (const CellPos& cell : AncientDoor::RuneCells(again))
        EXPECT_EQ(world.GetCellFlags(cell.x, cell.y), 0);
}

TEST_F(RuneDoorsTest, HiddenDoorsAndNetworkCopies)
{
    const CellPos at = Paint(kClosedHall);
    AncientDoor* hidden = Make<AncientDoor>(at, {{"runes", "rune_b"}});
    hidden->PlaceRunes();
    // Flag 0x2 on the door's own cell hides it. The single rune kind already matches everywhere,
    // so this flag alone keeps the door closed.
    world.SetCellFlags(at.x, at.y, 0x2);
    hidden->CheckRunes();
    EXPECT_TRUE(hidden->IsState(AncientDoor::kClosed)) << "a hidden door never opens";

    const CellPos other = Paint(kClosedHall);
    AncientDoor* copy = Make<AncientDoor>(other, {{"runes", "rune_b"}});
    // Flag 1 makes the door a network copy, which must wait for the host's runes.
    copy->SetFlag(1);
    copy->PlaceRunes();
    EXPECT_FALSE(copy->AreRunesPlaced()) << "the host lays the runes";
    const CellPos top = AncientDoor::RuneCells(other)[1];
    // Plays the host's part in one cell. The block is rune_c although the door's list names
    // rune_b, so the copy has to judge the match by the blocks in the world.
    world.SetBackBlock(top.x, top.y, BlockOf("rune_c"));
    world.SetFrontBlock(top.x, top.y, BlockOf("rune_c"), false);
    copy->CheckRunes();
    EXPECT_EQ(world.GetCell(top.x, top.y)->variants, AncientDoor::kVariantRight) << "the copy shows the match";
    EXPECT_EQ(world.GetCellFlags(top.x, top.y), 0) << "but leaves the flags to the host";
    EXPECT_TRUE(copy->IsState(AncientDoor::kClosed));
}

TEST_F(RuneDoorsTest, TheGolemStandsOnlyWhereItCanStandWithRoomAbove)
{
    struct Case
    {
        const char* description;
        std::vector<std::string> rows;
        // The columns where a golem may appear, always in the door's row. In the open hall these
        // are 1 to 6 without the door's own column 3.
        std::set<int32_t> columns;
    };
    const Case cases[] = {
        {"an open hall", {"########", "#......#", "#......#", "#..D...#", "########"}, {1, 2, 4, 5, 6}},
        {"a low passage: no room above", {"#########", "#########", "#..D....#", "#########"}, {}},
        {"nothing to stand on", {"#......#", "#......#", "#..D...#", "#......#"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        std::set<int32_t> seen;
        // A golem need not appear for each seed, and its column varies. Thirty seeds collect the
        // columns it takes.
        for (uint32_t seed = 1; seed <= 30; ++seed)
        {
            Random::Seed(seed);
            doors.clear();
            host.creatures.clear();
            const CellPos at = Paint(c.rows);
            // No "runes" are given, so the golem is all there is to see of this call.
            Make<AncientDoor>(at, {})->PlaceRunes();
            ASSERT_LE(host.creatures.size(), 1u);
            if (!host.creatures.empty())
            {
                EXPECT_EQ(host.creatures[0]->kind, "golem");
                EXPECT_EQ(host.creatures[0]->cell.y, at.y);
                seen.insert(host.creatures[0]->cell.x);
            }
        }
        // The columns seen must be among those allowed, but need not cover them all. The last
        // check demands at least one golem in the open hall and none in the other two cases.
        for (int32_t x : seen)
            EXPECT_TRUE(c.columns.count(x)) << x;
        EXPECT_EQ(seen.empty(), c.columns.empty());
    }
}

TEST_F(RuneDoorsTest, LootChanceFallsWithTheItemsLevel)
{
    // The base is divided by 1, 1.5 and 2.5 for levels 0, 1 and 2, so 50 becomes 50, 33.3 and 20.
    // A base of 0 stays 0 at level 3.
    EXPECT_FLOAT_EQ(AncientDoor::LootChance(50.0f, 2), 20.0f);
    EXPECT_FLOAT_EQ(AncientDoor::LootChance(50.0f, 0), 50.0f);
    EXPECT_FLOAT_EQ(AncientDoor::LootChance(50.0f, 1), 50.0f / 1.5f);
    EXPECT_FLOAT_EQ(AncientDoor::LootChance(0.0f, 3), 0.0f);

    const CellPos at = Paint(kClosedHall);
    // With a base of 100 the level-0 coal always drops and the level-2 gold drops at 40 percent.
    AncientDoor* door = Make<AncientDoor>(at, {{"baseChance", "100"}, {"drop", "coal,gold,nothing"}});
    int gold = 0;
    const int rolls = 400;
    for (int i = 0; i < rolls; ++i)
        door->RollLoot();
    // Drops pile up at the door's cell over all the rolls, so the counts are totals for the 400
    // calls.
    const std::multiset<std::string> dropped = DroppedAt(at);
    EXPECT_EQ(dropped.count("coal"), static_cast<size_t>(rolls));
    gold = static_cast<int>(dropped.count("gold"));
    // 400 rolls at 40 percent give about 160 gold, and 120 to 200 pass. The standard deviation is
    // near 10, so the margin is about four of them.
    EXPECT_NEAR(gold, rolls * 0.4, rolls * 0.1);
    // No "baseChance": nothing drops.
    Make<AncientDoor>(at, {{"drop", "coal"}})->RollLoot();
    // The cell still holds the earlier drops, so an unchanged total means that the second door
    // added nothing.
    EXPECT_EQ(DroppedAt(at).size(), dropped.size());
}

TEST_F(RuneDoorsTest, TheCrashClearsTheRunesAndDropsTheCrashList)
{
    const CellPos at = Paint(kClosedHall);
    // The entry "coal-2-100" must leave exactly two coal.
    AncientDoor* door = Make<AncientDoor>(at, {{"runes", "rune_a"}, {"crash_drop", "coal-2-100,nothing-1-100"}});
    door->PlaceRunes();
    // The call that stands for the crash here. Afterwards the rune cells have lost both blocks and
    // both rune bits, and the crash list lies at the door's cell.
    door->CollectIntoStock(true);
    for (const CellPos& cell : AncientDoor::RuneCells(at))
    {
        EXPECT_EQ(world.GetCellFlags(cell.x, cell.y) & 0xC000, 0);
        EXPECT_EQ(world.GetFrontBlockIndex(cell.x, cell.y), -1);
        EXPECT_EQ(world.GetBackBlockIndex(cell.x, cell.y), -1);
    }
    EXPECT_EQ(DroppedAt(at).count("coal"), 2u);
}

TEST_F(RuneDoorsTest, ThePrisonIsRichByDifficulty)
{
    // The chance is 0.05 plus 0.2375 for each step of difficulty: 0.05 + 2 * 0.2375 = 0.525, and
    // 1.0 at 4. Difficulty 5 would give 1.1875 and is capped at 1.0.
    const float expected[] = {0.05f, 0.2875f, 0.525f, 0.7625f, 1.0f, 1.0f};
    for (int32_t d = 0; d < 6; ++d)
        EXPECT_FLOAT_EQ(PrisonDoor::RichChance(d), expected[d]) << d;
    const CellPos at = Paint(kClosedHall);
    for (int32_t d : {4, 5})
    {
        // Has to be set before Make, so that the new door is judged by this difficulty.
        LevelConfig::Instance()->GetHeader()->difficulty = d;
        for (uint32_t seed = 1; seed <= 20; ++seed)
        {
            Random::Seed(seed);
            EXPECT_TRUE(Make<PrisonDoor>(at, {})->IsRich()) << d << " " << seed;
        }
    }
    LevelConfig::Instance()->GetHeader()->difficulty = 0;
    int rich = 0;
    for (int i = 0; i < 400; ++i)
        rich += Make<PrisonDoor>(at, {})->IsRich() ? 1 : 0;
    // 400 doors at 5 percent give about 20 rich ones; 5 to 35 pass.
    EXPECT_NEAR(rich, 20, 15);
}

TEST_F(RuneDoorsTest, APrisonOpensForADwarfInItsBox)
{
    struct Case
    {
        const char* description;
        // Offsets from the door's position, in world units of 60 to a cell. Negative dy is up.
        float dx, dy;
        int32_t type;
        bool opens;
    };
    // The box's edges belong to it: 240 aside opens the door and 241 does not. It reaches two
    // cells up but less than one cell down.
    const Case cases[] = {
        {"four cells aside", 240.0f, 0.0f, 1, true},
        {"two cells up", -240.0f, -120.0f, 1, true},
        {"half a cell down", 0.0f, 30.0f, 1, true},
        {"a little further aside", 241.0f, 0.0f, 1, false},
        {"a cell down", 0.0f, 60.0f, 1, false},
        {"a monster", 10.0f, 0.0f, 0x8000, false},
        {"the dwarf's other form", 10.0f, 0.0f, 41, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // The dwarf of the case before must leave EnemyManager, or it could open this door too.
        dwarves.clear();
        const CellPos at = Paint(kClosedHall);
        PrisonDoor* door = Make<PrisonDoor>(at, {});
        const vec2f& p = door->GetTransform()->GetPosition();
        dwarves.push_back(std::make_unique<FakeCreature>("d", c.type, vec2f(p.x + c.dx, p.y + c.dy), 7));
        door->CheckDwarves();
        EXPECT_EQ(door->IsState(AncientDoor::kOpen), c.opens);
    }
    dwarves.clear();
    const CellPos at = Paint(kClosedHall);
    PrisonDoor* hidden = Make<PrisonDoor>(at, {});
    Dwarf(hidden->GetTransform()->GetPosition());
    // The dwarf stands exactly at the door, so only the hidden flag can keep the door closed.
    world.SetCellFlags(at.x, at.y, 0x2);
    hidden->CheckDwarves();
    EXPECT_TRUE(hidden->IsState(AncientDoor::kClosed));
}

TEST_F(RuneDoorsTest, PrisonersComeOutAtTheSpawnEvent)
{
    const CellPos at = Paint(kClosedHall);
    PrisonDoor* poor = Make<PrisonDoor>(at, {});
    poor->SetRich(false);
    // An event with another name lets nobody out.
    poor->OnOpeningEvent(String("knock"));
    EXPECT_TRUE(host.creatures.empty());
    poor->OnOpeningEvent(String("spawn"));
    // A poor prison holds exactly one skeleton, released at the door's own cell.
    ASSERT_EQ(host.Kinds(), std::vector<std::string>{"skeleton"});
    EXPECT_EQ(host.creatures[0]->entrance, IShrineHost::Entrance::kReleased);
    EXPECT_EQ(host.creatures[0]->cell, at);

    struct Case
    {
        std::map<std::string, std::string> params;
        std::set<std::string> allowed;
    };
    // Without params the built-in kinds apply. With them, the low and high lists replace those
    // kinds, and the space in "troll, ogre" must not become part of a name.
    const Case cases[] = {
        {{}, {"skeleton", "zombie", "zombie_solder", "zombie_boost"}},
        {{{"low_monsters", "bat"}, {"high_monsters", "troll, ogre"}}, {"bat", "troll", "ogre"}},
    };
    for (const Case& c : cases)
    {
        host.creatures.clear();
        PrisonDoor* rich = Make<PrisonDoor>(at, c.params);
        rich->SetRich(true);
        rich->OnOpeningEvent(String("spawn"));
        // A rich prison lets out 10 to 15 prisoners in total. The kinds are random, so each is
        // checked only for being allowed.
        EXPECT_GE(host.creatures.size(), 10u);
        EXPECT_LE(host.creatures.size(), 15u);
        for (const std::string& kind : host.Kinds())
            EXPECT_TRUE(c.allowed.count(kind)) << kind;
    }
}

TEST_F(RuneDoorsTest, TheRecordKeepsTheFlagAndTheState)
{
    const CellPos at = Paint(kClosedHall);
    AncientDoor* door = Make<AncientDoor>(at, {});
    door->PlaceRunes();
    door->StateEntity::SetState(AncientDoor::kOpened);
    testsupport::MemoryByteStream first;
    door->SaveState(first);
    // The record begins with the mark that the runes are placed.
    EXPECT_EQ(first.Bytes()[0], 1u);
    first.Rewind();
    AncientDoor* loaded = Make<AncientDoor>(at, {});
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_TRUE(loaded->AreRunesPlaced());
    // LoadState does not enter the saved state itself but leaves it pending, so the door has to be
    // moved on by hand before it can be saved again and compared.
    EXPECT_EQ(loaded->GetPendingState().Hash(), AncientDoor::kOpened.Hash());
    // The first update enters the loaded state.
    loaded->StateEntity::SetState(loaded->GetPendingState());
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());

    PrisonDoor* prison = Make<PrisonDoor>(at, {});
    prison->SetRich(true);
    testsupport::MemoryByteStream record;
    prison->SaveState(record);
    record.Rewind();
    PrisonDoor* back = Make<PrisonDoor>(at, {});
    // Whether a new prison is rich is random, so the flag is set to the opposite value first.
    // Otherwise the test could pass without the record being read.
    back->SetRich(false);
    ASSERT_TRUE(back->LoadState(record));
    EXPECT_TRUE(back->IsRich());

    testsupport::MemoryByteStream empty(std::vector<uint8_t>{});
    EXPECT_FALSE(Make<AncientDoor>(at, {})->LoadState(empty));
    // The mark, then a name length of 50 with no characters behind it. Loading must fail rather
    // than accept half a record.
    testsupport::MemoryByteStream cut(Bytes().U8(1).I32(50).v);
    EXPECT_FALSE(Make<AncientDoor>(at, {})->LoadState(cut)) << "a state name beyond the stream";
}
} // namespace
