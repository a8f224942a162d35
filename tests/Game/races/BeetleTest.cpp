// The beetle: its target choice within sight and the brood circle, its walk strategies, walks that
// alternate sides, the nest upkeep with breeding and nest death, the nests placed near the dwarves
// and refused where a pyramid or a refusing cell lies, the record and the saved spawn state with
// its older layouts and the project's own files written before the species.
#include "Source/Game/races/Beetle.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/BeetleNest.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/PathBeetle.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/creatures/WaveRecordBytes.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// Sets up an open map, two creature kinds, the store with its achievements and a dwarf count the
// tests can change. The nests, the spawn timer and the count of destroyed nests are static state
// of the species, shared by all beetles, so they are reset before and after each test and between
// the cases of a table.
class BeetleTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // 20 rows of 30 open cells, so x runs from 0 to 29 and y from 0 to 19. The width of 30
        // enters the expected costs of a walk to the right.
        Paint(std::vector<std::string>(20, std::string(30, '.')));
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="beetle"><params><ai value="beetle"/><healt value="20"/><height value="30"/>
                <width value="30"/><radius value="6"/><brood_radius value="4"/></params></creature>
            <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        // The order matters: the achievements are set up on a running store, and the statistics
        // arrive only once the callbacks are run.
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        s_living = 1;
        // The source reads the static at each call, so a test can change the number of dwarves
        // midway, even to 0.
        Monster::SetLivingDwarvesSource([] { return s_living; });
        EnemyManager::Instance();
        Beetle::ResetSpecies();
        Config::Instance()->doagaintime = 2.0f;
    }
    void TearDown() override
    {
        Beetle::ResetSpecies();
        Monster::SetLivingDwarvesSource(nullptr);
        // The achievement is cleared while the store still runs, so that an unlock in one test is
        // not found by the next.
        Store::ClearAchievement(Beetle::kDestroyedNestsAchievement);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
        // A nest's skeleton made the skeleton registry from this test's folder: the next test
        // reads its own.
        SpineAnimator::ReleaseInstance();
    }
    // Nest id 0 means no nest. The flush brings the new object into the object manager, where
    // searches can meet it; the tests that delete the beetle do so themselves.
    Beetle* MakeBeetle(const vec2i& cell, uint64_t nest = 0)
    {
        auto* beetle = new Beetle(String("beetle"), &world);
        beetle->LoadParams();
        beetle->SetCell(cell.x, cell.y);
        beetle->SetNestId(nest);
        m_objects->FlushPending();
        return beetle;
    }
    // An attackable creature of the type on the cell, in the object tree.
    Monster* Other(const vec2i& cell, int32_t type = 1)
    {
        auto* other = new Monster(String("plain"), &world);
        other->LoadParams();
        other->SetTypeCode(type);
        other->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return other;
    }
    // The total starts equal to the living, as for a nest that has lost no beetle; a test that
    // needs another history sets the total afterwards. The breeding timer keeps the record's
    // default, no breeding.
    static BeetleNestRecord Nest(uint64_t id, const vec2i& cell, int32_t living, float radius = 3.0f)
    {
        BeetleNestRecord nest;
        nest.id = id;
        nest.cell = cell;
        nest.radius = radius;
        nest.living = living;
        nest.total = living;
        return nest;
    }

    static inline int32_t s_living = 1;
};
} // namespace

TEST_F(BeetleTest, TheTargetIsTheNearestInSightAndInsideTheBroodCircle)
{
    // The beetle at (10, 10), its sight 6 cells, its nest at (8, 10) with brood radius 4.
    constexpr int kFirstMet = 99;
    // With the nest at (8, 10) and radius 4, the cell (12, 10) is exactly 4 away and counts as
    // inside, while (13, 10) is 5 away and does not, though it is well within sight. The diagonal
    // cell (11, 9) is about 3.2 from the nest, so there only the walls decide. "expected" is an
    // index into "others", -1 for no target.
    const struct
    {
        const char* what;
        std::vector<vec2i> walls;
        std::vector<vec2i> others;
        bool withNest;
        int expected;
    } cases[] = {
        {"the nearest of two", {}, {{13, 10}, {11, 10}}, true, 1},
        {"exactly on the brood circle", {}, {{12, 10}}, true, 0},
        {"one cell beyond it", {}, {{13, 10}}, true, -1},
        {"beyond it, but no nest", {}, {{13, 10}}, false, 0},
        {"equal distances: the first met", {}, {{11, 10}, {9, 10}}, true, kFirstMet},
        {"a side neighbour behind nothing at all", {{11, 10}}, {{11, 10}}, true, 0},
        {"a diagonal neighbour behind two walls", {{11, 10}, {10, 9}}, {{11, 9}}, true, -1},
        {"a diagonal neighbour in the open", {}, {{11, 9}}, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(std::vector<std::string>(20, std::string(30, '.')));
        for (const vec2i& wall : c.walls)
            world.GetCell(wall.x, wall.y)->front = Index("rock");
        Beetle::ResetSpecies();
        // The beetle carries id 7 in every case. Without a record of that id there is no circle,
        // and sight alone limits the choice.
        if (c.withNest)
            Beetle::GetNests().push_back(Nest(7, vec2i(8, 10), 1));
        Beetle* beetle = MakeBeetle(vec2i(10, 10), 7);
        std::vector<Monster*> others;
        for (const vec2i& at : c.others)
            others.push_back(Other(at));
        // Another beetle stands right beside the searcher in each case, within the circle. It must
        // not be chosen, not even where no other target is left.
        Other(vec2i(10, 11), Beetle::kTypeBeetle);
        IEnemyBase* found = beetle->FindTarget();
        // At equal distance the winner depends on the order in which the tree returns its points,
        // which the test cannot fix in the table. It therefore runs a query itself and expects
        // whichever of the two comes first.
        int expected = c.expected;
        if (expected == kFirstMet)
        {
            // The first of the two in the object tree's answer.
            QuadTrees::QuadTree::PointList order;
            GameObjectManager::GetQuadTree()->QueryCellRadius(vec2i(10, 10), 6.0f, order, 0x8);
            for (QuadTrees::IQuadTreePoint* point : order)
            {
                const GameObject* owner = dynamic_cast<Transform*>(point)->GetOwner();
                if (owner == others[0] || owner == others[1])
                {
                    expected = owner == others[0] ? 0 : 1;
                    break;
                }
            }
        }
        if (expected < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, static_cast<IEnemyBase*>(others[static_cast<size_t>(expected)]));
        // The creatures go before the next case, or its search would meet them too.
        delete beetle;
        for (Monster* other : others)
            delete other;
    }
}

TEST_F(BeetleTest, TheWalkKeepsToItsColumnsAndDrawsToItsEdgeAndBackIntoTheBroodCircle)
{
    Beetle::GetNests().push_back(Nest(3, vec2i(10, 10), 1));
    Beetle* beetle = MakeBeetle(vec2i(10, 10), 3);
    ASSERT_EQ(beetle->GetBroodRadius(), 4);
    // The searches get a raw pointer to the container, so this reference is declared before them
    // and outlives them.
    Ref<PathContainer> path(new PathContainer());
    PathBeetleWalk right(beetle, path.Get(), 3);
    PathBeetleWalk left(beetle, path.Get(), -3);
    // The cost is 30 - x for a walk to the right and x for one to the left, so it falls towards
    // the chosen edge. Outside the brood circle the squared distance to the nest plus 100 is
    // added: (7, 2) is 3 and 8 cells off, 9 + 64 = 73, which gives 23 + 173 to the right. (10, 14)
    // lies exactly on the circle and adds nothing. Admission looks at the columns alone, at most 3
    // from the start on either side, so (7, 2) is admitted and (14, 10) is not.
    const struct
    {
        vec2i cell;
        bool admitted;
        int32_t right;
        int32_t left;
    } cases[] = {
        {{13, 10}, true, 30 - 13, 13}, {{7, 2}, true, 30 - 7 + 73 + 100, 7 + 73 + 100}, {{14, 10}, false, 30 - 14, 14},
        {{10, 14}, true, 20, 10},      {{10, 15}, true, 20 + 25 + 100, 10 + 25 + 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
        Ref<PathPoint> node(new PathPoint(c.cell.x, c.cell.y, nullptr));
        EXPECT_EQ(right.AcceptCell(c.cell, c.cell), c.admitted);
        EXPECT_EQ(left.AcceptCell(c.cell, c.cell), c.admitted);
        EXPECT_EQ(right.Heuristic(node.Get(), nullptr), c.right);
        EXPECT_EQ(left.Heuristic(node.Get(), nullptr), c.left);
        // No cell counts as the goal, not even (13, 10), which lies the full 3 columns away.
        EXPECT_EQ(right.IsGoal(node.Get(), nullptr), nullptr);
    }
    // The monsters' search of a beetle: 0 inside the brood circle, the pull outside it.
    PathBeetle search(beetle, path.Get());
    // (12, 12) has a squared distance of 8, under 16, and costs nothing. (15, 10) is 5 away and
    // costs 25 + 100 = 125. Unlike the walks, this search adds no cost for the column.
    Ref<PathPoint> inside(new PathPoint(12, 12, nullptr));
    Ref<PathPoint> outside(new PathPoint(15, 10, nullptr));
    EXPECT_EQ(search.Heuristic(inside.Get(), nullptr), 0);
    EXPECT_EQ(search.Heuristic(outside.Get(), nullptr), 125);
    // Without a nest there is no pull.
    beetle->SetNestId(0);
    PathBeetle free(beetle, path.Get());
    EXPECT_EQ(free.Heuristic(outside.Get(), nullptr), 0);
    EXPECT_EQ(PathBeetleWalk(beetle, path.Get()).GetDistance(), PathBeetleWalk::kRequestDistance);
    delete beetle;
}

TEST_F(BeetleTest, WalksAlternateSidesAndWaitForTheirCoolDown)
{
    // Replaces the open map by two open rows over a row of '#'. The beetle stands in the lower
    // open row and has no nest, so no pull towards one disturbs the choice of side.
    Paint({"..............................", "..............................", "##############################"});
    Beetle* beetle = MakeBeetle(vec2i(15, 1));
    const int32_t first = beetle->GetWanderDirection();
    ASSERT_TRUE(beetle->StartWalk(3, 4, false));
    EXPECT_EQ(beetle->GetActivity(), AI::kActivityWander);
    EXPECT_EQ(beetle->GetState(), AI::kStateWaitingForPath);
    // A walk that starts uses the current direction and then turns it round for the next one.
    EXPECT_EQ(beetle->GetWanderDirection(), -first);
    ASSERT_NE(beetle->GetPathMan(), nullptr);
    // The sign of the requested distance is the side, its size the number of columns, here 3 or 4.
    const int32_t distance = beetle->GetPathMan()->First()->value;
    EXPECT_EQ(distance > 0, first > 0);
    EXPECT_GE(std::abs(distance), 3);
    EXPECT_LE(std::abs(distance), 4);
    EXPECT_FALSE(beetle->StartWalk(3, 4, false)) << "the cool-down runs";
    // The last argument overrides the cool-down. The refused call before it must leave the
    // direction alone: had it turned it too, this walk would go to the first side again.
    ASSERT_TRUE(beetle->StartWalk(3, 4, true));
    EXPECT_EQ(beetle->GetPathMan()->First()->value > 0, first < 0) << "the other side";
    // The walk's search ends on the beetle's side within its columns.
    beetle->Update(0.1f);
    ASSERT_NE(beetle->GetPath(), nullptr);
    EXPECT_EQ(beetle->GetState(), AI::kStateWalking);
    const std::vector<Ref<PathPoint>>& points = beetle->GetPath()->points;
    ASSERT_FALSE(points.empty());
    // The walk began in column 15 and asked for at most 4 columns, so it ends between 11 and 19.
    EXPECT_LE(std::abs(points.back()->x - 15), 4);
    // This is the second walk, so the side is the opposite of the first direction: with a positive
    // one the path ends left of column 15.
    EXPECT_EQ(points.back()->x<15, first> 0);
    delete beetle;
}

TEST_F(BeetleTest, TheUpkeepBreedsBelowTheCapAndLetsAnEmptyNestDie)
{
    s_living = 2;
    // With two dwarves a nest breeds while fewer than 2 * 2 = 4 beetles live and fewer than 6 * 2
    // = 12 were ever produced. The third case has room for living beetles but has used up its
    // total; the last one has total left but dies, because no beetle lives.
    const struct
    {
        const char* what;
        int32_t living;
        int32_t total;
        float timerAfter;
        bool destroyed;
    } cases[] = {
        {"below twice the dwarves: breeding starts", 3, 3, Beetle::kBreedingSeconds, false},
        {"at the cap: no breeding", 4, 4, Beetle::kNoBreeding, false},
        {"six per dwarf produced: no more", 1, 12, Beetle::kNoBreeding, false},
        {"no beetle left: the nest dies", 0, 4, Beetle::kNoBreeding, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Beetle::ResetSpecies();
        BeetleNestRecord nest = Nest(5, vec2i(4, 4), c.living);
        nest.total = c.total;
        Beetle::GetNests().push_back(nest);
        // The time adds up over the calls: 4.9 s run no pass, and the 0.1 s that follow complete
        // the first one.
        Beetle::UpdateNests(4.9f);
        EXPECT_EQ(Beetle::GetNests()[0].timer, Beetle::kNoBreeding) << "the first pass comes after 5 s";
        Beetle::UpdateNests(0.1f);
        EXPECT_EQ(Beetle::GetNests()[0].timer, c.timerAfter);
        EXPECT_EQ(Beetle::GetNests()[0].destroyed, c.destroyed);
        EXPECT_EQ(Beetle::GetDestroyedNests(), c.destroyed ? 1 : 0);
    }
}

TEST_F(BeetleTest, ABreedingNestMakesOneBeetleOnItsSpawnAndTheTenthDeadNestUnlocksTheAchievement)
{
    s_living = 1;
    dir.Write(std::string("data/components/") + BeetleNestBehaviour::kConfigName, "<nest><states/></nest>");
    // The object stands on the same cell as the record added below; the record has no pointer to
    // it here, so the shared cell is what ties them together.
    BeetleNestBehaviour* object = BeetleNestBehaviour::CreateAt(vec2i(4, 4));
    m_objects->Update(0.0f);
    Beetle::GetNests().push_back(Nest(9, vec2i(4, 4), 1));
    // Pass 1 starts the timer (10 s), passes 2 and 3 bring it to 0 and ask the nest to spawn: the
    // nest has no spawn state, and the callback set after the request waits for the next one.
    for (int pass = 0; pass < 3; ++pass)
        Beetle::UpdateNests(Beetle::kUpkeepPeriod);
    EXPECT_EQ(Beetle::GetNests()[0].living, 1);
    ASSERT_TRUE(static_cast<bool>(object->onSpawned));
    // The fourth pass asks again, and the waiting callback now runs inside Spawn() and makes the
    // beetle. That brings the living to 2, the cap for one dwarf, so the timer goes back to no
    // breeding.
    Beetle::UpdateNests(Beetle::kUpkeepPeriod);
    EXPECT_EQ(Beetle::GetNests()[0].living, 2);
    EXPECT_EQ(Beetle::GetNests()[0].total, 2);
    EXPECT_EQ(Beetle::GetNests()[0].timer, Beetle::kNoBreeding);
    ASSERT_EQ(MonstersManager::Instance()->GetCreatures().size(), 1u);
    auto* bred = dynamic_cast<Beetle*>(MonstersManager::Instance()->GetCreatures()[0]);
    ASSERT_NE(bred, nullptr);
    EXPECT_EQ(bred->GetNestId(), 9u);
    EXPECT_EQ(bred->GetNestCell(), vec2i(4, 4));
    // Its death is counted once.
    bred->Die();
    bred->Die();
    EXPECT_EQ(Beetle::GetNests()[0].living, 1);

    // The reset also clears the count of destroyed nests, so the ten come from the list below
    // alone. All of them have no living beetle and die in a single pass.
    Beetle::ResetSpecies();
    for (int i = 0; i < 10; ++i)
        Beetle::GetNests().push_back(Nest(100 + static_cast<uint64_t>(i), vec2i(20, 5), 0));
    // One record is moved onto the cell of the nest object, to show that its death reaches the
    // object. The other nine die without an object on their cell.
    Beetle::GetNests()[0].cell = vec2i(4, 4);
    Beetle::UpdateNests(Beetle::kUpkeepPeriod);
    EXPECT_EQ(Beetle::GetDestroyedNests(), 10);
    EXPECT_TRUE(StoreAchievements::IsAchieved(Beetle::kDestroyedNestsAchievement));
    EXPECT_FALSE(object->IsSaveable()) << "the nest object was told to die";
}

TEST_F(BeetleTest, ANestIsPlacedForTheFirstFreeAreaNearADwarfAndARefusedCellStillClaimsIt)
{
    s_living = 2;
    Beetle::ResetSpecies();
    MonstersManager::Instance();
    Other(vec2i(5, 5));
    const auto area = [](float x, float y, float w, float h, const char* name = "") {
        WorldArea made;
        made.box = BBox(vec2f(x, y), vec2f(w, h), vec2f(0.0f, 0.0f));
        made.name = String(name);
        return made;
    };
    // The first area has a name and so is taken, the second is too far away, and the third is the
    // first free one near the creature at (5, 5). The fourth is free too, but lies one cell from
    // the third.
    world.GetAreas() = {area(5, 5, 2, 2, "village"), area(25, 18, 2, 2), area(8, 6, 4, 2), area(9, 6, 2, 2)};
    Beetle::UpdateSpawning(0.0f);
    ASSERT_EQ(Beetle::GetNests().size(), 1u) << "one nest per attempt";
    const BeetleNestRecord& nest = Beetle::GetNests()[0];
    EXPECT_EQ(nest.cell, vec2i(8, 6));
    // The box is 4 by 2: its diagonal is about 4.47, half of it 2.24, cut down to 2.
    EXPECT_FLOAT_EQ(nest.radius, 2.0f) << "half the box's diagonal";
    // The brood is two beetles per living dwarf, 2 * 2 = 4, and each is a creature in the
    // registry.
    EXPECT_EQ(nest.living, 4);
    EXPECT_EQ(nest.total, 4);
    EXPECT_EQ(world.GetAreas()[2].name, String(Beetle::kKind));
    EXPECT_TRUE(world.GetAreas()[1].name.empty()) << "too far from the dwarf";
    EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size(), 4u);
    // The next free area lies inside the first nest's claim circle.
    Beetle::UpdateSpawning(0.0f);
    EXPECT_EQ(Beetle::GetNests().size(), 1u);

    // A refusing cell flag near the next area's cell: no nest, but the area is claimed.
    world.GetAreas().push_back(area(5, 4, 2, 2));
    // The flagged cell is a diagonal neighbour of the area's cell (5, 4), not the cell itself.
    world.GetCell(6, 5)->flags |= Beetle::kNoNestCellFlag;
    const size_t creatures = MonstersManager::Instance()->GetCreatures().size();
    Beetle::UpdateSpawning(0.0f);
    EXPECT_EQ(Beetle::GetNests().size(), 1u);
    // The area gets its name although no nest was made, so a later attempt does not take it up
    // again.
    EXPECT_EQ(world.GetAreas().back().name, String(Beetle::kKind));
    EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size(), creatures);
    // The refusal is made by CreateNest() itself, so a direct call that bypasses the areas gets it
    // as well.
    EXPECT_FALSE(Beetle::CreateNest(vec2i(5, 4), 2));

    // With no living dwarf the brood is empty and the nest dies at the next upkeep.
    s_living = 0;
    ASSERT_TRUE(Beetle::CreateNest(vec2i(20, 15), 2));
    EXPECT_EQ(Beetle::GetNests().back().living, 0);
    Beetle::UpdateNests(Beetle::kUpkeepPeriod);
    EXPECT_TRUE(Beetle::GetNests().back().destroyed);
}

TEST_F(BeetleTest, TheSpawnStateReadsEachLayoutAndTheProjectsOwnFilesBeforeTheSpeciesKeepTheFreshState)
{
    Beetle::ResetSpecies();
    Beetle::SetSpawnPending(true);
    Beetle::SetSpawnTimer(12.5f);
    // The id has a different value in each byte and the fields differ from one another, so a lost
    // half or two swapped fields would show in the comparison.
    BeetleNestRecord nest = Nest(0x1122334455667788ull, vec2i(7, 9), 3, 5.0f);
    nest.timer = 4.0f;
    nest.destroyed = true;
    nest.total = 8;
    Beetle::GetNests().push_back(nest);
    testsupport::MemoryByteStream out;
    ASSERT_TRUE(Beetle::SaveSpawnState(out));
    const std::vector<uint8_t> current = out.Bytes();
    // One byte for the pending flag, 4 for the timer and 4 for the count, then a record of 33
    // bytes: id, cell, radius, living, timer, destroyed flag and total. The altered streams
    // further down rely on these offsets.
    ASSERT_EQ(current.size(), 1u + 4 + 4 + 8 + 8 + 4 + 4 + 4 + 1 + 4);

    // A record of an older layout: 4-byte ids before 64-bit ids, no destroyed flag up to 93, no
    // total before 147.
    const auto older = [](int version) {
        testsupport::Bytes b;
        b.U8(0).F32(3.0f).I32(1);
        if (version >= SaveVersion::kObjectId64)
            b.U64(0x55667788);
        else
            b.I32(0x55667788);
        b.I32(7).I32(9).F32(5.0f).I32(3).F32(-1.0f);
        if (version >= SaveVersion::kBeetleNestDestroyed)
            b.U8(1);
        if (version >= SaveVersion::kBeetleNestTotal)
            b.I32(8);
        return b.v;
    };
    // A total missing from the layout is taken from the living: 3 for versions 90 and 146, but the
    // stored 8 from 413 on. Versions without a state get an empty stream. The current layout has
    // to stay last, because the checks after the loop look at what the last case left behind.
    const struct
    {
        int version;
        std::vector<uint8_t> bytes;
        size_t nests;
        bool destroyed;
        int32_t total;
    } cases[] = {
        {84, {}, 0, false, 0},
        {90, older(90), 1, false, 3},
        {146, older(146), 1, true, 3},
        {413, older(413), 1, true, 8},
        {500, older(500), 1, true, 8},
        {SaveVersion::kBeetleSpawnStateMissing, {}, 0, false, 0},
        {SaveVersion::kBeetleSpawnState - 1, {}, 0, false, 0},
        {SaveVersion::kBeetleSpawnState, current, 1, true, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        Beetle::ResetSpecies();
        Beetle::LoadSpawnParams(nullptr);
        // The version holds as long as the scope lives, so it is set before the load and ends with
        // the case.
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(c.bytes);
        ASSERT_TRUE(Beetle::LoadSpawnState(in));
        // In a save other data follows this state, so reading a byte too many or too few would
        // shift everything after it.
        EXPECT_EQ(in.Tell(), static_cast<int>(c.bytes.size())) << "the state is read whole, or not at all";
        ASSERT_EQ(Beetle::GetNests().size(), c.nests);
        if (c.nests == 0)
            continue;
        const BeetleNestRecord& read = Beetle::GetNests()[0];
        // The older layouts hold just the lower half of the id, so the comparison common to all
        // cases is limited to 32 bits; the full id is checked after the loop.
        EXPECT_EQ(read.id & 0xFFFFFFFFull, 0x55667788ull);
        EXPECT_EQ(read.cell, vec2i(7, 9));
        EXPECT_EQ(read.living, 3);
        EXPECT_EQ(read.destroyed, c.destroyed);
        EXPECT_EQ(read.total, c.total);
    }
    EXPECT_EQ(Beetle::GetNests()[0].id, 0x1122334455667788ull);
    EXPECT_TRUE(Beetle::IsSpawnPending());
    EXPECT_FLOAT_EQ(Beetle::GetSpawnTimer(), 12.5f);

    // A state cut short fails, keeping the records read up to there; a count beyond the stream
    // fails before reading any.
    FileUtils::LoadVersionScope scope(SaveVersion::kBeetleSpawnState);
    // Byte 5 is the lowest byte of the count and the record starts at byte 9. The copy appended
    // here is one byte short, so the first record is complete and the second breaks off in its
    // total.
    std::vector<uint8_t> two = current;
    two[5] = 2;
    two.insert(two.end(), current.begin() + 9, current.end() - 1);
    Beetle::ResetSpecies();
    testsupport::MemoryByteStream cut(two);
    EXPECT_FALSE(Beetle::LoadSpawnState(cut));
    Beetle::ResetSpecies();
    std::vector<uint8_t> many = current;
    // Byte 8 is the highest byte of the count, which becomes 0x7F000001, over two billion records
    // in a stream that holds one.
    many[8] = 0x7F;
    testsupport::MemoryByteStream huge(many);
    EXPECT_FALSE(Beetle::LoadSpawnState(huge));
    EXPECT_TRUE(Beetle::GetNests().empty());
}

TEST_F(BeetleTest, TheBeetleRecordHoldsItsNestIdBeforeTheCreature)
{
    // The id needs more than 32 bits, so a record that kept four bytes of it would fail the
    // comparison.
    Beetle* beetle = MakeBeetle(vec2i(3, 3), 0xABCDEF0123ull);
    testsupport::MemoryByteStream out;
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        beetle->SaveState(out);
    }
    ASSERT_GE(out.Bytes().size(), 8u);
    // The copy starts on another cell and without a nest, so both values checked below can only
    // come from the stream. The cell belongs to the creature's part after the id, and comes out
    // right only if the id took exactly its own bytes.
    Beetle* copy = MakeBeetle(vec2i(1, 1));
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream in(out.Bytes());
        ASSERT_TRUE(copy->LoadState(in));
    }
    EXPECT_EQ(copy->GetNestId(), 0xABCDEF0123ull);
    EXPECT_EQ(copy->GetCell(), vec2i(3, 3));
    delete beetle;
    delete copy;
}

TEST_F(BeetleTest, TheCreatureBlockKeepsTheNestsFromTheNewVersionOnAndAnOlderOwnFileLoadsWithoutThem)
{
    MonstersManager* registry = MonstersManager::Instance();
    Beetle::GetNests().push_back(Nest(21, vec2i(6, 6), 2));
    testsupport::MemoryByteStream saved;
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        ASSERT_TRUE(registry->SaveState(saved));
    }
    // Clears the nests, so that the one found after the load must come from the saved block.
    Beetle::ResetSpecies();
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(registry->LoadState(in));
    }
    ASSERT_EQ(Beetle::GetNests().size(), 1u);
    EXPECT_EQ(Beetle::GetNests()[0].id, 21u);

    // A block the project wrote before the beetles: no beetle state between the animals' state
    // and the waves.
    for (const int version : {SaveVersion::kBeetleSpawnStateMissing, SaveVersion::kBeetleSpawnState - 1})
    {
        SCOPED_TRACE(version);
        Beetle::ResetSpecies();
        Beetle::LoadSpawnParams(nullptr);
        testsupport::Bytes block;
        block.I32(0).Append(EmptySpawnStatesAndWaves(version)).I32(0x7FFFFFFF);
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(block.v);
        ASSERT_TRUE(registry->LoadState(in));
        // A loader that looked for nests here would take bytes of the waves for them, and would
        // not end exactly at the end of the block.
        EXPECT_EQ(in.Tell(), static_cast<int>(block.v.size()));
        EXPECT_TRUE(Beetle::GetNests().empty());
    }
}
