// The sky octopus and its nest: the movement rules of the sky band, nest sites by row and by
// distance to other nests, the "create_nest" message, the nest's eggs in and out of view, its
// "eggs_exist" messages, the eggs it spills, both records with their older layouts, and the spawn
// hooks' limit by width, hatching before random cells and the saved timer.
#include "Source/Game/races/Octopus.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/OctopusNestBuildingEntity.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// Time as the nests see it: the clock hook reads this at each call, so a test moves time by
// assigning to it.
float s_clock = 0.0f;
// Answer of the view hook for whichever nest asks, so one assignment puts them all in or out of
// view.
bool s_inView = false;

class OctopusTest : public creaturetest::CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Resources(R"(<resource name="meat"/><resource name="egg"/>)");
        // The blocks are loaded before Index looks up "rock", and '#' must be in the legend before
        // PaintSky paints with it.
        LoadResourcesAndBlocks();
        legendFront['#'] = Index("rock");
        PaintSky(40);
        // The global points at the fixture's own world, so TearDown has to clear it before that
        // world goes.
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="octopus"><params><ai value="octopus"/><healt value="30"/><height value="40"/>
                <width value="40"/><walk_speed value="60"/><radius value="6"/><attack value="3"/></params></creature>)");
        // These two numbers carry through the tests: 40 is the health of a new nest, and 300 is
        // the base of its egg waiting time.
        dir.Write("data/items.xml",
                  R"(<items><item name="octopus_nest" properties="octopus_nest,healt=40,time=300"/></items>)");
        world.LoadItems(String("data/items.xml"));
        Config::Instance()->blocksize = world.GetCellSize();
        world.InitServices();
        EnemyManager::Instance();
        MonstersManager::Instance();
        // The spawner's width and timer are static and outlive a test, so they are reset here and
        // again in TearDown.
        Octopus::ResetSpawner();
        // Both lambdas capture nothing and read the file's variables, so a change to a variable
        // shows at the nest's next check.
        OctopusNestBuildingEntity::SetClock([] { return s_clock; });
        OctopusNestBuildingEntity::SetViewTest([](OctopusNestBuildingEntity&) { return s_inView; });
        s_clock = 0.0f;
        s_inView = false;
        // A fixed seed makes the random choices of the flights and spawns repeat from run to run.
        Random::Seed(7);
    }
    void TearDown() override
    {
        // The hooks are static as well; clearing them keeps this file's clock and view answer from
        // reaching tests that run later.
        OctopusNestBuildingEntity::SetClock(nullptr);
        OctopusNestBuildingEntity::SetViewTest(nullptr);
        Octopus::ResetSpawner();
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // A world of the width: open rows 0-28, the ground at row 29; the horizon at row 25, so the sky
    // band ends at row 15. Extra rows of rock are painted over it by the tests.
    void PaintSky(int32_t width, const std::vector<std::pair<int32_t, std::string>>& ledges = {})
    {
        std::vector<std::string> rows(29, std::string(static_cast<size_t>(width), '.'));
        // Text is laid over the row from column 0, so leading dots place the rock: ten dots and a
        // '#' give rock at column 10. The row must lie in 0-28, and text longer than the width
        // would lengthen that row.
        for (const auto& [row, text] : ledges)
            rows[static_cast<size_t>(row)].replace(0, text.size(), text);
        rows.push_back(std::string(static_cast<size_t>(width), '#'));
        Paint(rows);
        world.SetHorizonRow(25);
    }
    // Makes an octopus through the same factory call the game's creatures use and flushes the
    // object queue before the test goes on. The result is null when the factory gives nothing or
    // another class, so callers check it first.
    Octopus* MakeOctopus(const vec2i& cell)
    {
        auto* octopus = dynamic_cast<Octopus*>(
            MonstersManager::Instance()->CreateCreature(String("octopus"), cell, false, nullptr));
        m_objects->FlushPending();
        return octopus;
    }
    // Builds a nest from the item template of that name in whatever item list is loaded at the
    // moment, which lets a test swap the list and build from the new one. An entity of another
    // class comes back as null.
    OctopusNestBuildingEntity* Nest(const vec2i& cell)
    {
        auto* nest = dynamic_cast<OctopusNestBuildingEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("octopus_nest")), CellPos{cell.x, cell.y}, nullptr, -1));
        m_objects->FlushPending();
        return nest;
    }
    // Counts living octopuses only: a dying one may still be in the manager's list but is left
    // out.
    size_t OctopusCount() const
    {
        size_t n = 0;
        for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
            n += creature->IsType(Octopus::kTypeCode) && !creature->IsDying() ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(OctopusTest, TheKindMakesAnOctopusThatHoversAndStaysOutOfTheAnimalPopulation)
{
    Octopus* octopus = MakeOctopus(vec2i(10, 10));
    ASSERT_NE(octopus, nullptr);
    // The code is written out as a number, so a change to the class's constant would fail here.
    EXPECT_EQ(octopus->GetType(), 0x4C1F);
    // IsType also accepts the kind it derives from, although GetType gives the octopus's own code.
    EXPECT_TRUE(octopus->IsType(Animal::kTypeAnimal));
    EXPECT_EQ(octopus->GetNestId(), 0u);
}

TEST_F(OctopusTest, MovementRulesKeepItInTheSkyBand)
{
    // One rock at (10, 11), right under the octopus. It serves twice: as the row the ceiling is
    // measured from, and as the blocked corner of a diagonal case.
    PaintSky(40, {{11, "..........#"}});
    Octopus* octopus = MakeOctopus(vec2i(10, 10));
    ASSERT_NE(octopus, nullptr);
    octopus->Think(); // takes the ceiling row (row 11's rock)
    // Tasks that Think queued are dropped, while the ceiling row it took stays for the cases
    // below.
    octopus->AI_TaskManagerV2::Clear();
    struct Case
    {
        const char* what;
        vec2i from;
        vec2i to;
        int kind; // 0 up, 1 down, 2 diagonal up, 3 diagonal down
        bool allowed;
    };
    // With the rock in row 11, a diagonal up may end in row 9 but not in row 8. Straight up is not
    // bound by that ceiling and goes as far as row 2. Downward, row 15 is the last one allowed,
    // both straight and diagonally. From (10, 10) to (11, 11) the corner (10, 11) is the rock, so
    // the move is refused although the target is open.
    const Case cases[] = {
        {"up to row 2", {5, 3}, {5, 2}, 0, true},
        {"up to row 1", {5, 2}, {5, 1}, 0, false},
        {"down to the band's last row", {5, 14}, {5, 15}, 1, true},
        {"down below the band", {5, 15}, {5, 16}, 1, false},
        {"diagonal up, open corners", {5, 10}, {6, 9}, 2, true},
        {"diagonal up above the ceiling", {5, 9}, {6, 8}, 2, false},
        {"diagonal down, open corners", {5, 10}, {6, 11}, 3, true},
        {"diagonal down past a blocked corner", {10, 10}, {11, 11}, 3, false},
        {"diagonal down below the band", {5, 15}, {6, 16}, 3, false},
    };
    for (const Case& c : cases)
    {
        AI::SearchNode node;
        // The rules take the cell moved from in the node and the target as the first argument;
        // swapping them would test the opposite move.
        node.node = c.from;
        bool got = false;
        switch (c.kind)
        {
        case 0: got = octopus->CanMoveUp(c.to, node); break;
        // Going by the cases, this is the rule for a step straight down: it refuses the move from
        // row 15 to row 16.
        case 1: got = octopus->IsNotHeld(c.to, node); break;
        case 2: got = octopus->CanMoveDiagonalUp(c.to, node); break;
        default: got = octopus->CanMoveDiagonalDown(c.to, node); break;
        }
        EXPECT_EQ(got, c.allowed) << c.what;
    }
    AI::SearchNode node;
    node.node = vec2i(5, 10);
    EXPECT_TRUE(octopus->CanMoveBetween(vec2i(6, 10), node));
    // The cell asked about is the rock itself. Entering it is not refused, so the limits on
    // movement come from the step rules above.
    EXPECT_TRUE(octopus->CanEnterCell(10, 11, false, false)) << "entering is always allowed";
}

TEST_F(OctopusTest, NestSitesComeFromTheFirstRowFoundAndKeepTenCellsFromOtherNests)
{
    // Ledges under row 7 (three rows above the octopus) and row 12 (two below it).
    PaintSky(40, {{8, "..................###"}, {13, ".................#####"}});
    Octopus* octopus = MakeOctopus(vec2i(19, 10));
    ASSERT_NE(octopus, nullptr);
    // A site is the open cell on top of a ledge: rock in row 8, columns 18 to 20, gives three
    // sites in row 7. The ledge in row 13 is wider, yet adds none once the upper row has given
    // some.
    const std::vector<vec2i> upper = {{18, 7}, {19, 7}, {20, 7}};
    EXPECT_EQ(octopus->NestSites(octopus->GetCell()), upper) << "the upper row only";

    // A nest 9 cells from (18, 7) only refuses that one; at squared distance 100 one is accepted.
    OctopusNestBuildingEntity* near = Nest(vec2i(9, 7));
    ASSERT_NE(near, nullptr);
    // From the nest at (9, 7) the squared distances are 81, 100 and 121 for columns 18, 19 and 20.
    // The bound is 100 and includes equality, so just the first site drops out.
    EXPECT_EQ(octopus->NestSites(octopus->GetCell()), (std::vector<vec2i>{{19, 7}, {20, 7}}));
    // The damage is far above the nest's 40 health, and the update after it carries out the end of
    // the nest. Left standing, it would go on refusing (18, 7) in the next step.
    near->ApplyDamage(nullptr, 1000.0f, 0);
    near->Update(0.1f);

    // Nests near every site of the upper row: none is built, although the lower row has sites.
    Nest(vec2i(19, 4));
    // The nest at (19, 4) lies at squared distances 10, 9 and 10 from the three upper sites, all
    // under 100.
    EXPECT_TRUE(octopus->NestSites(octopus->GetCell()).empty());
    EXPECT_FALSE(octopus->TryBuildNest());
    // IsEmpty speaks of the task queue: a refused build must leave no flight behind.
    EXPECT_TRUE(octopus->IsEmpty());
}

TEST_F(OctopusTest, CreateNestMakesTheNestAtItsCellAndALostNestIsForgotten)
{
    // The ledge lies right under the octopus, in columns 9 to 11 of row 11, so there is a site to
    // be found.
    PaintSky(40, {{11, ".........###"}});
    Octopus* octopus = MakeOctopus(vec2i(10, 10));
    ASSERT_NE(octopus, nullptr);
    // A successful call builds nothing yet; it queues the flight and the message that makes the
    // nest.
    ASSERT_TRUE(octopus->TryBuildNest());
    EXPECT_FALSE(octopus->IsEmpty()) << "the flight, the message and the rest are queued";
    // The flight is dropped and the message sent by hand, so the nest must appear where the
    // octopus is now, at (10, 10).
    octopus->AI_TaskManagerV2::Clear();

    octopus->OnMessage(String("create_nest"), SimpleVariant());
    ASSERT_NE(octopus->GetNestId(), 0u);
    EXPECT_EQ(octopus->GetNestCell(), vec2i(10, 10));
    EXPECT_FALSE(octopus->TryBuildNest()) << "with a nest it builds none";

    // The octopus holds an identifier, not a pointer, and the nest is looked up in the enemy
    // registry. That is how it can notice later that the nest is gone.
    auto* nest = dynamic_cast<OctopusNestBuildingEntity*>(EnemyManager::Instance()->FindById(octopus->GetNestId()));
    ASSERT_NE(nest, nullptr);
    nest->ApplyDamage(nullptr, 1000.0f, 0);
    nest->Update(0.1f);
    m_objects->FlushPending();
    // With the nest gone the cell reads (0, 0), the answer for no nest, and the identifier is back
    // at 0, which would let it build again.
    EXPECT_EQ(octopus->GetNestCell(), vec2i(0, 0));
    EXPECT_EQ(octopus->GetNestId(), 0u);
}

TEST_F(OctopusTest, CreateNestWithoutATemplateMakesNothing)
{
    // The new list has no "octopus_nest", so the message finds no template. It must then leave the
    // identifier at 0.
    dir.Write("data/items.xml", R"(<items><item name="other" properties="healt=10"/></items>)");
    world.LoadItems(String("data/items.xml"));
    Octopus* octopus = MakeOctopus(vec2i(10, 10));
    ASSERT_NE(octopus, nullptr);
    octopus->OnMessage(String("create_nest"), SimpleVariant());
    EXPECT_EQ(octopus->GetNestId(), 0u);
}

TEST_F(OctopusTest, ANestGrowsEggsOnlyOutOfViewAfterItsTime)
{
    // The clock is set before the nest is made, because the nest takes its stamp at creation and
    // the times below count from 1000.
    s_clock = 1000.0f;
    OctopusNestBuildingEntity* nest = Nest(vec2i(10, 10));
    ASSERT_NE(nest, nullptr);
    EXPECT_FLOAT_EQ(nest->GetStamp(), 1000.0f);
    EXPECT_FLOAT_EQ(nest->GetHealth(), 40.0f);
    struct Case
    {
        const char* what;
        float clock;
        bool inView;
        int32_t clutch;
        bool eggs;
    };
    // The wait is 300 times 1, 3 or 7 for counts 0, 1 and 2, so from the stamp of 1000 the eggs
    // come at 1300, 1900 and 3100, the exact second included. Counts outside 0 to 2 grow none
    // however late it is, and a nest in view waits without limit.
    const Case cases[] = {
        {"too early", 1299.0f, false, 0, false},
        {"on time, in view", 1300.0f, true, 0, false},
        {"much later, in view", 90000.0f, true, 0, false},
        {"on time, out of view", 1300.0f, false, 0, true},
        {"count 1 waits three times as long", 1899.0f, false, 1, false},
        {"count 1 at three times", 1900.0f, false, 1, true},
        {"count 2 at seven times", 3100.0f, false, 2, true},
        {"count above 2 grows none", 90000.0f, false, 3, false},
        {"a saved negative count grows none", 90000.0f, false, -1, false},
    };
    for (const Case& c : cases)
    {
        // Eggs and count are set anew for each case, since a case that grew eggs would otherwise
        // pass them on. The stamp is left alone: the case at 1900 holds because the nest still
        // counts from 1000.
        nest->SetEggs(false);
        nest->SetClutchCount(c.clutch);
        s_clock = c.clock;
        s_inView = c.inView;
        nest->OnSecondTick(1.0f);
        EXPECT_EQ(nest->HasEggs(), c.eggs) << c.what;
    }
}

TEST_F(OctopusTest, EggsExistAnswersAndOnlyABoolTrueKeepsEggs)
{
    OctopusNestBuildingEntity* nest = Nest(vec2i(10, 10));
    ASSERT_NE(nest, nullptr);
    const String name("eggs_exist");
    // AsBool's argument is what an empty value would give. Asking with true and getting false
    // shows that the nest really answered.
    EXPECT_FALSE(nest->Query(name).AsBool(true));
    struct Case
    {
        const char* what;
        SimpleVariant value;
        bool eggs;
    };
    // The value must be a bool and true to keep the eggs. The integer 1 is not taken as true, and
    // an empty value clears them too.
    const Case cases[] = {
        {"bool true", SimpleVariant(true), true},
        {"bool false", SimpleVariant(false), false},
        {"an integer clears", SimpleVariant(int32_t{1}), false},
        {"no value clears", SimpleVariant(), false},
    };
    for (const Case& c : cases)
    {
        // Each case starts with eggs, so a message that clears them can be told from one that did
        // nothing.
        nest->SetEggs(true);
        nest->OnMessage(name, c.value);
        EXPECT_EQ(nest->HasEggs(), c.eggs) << c.what;
        // The fallback is the opposite of the expected answer, so an empty value would fail the
        // check.
        EXPECT_EQ(nest->Query(name).AsBool(!c.eggs), c.eggs) << c.what;
    }
    EXPECT_EQ(nest->Query(String("other")).AsBool(true), true) << "another name: an empty value";
    nest->SetEggs(true);
    // The value false would clear the eggs under the right name; under another name the message
    // must change nothing.
    nest->OnMessage(String("other"), SimpleVariant(false));
    EXPECT_TRUE(nest->HasEggs());
}

TEST_F(OctopusTest, ABrokenNestSpillsThreeEggsOnlyWhenItHoldsEggs)
{
    // Without the egg resource a count of no dropped eggs would prove nothing, so the test stops
    // here if it is not loaded.
    const int32_t egg = world.FindResourceIndex(HashString("egg"));
    ASSERT_GE(egg, 0);
    for (const bool eggs : {false, true})
    {
        // The two nests stand at columns 8 and 12, so the second does not share a cell with the
        // first.
        OctopusNestBuildingEntity* nest = Nest(vec2i(eggs ? 12 : 8, 10));
        ASSERT_NE(nest, nullptr);
        nest->SetEggs(eggs);
        // Counted afresh for each nest, so that things already lying in the world are not taken
        // for its eggs.
        const size_t before = world.GetDroppedEntities().size();
        // The result is true with and without eggs; the spill does not decide it.
        EXPECT_TRUE(nest->OnCrash());
        EXPECT_EQ(world.GetDroppedEntities().size() - before, eggs ? 3u : 0u) << (eggs ? "eggs" : "empty");
    }
}

TEST_F(OctopusTest, TheNestRecordKeepsItsFieldsAndTakesTheTemplatesNewMaximum)
{
    s_clock = 55.0f;
    OctopusNestBuildingEntity* nest = Nest(vec2i(10, 10));
    ASSERT_NE(nest, nullptr);
    nest->SetEggs(true);
    nest->SetClutchCount(1);
    // 25 differs from the old maximum of 40 and from the new one of 70, so a loaded 25 can have
    // come only from the record.
    nest->SetHealth(25.0f);
    MemoryByteStream out;
    nest->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GT(bytes.size(), 9u);
    // The nest's own fields come first: one byte for the eggs, four for the stamp, four for the
    // count. The stamp 55.0 is 0x425C0000 as a float, stored low byte first as 00 00 5C 42. The
    // fields of its base follow, hence more than 9 bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              std::vector<uint8_t>({1, 0x00, 0x00, 0x5C, 0x42, 1, 0, 0, 0}));

    // The template changes between saving and loading, and the copy is built from the new one, so
    // its maximum of 70 is in place before the record is read.
    dir.Write("data/items.xml", R"(<items><item name="octopus_nest" properties="octopus_nest,healt=70"/></items>)");
    world.LoadItems(String("data/items.xml"));
    OctopusNestBuildingEntity* copy = Nest(vec2i(14, 10));
    ASSERT_NE(copy, nullptr);
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        MemoryByteStream in(bytes);
        ASSERT_TRUE(copy->LoadState(in));
    }
    EXPECT_TRUE(copy->HasEggs());
    EXPECT_FLOAT_EQ(copy->GetStamp(), 55.0f);
    EXPECT_EQ(copy->GetClutchCount(), 1);
    EXPECT_FLOAT_EQ(copy->GetHealth(), 25.0f) << "the saved health";
    EXPECT_FLOAT_EQ(copy->GetMaxHealth(), 70.0f) << "the template's new maximum";

    // The cuts end before the eggs byte, after it, after the stamp and inside the count, so each
    // of the nest's own fields runs short once and the load must report it.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, size_t{8}})
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        MemoryByteStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(copy->LoadState(in)) << cut << " bytes";
    }
}

TEST_F(OctopusTest, TheOctopusRecordReadsItsNestIdInTheFilesLayout)
{
    Octopus* octopus = MakeOctopus(vec2i(10, 10));
    ASSERT_NE(octopus, nullptr);
    // The two halves differ, 5 above and 7 below, so swapped or lost halves would show in the
    // bytes.
    octopus->SetNestId(0x0000000500000007ull);
    MemoryByteStream out;
    octopus->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), std::vector<uint8_t>({7, 0, 0, 0, 5, 0, 0, 0}));
    {
        Octopus* copy = MakeOctopus(vec2i(12, 10));
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        MemoryByteStream in(bytes);
        ASSERT_TRUE(copy->LoadState(in));
        EXPECT_EQ(copy->GetNestId(), 0x0000000500000007ull);
        MemoryByteStream again;
        copy->SaveState(again);
        // Comparing the whole record, not just the identifier, also covers the creature's part
        // behind it.
        EXPECT_EQ(again.Bytes(), bytes);
    }
    {
        // An older file: four bytes of id, then the creature.
        Octopus* copy = MakeOctopus(vec2i(14, 10));
        // One below the version that widened identifiers is the newest layout with four bytes.
        FileUtils::LoadVersionScope scope(SaveVersion::kObjectId64 - 1);
        MemoryByteStream old;
        FileUtils::WriteRaw32(old, 9);
        MemoryByteStream creature;
        // The qualified call writes the creature's part without the octopus's identifier, which is
        // put in front by hand in its four-byte form.
        octopus->Animal::SaveState(creature);
        std::vector<uint8_t> layout = old.Bytes();
        const std::vector<uint8_t> rest = creature.Bytes();
        layout.insert(layout.end(), rest.begin(), rest.end());
        MemoryByteStream in(layout);
        copy->LoadState(in);
        // If eight bytes were read here, the creature's first four would end up in the upper half
        // and the value would not be 9.
        EXPECT_EQ(copy->GetNestId(), 9u);
    }
    {
        Octopus* copy = MakeOctopus(vec2i(16, 10));
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        // Five bytes would be enough for an old identifier but end inside the eight-byte one, so
        // the load must fail.
        MemoryByteStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5));
        EXPECT_FALSE(copy->LoadState(in));
    }
}

TEST_F(OctopusTest, TheSpawnHookKeepsTheWidthLimitAndHatchesFromNestsWithEggsFirst)
{
    PaintSky(200);
    TiXmlDocument doc;
    // One octopus for each 20 columns: the world of 200 columns gives a limit of 10.
    doc.Parse(R"(<spawn name="octopus"><params><width_for_one value="20"/></params></spawn>)");
    Octopus::LoadSpawnParams(doc.RootElement());
    EXPECT_EQ(Octopus::GetWidthForOne(), 20);
    EXPECT_FLOAT_EQ(Octopus::GetSpawnTimer(), 180.0f);

    OctopusNestBuildingEntity* nest = Nest(vec2i(50, 12));
    ASSERT_NE(nest, nullptr);
    nest->SetEggs(true);
    // 179 seconds leave one on the timer of 180. The next call brings it to exactly 0, and that is
    // enough to spawn.
    Octopus::UpdateSpawns(179.0f);
    EXPECT_EQ(OctopusCount(), 0u) << "the timer runs first";
    Octopus::UpdateSpawns(1.0f);
    m_objects->FlushPending();
    ASSERT_EQ(OctopusCount(), 1u);
    EXPECT_FALSE(nest->HasEggs()) << "the hatching cleared the eggs";
    // The nest stands in the enemy registry, not in this list, and the octopus just hatched is the
    // last creature added.
    const Creature* first = MonstersManager::Instance()->GetCreatures().back();
    EXPECT_EQ(first->GetCell(), vec2i(50, 12)) << "hatched at the nest";
    EXPECT_FLOAT_EQ(Octopus::GetSpawnTimer(), 180.0f);

    // Twenty full intervals for the nine octopuses still to come: more than needed, so it is the
    // limit that holds the count at 10.
    for (int i = 0; i < 20; ++i)
    {
        Octopus::UpdateSpawns(180.0f);
        m_objects->FlushPending();
    }
    EXPECT_EQ(OctopusCount(), 10u) << "200 columns over 20";
    // With the nest's eggs gone the others come from random cells, which must lie in rows 5 to 15.
    for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (creature->IsType(Octopus::kTypeCode))
        {
            EXPECT_GE(creature->GetCell().y, 5);
            EXPECT_LE(creature->GetCell().y, 15);
        }
}

TEST_F(OctopusTest, TheSpawnHookPlacesNothingWithoutItsElementOrWithANonPositiveWidth)
{
    // SetUp reset the spawner and no element has been loaded since, so even a time well past 180
    // seconds places nothing.
    Octopus::UpdateSpawns(1000.0f);
    m_objects->FlushPending();
    EXPECT_EQ(OctopusCount(), 0u) << "no spawn element";
    TiXmlDocument doc;
    doc.Parse(R"(<spawn name="octopus"><params><width_for_one value="0"/></params></spawn>)");
    Octopus::LoadSpawnParams(doc.RootElement());
    // The columns are divided by this width to get the limit, so 0 must be caught first. Each call
    // is longer than the interval, so the timer cannot be what holds the spawn back.
    Octopus::UpdateSpawns(1000.0f);
    Octopus::UpdateSpawns(1000.0f);
    m_objects->FlushPending();
    EXPECT_EQ(OctopusCount(), 0u) << "a width of 0 divides by nothing";
}

TEST_F(OctopusTest, TheSpawnTimerIsReadOnlyFromFilesThatHoldIt)
{
    // A value other than the 180 set before each load, so a timer that was read can be told from
    // one left alone.
    Octopus::SetSpawnTimer(42.5f);
    MemoryByteStream out;
    ASSERT_TRUE(Octopus::SaveSpawnState(out));
    ASSERT_EQ(out.Bytes().size(), 4u);
    struct Case
    {
        const char* what;
        int version;
        bool reads;
    };
    // The versions leave a gap: the timer is read below kOctopusSpawnStateMissing, not read from
    // there up to the one before kOctopusSpawnState, and read again from that one on. Both edges
    // are tried from both sides.
    const Case cases[] = {
        {"an older file that carries the timer", SaveVersion::kOctopusSpawnStateMissing - 1, true},
        {"a file written before the octopuses", SaveVersion::kOctopusSpawnStateMissing, false},
        {"the last one without", SaveVersion::kOctopusSpawnState - 1, false},
        {"the version that added it", SaveVersion::kOctopusSpawnState, true},
    };
    for (const Case& c : cases)
    {
        Octopus::SetSpawnTimer(180.0f);
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(out.Bytes());
        // Loading succeeds even when the version holds no timer; it then reads nothing and leaves
        // the value as it was.
        EXPECT_TRUE(Octopus::LoadSpawnState(in)) << c.what;
        EXPECT_FLOAT_EQ(Octopus::GetSpawnTimer(), c.reads ? 42.5f : 180.0f) << c.what;
    }
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    // Two bytes where the float needs four: in a version that holds the timer, that is a failed
    // load.
    MemoryByteStream shortIn(std::vector<uint8_t>({1, 2}));
    EXPECT_FALSE(Octopus::LoadSpawnState(shortIn));
}

TEST_F(OctopusTest, AnIdleOctopusDriftsInFreeFlightsThatKeepToTheSkyBand)
{
    // Its flights are tasks of its own queue: each must run its course, not stop the frame it
    // starts, and no flight may take it below the sky band (row 15 here).
    PaintSky(40);
    Octopus* octopus = MakeOctopus(vec2i(20, 8));
    ASSERT_NE(octopus, nullptr);
    std::vector<vec2i> cells{octopus->GetCell()};
    int32_t lowest = 0;
    int flightFrames = 0;
    // 400 frames of 0.05 seconds make 20 seconds of idling.
    for (int i = 0; i < 400; ++i)
    {
        // Each pass stands for one frame, so the shared budget for path searches is renewed before
        // the octopus thinks.
        PathSearchBudget::Reset();
        octopus->Update(0.05f);
        const vec2i at = octopus->GetCell();
        // Only changes of cell are recorded, with the start as the first entry, so six entries
        // mean at least five moves.
        if (cells.back() != at)
            cells.push_back(at);
        lowest = std::max(lowest, at.y);
        // Flying is reported under the walking state.
        flightFrames += octopus->GetState() == AI::kStateWalking ? 1 : 0;
    }
    EXPECT_GE(cells.size(), 6u) << "it flew from cell to cell";
    EXPECT_GT(flightFrames, 200) << "most of the time on the wing";
    EXPECT_LE(lowest, 15);
}
