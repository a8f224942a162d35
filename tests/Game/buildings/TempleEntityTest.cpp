// The elemental temple: its hidden and discovered states, the guardian lists by element and
// difficulty, their release, activation and its tutorials, the magic ban around it, its water,
// its state blob and its record in each of its layouts.
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/Game/buildings/ShrineTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using shrinetest::FakeCreature;
using testsupport::Bytes;

// Tests drive a temple by hand: OnSecondTick runs the slow checks (discovery, dwarf nearby,
// guardians dead), while Run and Update let the release delays pass. Results are read from the
// recording host, which stands in for the creature registry, the tutorials and the events. The
// temples and dwarves made by the helpers live in the fixture's lists until a test clears them.
class TempleEntityTest : public roomtest::RoomTest
{
protected:
    void SetUp() override
    {
        RoomTest::SetUp();
        Paint({"..........", "..........", "..........", "..........", "##########"});
        // The level configuration must exist before SetDifficulty writes into its header. TearDown
        // releases it again, so a difficulty does not carry over to the next test.
        LevelConfig::Instance();
        SetDifficulty(2);
        // The tutorial counter belongs to the class and not to a temple, so it would otherwise
        // keep counting from the test before.
        TempleEntity::SetActivationTutorialCounter(0);
    }
    void TearDown() override
    {
        // The temples, dwarves and creatures go first, while the level configuration, the enemy
        // manager and the room test's world still exist.
        temples.clear();
        dwarves.clear();
        host.creatures.clear();
        LevelConfig::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        RoomTest::TearDown();
    }
    void SetDifficulty(int32_t difficulty) { LevelConfig::Instance()->GetHeader()->difficulty = difficulty; }
    // Makes a temple of the element at the cell, in the disabled state, and keeps a reference so
    // that it outlives the call. All temples of a test share one template, which is created on
    // first use.
    TempleEntity* Temple(int32_t element, const CellPos& cell)
    {
        if (!item)
        {
            item = new Item();
            // The order matters: a temple that is given this template starts in the first state,
            // disabled. The activate state leads on to active; the other two name no next state.
            item->states = {{HashString("disabled"), 1, HashString()},
                            {HashString("activate"), 0, HashString("active")},
                            {HashString("active"), 1, HashString()}};
        }
        Ref<TempleEntity> temple(new TempleEntity());
        temple->SetItem(item.Get());
        temple->SetCellXY(cell.x, cell.y);
        temple->SetElement(element);
        // The qualified call sets the state through StateEntity alone, so a temple can be put in a
        // state without passing through the temple's own transitions.
        temple->StateEntity::SetState(TempleEntity::kDisabled);
        temples.push_back(temple);
        return temple.Get();
    }
    // A dwarf standing at the cell's centre (where an entity at the cell stands).
    FakeCreature* Dwarf(const CellPos& cell, int32_t typeCode = 1)
    {
        // The marker is a throwaway temple that only turns the cell into the world position an
        // entity there would have. It is released when the function returns.
        Ref<TempleEntity> marker(new TempleEntity());
        marker->SetCellXY(cell.x, cell.y);
        dwarves.push_back(std::make_unique<FakeCreature>("dwarf", typeCode, marker->GetTransform()->GetPosition(), 7));
        return dwarves.back().get();
    }
    // Counts the waiting guardians by kind, so that tests don't depend on the order of the list.
    // It also expects each delay to be a full second, so call it after the guardians are prepared
    // and before any update runs the delays down.
    std::map<std::string, int> Pending(const TempleEntity& temple) const
    {
        std::map<std::string, int> counts;
        for (const TempleEntity::PendingGuardian& guardian : temple.GetPendingGuardians())
        {
            EXPECT_FLOAT_EQ(guardian.delay, 1.0f);
            ++counts[guardian.kind];
        }
        return counts;
    }
    // Frames of the time; the temple's own once-a-second hook runs with them.
    void Run(TempleEntity& temple, float seconds, float dt = 0.25f)
    {
        // Steps until the time is reached, so the total is rounded up to whole frames: 1.2 s at
        // the default 0.25 gives five updates, 1.25 s in all.
        for (float t = 0.0f; t < seconds; t += dt)
            temple.Update(dt);
    }

    shrinetest::RecordingShrineHost host;
    // This has to stay below host. It is built with the host's address, and members are destroyed
    // in reverse order, so the host is uninstalled before it goes away.
    shrinetest::ScopedShrineHost installed{&host};
    Ref<Item> item;
    std::vector<Ref<TempleEntity>> temples;
    std::vector<std::unique_ptr<FakeCreature>> dwarves;
};

TEST_F(TempleEntityTest, GuardianListsFollowTheElementTheDifficultyAndTheTemplesBefore)
{
    struct Case
    {
        int32_t element;
        int32_t difficulty;
        // Temples that prepared their guardians before this one.
        int32_t before;
        std::map<std::string, int> expected;
    };
    // The whole map is compared, so a missing kind, an extra kind or a wrong count fails. The
    // third number matters as well as the difficulty: at difficulty 5 with two temples before it,
    // a fire temple gets nine dragon guards.
    const Case cases[] = {
        {TempleEntity::kFire, 0, 0, {{"dragon_guard", 1}}},
        {TempleEntity::kAir, 0, 0, {{"gargoyley", 2}}},
        {TempleEntity::kAir, 5, 0, {{"gargoyley", 4}, {"temple_witch", 1}}},
        {TempleEntity::kGround, 5, 1, {{"temple_golem", 2}, {"cave_beast", 6}}},
        {TempleEntity::kWater, 2, 0, {{"fish_beast", 2}}},
        {TempleEntity::kWater, 3, 1, {{"temple_golem", 1}, {"fish_beast", 5}}},
        {TempleEntity::kFire, 5, 2, {{"dragon_guard", 9}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.element) + " at difficulty " + std::to_string(c.difficulty));
        // Dropping the temples of the last case sets the number of temples before this one back to
        // zero.
        temples.clear();
        SetDifficulty(c.difficulty);
        // Temples count as earlier ones once they have prepared their guardians, so each is made
        // to do so here. They stay in the fixture's list and are alive when the tested temple
        // prepares its own.
        for (int32_t i = 0; i < c.before; ++i)
            Temple(TempleEntity::kAir, At(0, 0))->PrepareGuardians();
        TempleEntity* temple = Temple(c.element, At(5, 3));
        temple->PrepareGuardians();
        EXPECT_TRUE(temple->AreGuardiansPrepared());
        EXPECT_EQ(Pending(*temple), c.expected);
    }
}

TEST_F(TempleEntityTest, AHiddenTempleWaitsAndAnExploredOneIsDiscoveredOnce)
{
    TempleEntity* temple = Temple(TempleEntity::kFire, At(5, 3));
    // Flag 0x2 on the temple's cell keeps it hidden. The dwarf is already in place, so the flag is
    // the only thing that holds back discovery and the guardians.
    world.SetCellFlags(At(5, 3).x, At(5, 3).y, 0x2);
    Dwarf(At(5, 3));
    temple->OnSecondTick(1.0f);
    EXPECT_TRUE(host.events.empty());
    EXPECT_FALSE(temple->IsDiscovered());
    EXPECT_FALSE(temple->AreGuardiansPrepared()) << "not even a dwarf beside it wakes it";
    EXPECT_FALSE(temple->IsOnMap());

    world.ClearCellFlags(At(5, 3).x, At(5, 3).y, 0x2);
    temple->OnSecondTick(1.0f);
    // The second tick must add nothing: the event list still holds a single entry, named after the
    // element.
    temple->OnSecondTick(1.0f);
    EXPECT_EQ(host.events, std::vector<std::string>{"event_temple_fire"});
    EXPECT_TRUE(temple->IsOnMap());
    EXPECT_TRUE(temple->AreGuardiansPrepared());
}

TEST_F(TempleEntityTest, ATempleStartsDormantInItsTemplatesFirstStateAndWakesForADwarf)
{
    // As the world makes it: the template's states and nothing else set.
    Temple(TempleEntity::kGround, At(5, 3));
    // This temple skips the helper's forced state. It has to reach disabled through SetItem, which
    // takes the first state of the template; the call above serves to create that shared template.
    Ref<TempleEntity> temple(new TempleEntity());
    temple->SetItem(item.Get());
    temple->SetCellXY(At(5, 3).x, At(5, 3).y);
    temple->SetElement(TempleEntity::kGround);
    EXPECT_TRUE(temple->IsState(TempleEntity::kDisabled));
    Dwarf(At(5, 3));
    temple->OnSecondTick(1.0f);
    EXPECT_TRUE(temple->AreGuardiansPrepared());

    // A template without states leaves the entity without one.
    Ref<Item> bare(new Item());
    Ref<TempleEntity> plain(new TempleEntity());
    plain->SetItem(bare.Get());
    // A hash of 0 means no state at all.
    EXPECT_EQ(plain->GetCurrentState().Hash(), 0u);
}

TEST_F(TempleEntityTest, OnlyADwarfInsideTheBoxWakesTheTemple)
{
    struct Case
    {
        const char* description;
        int32_t dx, dy, type;
        bool wakes;
    };
    // The offsets are in cells, with y growing downwards. The box reaches at least four cells to
    // the side and three up; five to the side and four down are outside. The last two rows stand
    // close by, so there only the type code decides: 0x8C22 counts as a dwarf and 0x8000 does not.
    const Case cases[] = {
        {"beside it", 1, 0, 1, true},
        {"four cells aside, three up", -4, -3, 1, true},
        {"five cells aside", 5, 0, 1, false},
        {"four cells down", 0, 4, 1, false},
        {"the dwarf's networked form", 2, 0, 0x8C22, true},
        {"a monster", 1, 0, 0x8000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // A temple or a dwarf left from the case before could wake or be woken, so both lists are
        // emptied.
        temples.clear();
        dwarves.clear();
        TempleEntity* temple = Temple(TempleEntity::kFire, At(5, 3));
        Dwarf(CellPos{At(5, 3).x + c.dx, At(5, 3).y + c.dy}, c.type);
        temple->OnSecondTick(1.0f);
        EXPECT_EQ(temple->AreGuardiansPrepared(), c.wakes);
    }
}

TEST_F(TempleEntityTest, GuardiansComeOneASecondAndTheTempleActivatesWhenAllAreDead)
{
    SetDifficulty(0);
    TempleEntity* ground = Temple(TempleEntity::kGround, At(5, 3));
    // The second temple stays inactive to the end. Activating the first one then leaves another to
    // do, which is what the tutorial checks below rely on.
    Temple(TempleEntity::kFire, At(0, 0));
    Dwarf(At(4, 3));
    // At difficulty 0 a ground temple prepares two cave beasts. Refusing that kind keeps both in
    // the pending list.
    host.refused = {"cave_beast"};
    ground->OnSecondTick(1.0f);
    ASSERT_EQ(Pending(*ground), (std::map<std::string, int>{{"cave_beast", 2}}));
    // Three seconds are well past the one-second delay, so it is the refusal and not the timer
    // that holds the guardians. They must stay pending and not be lost.
    Run(*ground, 3.0f);
    EXPECT_TRUE(host.creatures.empty()) << "a kind the registry refuses waits";
    EXPECT_EQ(ground->GetPendingGuardians().size(), 2u);

    host.refused.clear();
    // The delay of the first guardian has run out long ago, so a single short update brings it.
    // The second still waits its own second: it is absent after about 0.9 s more and there after
    // another 0.3 s.
    ground->Update(0.1f);
    EXPECT_EQ(host.creatures.size(), 1u) << "the waiting kind comes as soon as it can";
    Run(*ground, 0.9f, 0.1f);
    EXPECT_EQ(host.creatures.size(), 1u);
    Run(*ground, 0.3f, 0.1f);
    ASSERT_EQ(host.creatures.size(), 2u);
    for (const auto& guardian : host.creatures)
    {
        EXPECT_EQ(guardian->messages.front(), "TempleGuardian");
        EXPECT_EQ(guardian->cell, At(5, 3));
    }
    // The host hands out ids from 1000, and the temple keeps them in the order of arrival. These
    // ids are what it later checks for living guardians.
    EXPECT_EQ(ground->GetGuardianIds(), (std::vector<uint64_t>{1000, 1001}));

    // The guard order goes out every 30 s while a dwarf stays near.
    Run(*ground, 30.0f);
    ground->OnSecondTick(1.0f);
    EXPECT_EQ(host.creatures[0]->messages.back(), "GuardTemple");
    const size_t told = host.creatures[0]->messages.size();
    Run(*ground, 10.0f);
    ground->OnSecondTick(1.0f);
    EXPECT_EQ(host.creatures[0]->messages.size(), told);

    // A dead guardian's id is dropped at the next tick, but 1001 is still alive and keeps the
    // temple from activating.
    host.creatures[0]->SetAlive(false);
    ground->OnSecondTick(1.0f);
    EXPECT_EQ(ground->GetGuardianIds(), (std::vector<uint64_t>{1001}));
    EXPECT_FALSE(ground->IsActivated());
    // With the creatures gone from the host, id 1001 can't be found any more. The temple treats
    // that like a death, its list becomes empty and it activates.
    host.creatures.clear();
    ground->OnSecondTick(1.0f);
    EXPECT_TRUE(ground->IsActivated());
    EXPECT_TRUE(ground->IsState(TempleEntity::kActivate));
    EXPECT_EQ(host.completed, (std::vector<std::string>{"activate_temple", "activate_other_temple"}));
    EXPECT_EQ(host.activated, std::vector<std::string>{"activate_other_temple"}) << "the fire temple waits";
    // Only the ground temple counts; the fire temple was made but stays disabled.
    EXPECT_EQ(TempleEntity::CountActivated(), 1);
}

TEST_F(TempleEntityTest, FloodedTemplesHoldTheirGuardians)
{
    TempleEntity* temple = Temple(TempleEntity::kFire, At(5, 3));
    Dwarf(At(4, 3));
    // The tick comes before the flood so that the guardians are already prepared. The water then
    // blocks only their release.
    temple->OnSecondTick(1.0f);
    // The limit lies between the two levels used here: 3 holds the guardians back and 2 lets them
    // come.
    Water::SetCellWater(world, At(5, 3), 3);
    Run(*temple, 3.0f);
    EXPECT_TRUE(host.creatures.empty());
    Water::SetCellWater(world, At(5, 3), 2);
    Run(*temple, 1.5f);
    // One guardian comes within 1.5 s of the water falling, because they still arrive one at a
    // time.
    EXPECT_EQ(host.creatures.size(), 1u);
}

TEST_F(TempleEntityTest, ActivationTutorialsCountOneToFourAndAgain)
{
    // At difficulty 0 a fire temple has a single dragon guard, so each round needs only one
    // release before the temple can activate.
    SetDifficulty(0);
    // Only the special first tutorial is listed as fresh. It appears in the first round and does
    // not use up a number, since the second round shows temple_activate_1.
    host.fresh = {"first_temple_activate_1"};
    std::vector<std::string> shown;
    for (int i = 0; i < 6; ++i)
    {
        TempleEntity* temple = Temple(TempleEntity::kFire, At(5, 3));
        Dwarf(At(5, 3));
        temple->OnSecondTick(1.0f);
        // The 1.2 s become five updates of 0.25 s, enough for the guard's one-second delay.
        Run(*temple, 1.2f);
        // Removing the creature counts as its death, so the next tick activates the temple. The
        // tutorials are emptied too, so that the last entry read below comes from the activation.
        host.creatures.clear();
        host.tutorials.clear();
        temple->OnSecondTick(1.0f);
        ASSERT_TRUE(temple->IsActivated());
        shown.push_back(host.tutorials.back());
        // The finished temple and its dwarf are dropped, so each round starts with one temple
        // alone. The counter is not reset, which is why the names run on from round to round.
        temples.clear();
        dwarves.clear();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"first_temple_activate_1", "temple_activate_1", "temple_activate_2",
                                               "temple_activate_3", "temple_activate_4", "temple_activate_1"}));
}

TEST_F(TempleEntityTest, MagicIsForbiddenNearATempleUntilItIsActive)
{
    TempleEntity* temple = Temple(TempleEntity::kAir, At(5, 3));
    const CellPos at = At(5, 3);
    const float size = static_cast<float>(world.GetCellSize());
    struct Case
    {
        int32_t dx, dy;
        bool forbidden;
    };
    // The forbidden area is a square of five cells in each direction, with the edge included. The
    // row (5, -6) shows that both axes must fit: x is inside, but y is one cell too far.
    const Case cases[] = {{0, 0, true}, {5, 5, true}, {-5, -5, true}, {6, 0, false}, {0, -6, false}, {5, -6, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        const CellPos cell{at.x + c.dx, at.y + c.dy};
        EXPECT_EQ(TempleEntity::IsNearInactiveTemple(cell), c.forbidden);
        // The same cells are asked as world points. The added half puts the point at the cell's
        // centre, away from borders where rounding could pick the neighbour.
        EXPECT_EQ(temple->IsForbidden(vec2f((cell.x + 0.5f) * size, (cell.y + 0.5f) * size)), c.forbidden);
    }
    // The ban is lifted by the active state and not by the start of the activation, so activate
    // must still forbid magic.
    temple->StateEntity::SetState(TempleEntity::kActivate);
    EXPECT_TRUE(TempleEntity::IsNearInactiveTemple(at)) << "still activating";
    temple->StateEntity::SetState(TempleEntity::kActive);
    EXPECT_FALSE(TempleEntity::IsNearInactiveTemple(at));
    EXPECT_FALSE(temple->IsForbidden(vec2f((at.x + 0.5f) * size, (at.y + 0.5f) * size)));
}

TEST_F(TempleEntityTest, InitialGuardiansAndTheWaterTemplesFlood)
{
    SetDifficulty(4);
    TempleEntity* air = Temple(TempleEntity::kAir, At(2, 3));
    air->RaiseInitialGuardians();
    EXPECT_EQ(host.Kinds(), std::vector<std::string>(2, "gargoyley"));
    // These guardians are entered in the id list, so they have to die before the temple can
    // activate. The fish further down are not.
    EXPECT_EQ(air->GetGuardianIds().size(), 2u);
    host.creatures.clear();
    SetDifficulty(5);
    Temple(TempleEntity::kAir, At(2, 3))->RaiseInitialGuardians();
    EXPECT_EQ(host.creatures.size(), 5u) << "five on the highest difficulty";
    // The host keeps every creature it made. Emptying it lets the next counts and creatures[0]
    // refer to the new temple only.
    host.creatures.clear();

    SetDifficulty(1);
    TempleEntity* water = Temple(TempleEntity::kWater, At(5, 3));
    water->RaiseInitialGuardians();
    EXPECT_EQ(host.Kinds(), std::vector<std::string>(5, "fish"));
    EXPECT_EQ(host.creatures[0]->entrance, IShrineHost::Entrance::kAppear);
    EXPECT_EQ(host.creatures[0]->messages, std::vector<std::string>{"TempleGuardian"});
    EXPECT_TRUE(water->GetGuardianIds().empty()) << "the fish do not hold the temple";
    const CellPos at = At(5, 3);
    // The scan goes one cell beyond the flood on every side, so a flood that is too large fails as
    // well as one that is too small. The flooded box is five by five: two cells to each side,
    // three up and one down, the last row being the solid floor of the painted map.
    for (int32_t y = at.y - 4; y <= at.y + 2; ++y)
        for (int32_t x = at.x - 3; x <= at.x + 3; ++x)
        {
            const bool inside = x >= at.x - 2 && x <= at.x + 2 && y >= at.y - 3 && y <= at.y + 1;
            EXPECT_EQ(Water::GetWaterLevel(world, CellPos{x, y}), inside ? 5 : 0) << x << "," << y;
        }
}

TEST_F(TempleEntityTest, TheStateBlobCarriesTheElement)
{
    TempleEntity* temple = Temple(TempleEntity::kWater, At(5, 3));
    uint8_t blob[4] = {};
    // Too small a buffer writes nothing and returns 0. The blob needs four bytes, the element as a
    // little-endian 32-bit number.
    EXPECT_EQ(temple->WriteNetState(blob, 3), 0u);
    ASSERT_EQ(temple->WriteNetState(blob, 4), 4u);
    EXPECT_EQ(std::vector<uint8_t>(blob, blob + 4), Bytes().I32(3).v);
    struct Case
    {
        const char* description;
        std::vector<uint8_t> bytes;
        bool taken;
        int32_t element;
    };
    // A blob needs at least four bytes, and extra ones are ignored. Only its first byte is read as
    // the element, which must be 0 to 3: 0x102 is stored as 02 01 00 00 and gives 2, while -1
    // starts with 0xFF and is refused.
    const Case cases[] = {
        {"the ground element", Bytes().I32(2).v, true, 2},
        {"a longer blob", Bytes().I32(1).I32(9).v, true, 1},
        {"three bytes", {2, 0, 0}, false, 0},
        {"an element below the table", Bytes().I32(-1).v, false, 0},
        {"an element beyond the table", Bytes().I32(4).v, false, 0},
        {"only the first byte counts", Bytes().I32(0x102).v, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // The copy starts as an air temple, element 0, so a refused blob shows as an unchanged 0.
        TempleEntity* copy = Temple(TempleEntity::kAir, At(5, 3));
        EXPECT_EQ(copy->ReadNetState(c.bytes.data(), c.bytes.size()), c.taken);
        EXPECT_EQ(copy->GetElement(), c.element);
    }
}

TEST_F(TempleEntityTest, TheRecordRoundTripsAndOlderLayoutsReadTheirFields)
{
    TempleEntity* temple = Temple(TempleEntity::kGround, At(5, 3));
    Dwarf(At(5, 3));
    temple->OnSecondTick(1.0f);
    // The 1.25 s that this runs let the first delay pass, so the record is saved in the middle of
    // the release and not right after the preparation.
    Run(*temple, 1.2f);
    temple->SetMonkId(0x1122334455667788ull);
    testsupport::MemoryByteStream first;
    temple->SaveState(first);
    first.Rewind();
    // The target starts with another element and another cell, so matching values must come from
    // the stream. Saving it again and comparing the bytes also covers fields without a getter
    // here.
    TempleEntity* loaded = Temple(TempleEntity::kAir, At(0, 0));
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_EQ(loaded->GetElement(), TempleEntity::kGround);
    EXPECT_TRUE(loaded->IsDiscovered());
    EXPECT_TRUE(loaded->AreGuardiansPrepared());
    EXPECT_EQ(loaded->GetMonkId(), 0x1122334455667788ull);
    EXPECT_EQ(loaded->GetPendingGuardians(), temple->GetPendingGuardians());
    EXPECT_EQ(loaded->GetGuardianIds(), temple->GetGuardianIds());
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());

    // The temple's own fields in the older layouts, then the state record ("active"); the placed
    // entity's record that follows has its own tests, so these streams end after the state.
    const Bytes state = Bytes().Str("active");
    // The pending list is a count followed by a kind and its remaining delay for each entry. It is
    // the same in all four layouts; only the fields around it change.
    const Bytes pending = Bytes().I32(1).Str("temple_golem").F32(0.5f);
    struct Case
    {
        int version;
        Bytes fields;
        bool discovered, prepared;
        uint64_t monk;
        size_t guardians;
    };
    // The layouts grow by version: the element, the activated byte and a 32-bit monk id first,
    // then a discovered byte with a 64-bit id, then a prepared byte before the id, and last the
    // list of guardian ids at the end. Flags that a layout lacks must load as false, and a missing
    // id list as empty.
    const Case cases[] = {
        {SaveVersion::kObjectId64 - 1, Bytes().I32(3).U8(1).I32(42).Append(pending.v), false, false, 42, 0},
        {SaveVersion::kTempleDiscovered, Bytes().I32(3).U8(1).U8(1).U64(43).Append(pending.v), true, false, 43, 0},
        {SaveVersion::kTempleGuardiansPrepared, Bytes().I32(3).U8(1).U8(1).U8(1).U64(44).Append(pending.v), true, true,
         44, 0},
        {SaveVersion::kTempleGuardianIds,
         Bytes().I32(3).U8(1).U8(0).U8(1).U64(45).Append(pending.v).I32(2).U64(5).U64(6), false, true, 45, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        const FileUtils::LoadVersionScope scope(c.version);
        // Files before names were stored keep the state by its hash.
        const Bytes stateRecord =
            c.version >= SaveVersion::kNamesNotHashes ? state : Bytes().U64(HashNoCaseSdbm("active"));
        testsupport::MemoryByteStream stream(Bytes(c.fields).Append(stateRecord.v).v);
        TempleEntity* old = Temple(TempleEntity::kAir, At(0, 0));
        EXPECT_FALSE(old->LoadState(stream)) << "no placed entity's record follows";
        // A field read in the wrong width would shift everything after it. The position at the
        // very end, together with the values below, rules that out even though the load itself
        // returns false.
        EXPECT_EQ(stream.Position(), stream.Bytes().size()) << "every field read in its width";
        EXPECT_EQ(old->GetElement(), TempleEntity::kWater);
        EXPECT_TRUE(old->IsActivated());
        EXPECT_EQ(old->IsDiscovered(), c.discovered);
        EXPECT_EQ(old->AreGuardiansPrepared(), c.prepared);
        EXPECT_EQ(old->GetMonkId(), c.monk);
        EXPECT_EQ(old->GetPendingGuardians(), (std::vector<TempleEntity::PendingGuardian>{{"temple_golem", 0.5f}}));
        EXPECT_EQ(old->GetGuardianIds().size(), c.guardians);
        EXPECT_EQ(old->GetPendingState().Hash(), TempleEntity::kActive.Hash());
    }

    // Broken records: refused, never read past their end.
    const FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    // A count is refused when it is negative or larger than what the stream can hold, so 100000
    // must not lead to a huge list. The last row announces nine guardian ids and has one.
    const std::pair<const char*, Bytes> broken[] = {
        {"cut in the fields", Bytes().I32(1).U8(1)},
        {"a pending count beyond the stream", Bytes().I32(1).U8(0).U8(0).U8(0).U64(0).I32(100000)},
        {"a negative pending count", Bytes().I32(1).U8(0).U8(0).U8(0).U64(0).I32(-1)},
        {"a guardian count beyond the stream", Bytes().I32(1).U8(0).U8(0).U8(0).U64(0).I32(0).I32(9).U64(1)},
    };
    for (const auto& [description, bytes] : broken)
    {
        SCOPED_TRACE(description);
        testsupport::MemoryByteStream stream(bytes.v);
        EXPECT_FALSE(Temple(TempleEntity::kAir, At(0, 0))->LoadState(stream));
    }
    // An element outside the table is ignored.
    testsupport::MemoryByteStream odd(Bytes().I32(7).U8(0).U8(0).U8(0).U64(0).I32(0).I32(0).v);
    TempleEntity* kept = Temple(TempleEntity::kFire, At(0, 0));
    // The result is not checked, because the stream ends before the state record. Only the element
    // matters: 7 lies outside 0 to 3, so the temple stays a fire temple.
    kept->LoadState(odd);
    EXPECT_EQ(kept->GetElement(), TempleEntity::kFire);
}

TEST_F(TempleEntityTest, TheElementMessageChoosesByName)
{
    TempleEntity* temple = Temple(TempleEntity::kAir, At(5, 3));
    temple->OnMessage(String("element"), SimpleVariant("water"));
    EXPECT_EQ(temple->GetElement(), TempleEntity::kWater);
    // The element was set to water just before, so an unknown name that fell back to a default
    // would show. The Post below sends the same message without a value.
    temple->OnMessage(String("element"), SimpleVariant("lava"));
    temple->Post(String("element"));
    EXPECT_EQ(temple->GetElement(), TempleEntity::kWater) << "unknown names and no value change nothing";
}
} // namespace

namespace
{
// The id that MakeMonk returns next. The handler is a plain function and can't reach the fixture,
// so the test passes the value through this variable.
uint64_t s_nextMonk = 0;
// Stands in for the code that creates a monk and ignores its arguments. A result of 0 means that
// no monk was made.
uint64_t MakeMonk(int32_t element, const CellPos& cell, uint64_t templeId)
{
    (void)element, (void)cell, (void)templeId;
    return s_nextMonk;
}

TEST_F(TempleEntityTest, AMonkIsAnnouncedAndMetInTheBestiaryOnce)
{
    TempleEntity::SetMonkHandler(&MakeMonk);
    TempleEntity* temple = Temple(TempleEntity::kFire, At(5, 3));
    temple->SetActivated(true);
    s_nextMonk = 0;
    // With an id of 0 nothing may be announced and SpawnMonk reports failure, but the temple can
    // try again: the same call succeeds once the handler returns 41.
    EXPECT_FALSE(temple->SpawnMonk()) << "no dwarf came";
    EXPECT_TRUE(host.monks.empty());
    s_nextMonk = 41;
    EXPECT_TRUE(temple->SpawnMonk());
    EXPECT_EQ(host.monks, std::vector<uint64_t>{41});
    EXPECT_EQ(host.bestiary, std::set<std::string>{"fire_monk"});
    // The only temple has its monk now, so the search for one without finds nothing.
    EXPECT_EQ(TempleEntity::FindWithoutMonk(), nullptr);
    // The handler is set for the whole class. Left in place, it would answer for temples in later
    // tests.
    TempleEntity::SetMonkHandler(nullptr);
}
} // namespace
