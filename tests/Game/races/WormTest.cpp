// The giant worm and its spawner: the patches of recent deep digs that raise a worm and those that
// do not, the depth limit, one worm at a time, the cool-downs, the history the world keeps for it,
// the emergence and the crossing, the sea stop, the dirt rules of its broken cells, its strike,
// its death, and the records of the worm and the spawner with the project's older blocks.
#include "Source/Game/races/Worm.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/WormSpawner.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// The height of 100 makes the worm two and a half cells tall, so its centre lies one row above the
// cell it stands in. The distance 6|6 and the dirt chance 0 are the values a test gets unless it
// calls SetDistance or SetDirtChance. The "plain" creature, with 50 health, serves as the victim.
constexpr const char* kWormDefinitions = R"(
    <creature name="worm"><params><ai value="worm"/><healt value="300"/><height value="100"/>
        <width value="100"/><walk_speed value="60"/><attack value="25"/><distance value="6|6"/>
        <dirtChance value="0"/></params></creature>
    <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)";

// An attackable creature of a given type (a dwarf when 1).
class WormVictim : public RecordingCreature
{
public:
    // A victim loads the parameters of "plain" whatever its type, so two victims differ in their
    // type code alone, and the strike test can tell that the code decides who is hit.
    explicit WormVictim(int32_t type, World* world) : RecordingCreature(String("plain"), world) { SetTypeCode(type); }
};

// The spawner state, the world clock, the current world and the network mode are global. SetUp
// therefore gives them known values and TearDown puts them back, so that one test cannot decide
// the outcome of the next.
class WormTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Resources(R"(<resource name="meat"/><resource name="soil"/><resource name="ore"/>)");
        Blocks(
            std::string(worldtest::kGridBlocks) +
            R"(<block name="loam" resource="soil" properties="dirt"><childs><block name="cake" resource="ore"/></childs></block>
                  <block name="sea" properties="sea_water"/><block name="stone" resource="meat"/>)");
        LoadResourcesAndBlocks();
        // The legend needs block indices, so it is filled after the blocks are loaded and before
        // Paint turns the characters into cells.
        legendFront['s'] = Index("stone");
        legendFront['o'] = Index("loam");
        // A child block is looked up by its parent's name and its own joined with an underscore:
        // "cake" inside "loam" becomes "loam_cake".
        legendFront['c'] = Index("loam_cake");
        legendFront['~'] = Index("sea");
        // The grid is 60 columns by 40 rows: rows 0 to 3 are open and rows 4 to 39 are stone. The
        // depth tests count on the 40 rows, since a limit of 25 percent then falls exactly on row
        // 10.
        std::vector<std::string> rows(40, std::string(60, 's'));
        for (int32_t y = 0; y < 4; ++y)
            rows[static_cast<size_t>(y)] = std::string(60, '.');
        Paint(rows);
        HideAll();
        CurrentWorld = &world;
        Creatures(kWormDefinitions);
        EnemyManager::Instance();
        MonstersManager::Instance();
        WormSpawner::Reset();
        // Digs are judged by their age against this clock. Dig moves it before it records, so the
        // first cell of a test's first Dig is recorded at 1001.
        WorldClock = 1000.0f;
        world.ClearDigHistory();
    }
    void TearDown() override
    {
        WormSpawner::Reset();
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        WorldClock = 0.0f;
        CreatureWorldTest::TearDown();
        // The skeletons outlive the creatures that drew on them.
        if (skeletons)
        {
            skeletons.reset();
            SpineAnimator::ReleaseInstance();
        }
    }
    // Stays null except in the animation test, which fills it. TearDown checks it for that reason,
    // and frees it after the base teardown.
    std::unique_ptr<SpineAnimator> skeletons;
    // BreakCell leaves an uncovered cell alone, so without these flags a worm would break nothing.
    // The loop starts at row 4 because the rows above are painted open.
    void HideAll()
    {
        for (int32_t y = 4; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                world.SetCellFlags(x, y, Worm::kCellHidden);
    }
    // LoadParams also zeroes the cooldown and the reserved value, and a key left out returns to
    // its default. A test that wants a running cooldown must set it after this call, not before.
    void Params(const char* inner)
    {
        TiXmlDocument document;
        document.Parse((std::string("<spawn name=\"worm\"><params>") + inner + "</params></spawn>").c_str());
        WormSpawner::LoadParams(document.RootElement());
    }
    // Records a dig at each cell, a second apart, through the world (which tells the spawner).
    void Dig(const std::vector<vec2i>& cells, uint64_t digger = 0)
    {
        for (const vec2i& cell : cells)
        {
            // The clock moves first, so the newest dig has age 0 when Dig returns and the first of
            // n cells is n - 1 seconds old. A short window can thus drop the early cells of a long
            // list.
            WorldClock += 1.0f;
            world.RecordDig(cell.x, cell.y, digger);
        }
    }
    // The list is filtered by the real class, so victims and other creatures are left out. The
    // pointers are borrowed from the manager.
    std::vector<Worm*> Worms() const
    {
        std::vector<Worm*> out;
        for (Creature* creature : MonstersManager::Instance()->GetCreatures())
            if (auto* worm = dynamic_cast<Worm*>(creature))
                out.push_back(worm);
        return out;
    }
    // Makes a worm directly, past the spawner: no patch of digs is needed and the cooldown is
    // neither checked nor changed. FlushPending lets the object manager take in the new creature
    // before the test goes on.
    Worm* MakeWorm(const vec2i& cell)
    {
        auto* worm = new Worm(String("worm"), &world);
        worm->LoadParams();
        worm->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return worm;
    }
    WormVictim* Victim(int32_t type, const vec2i& cell)
    {
        auto* victim = new WormVictim(type, &world);
        victim->LoadParams();
        victim->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return victim;
    }
    // One frame of the worm as the object manager runs it.
    static void Step(Worm& worm, float dt = 0.05f)
    {
        worm.Update(dt);
        worm.LateUpdate(dt);
    }
    // Runs the worm until it travels (its emergence takes about 8 s).
    void Emerge(Worm& worm)
    {
        // The limit of 200 steps of 0.05 s is 10 s, a little more than the emergence takes, so a
        // worm that never travels fails the check below instead of hanging the test. That check
        // leaves just this helper; the calling test runs on.
        for (int i = 0; i < 200 && worm.GetState() != Worm::kStateTravel; ++i)
            Step(worm);
        ASSERT_EQ(worm.GetState(), Worm::kStateTravel);
    }
};

// Builds a row of digs going right: Cluster((20, 20), 4, 1) gives x = 20, 21, 22 and 23 in row 20.
// A spacing of 5 puts neighbours beyond the reach of four cells, so no two of them join.
std::vector<vec2i> Cluster(const vec2i& at, int32_t count, int32_t spacing)
{
    std::vector<vec2i> cells;
    for (int32_t i = 0; i < count; ++i)
        cells.emplace_back(at.x + i * spacing, at.y);
    return cells;
}

TEST_F(WormTest, ParametersAreReadFromTheSpawnElementAndClearTheCooldown)
{
    // Both values are made non-zero first, so that the zeroes expected below can come from nothing
    // but reading the parameters.
    WormSpawner::GetState().cooldown = 50.0f;
    WormSpawner::GetState().reserved = 7;
    Params(R"(<spawn_time value="600"/><killed_spawn_time value="900"/><crash_count value="5"/>
              <estimated_time value="120"/><spawn_deep value="30.9"/>)");
    const WormSpawner::State& state = WormSpawner::GetState();
    EXPECT_FLOAT_EQ(state.spawnDelay, 600.0f);
    EXPECT_FLOAT_EQ(state.killedDelay, 900.0f);
    EXPECT_EQ(state.crashCount, 5);
    EXPECT_FLOAT_EQ(state.recentWindow, 120.0f);
    // The depth is kept as a whole number and the fraction is cut off, not rounded: 30.9 becomes
    // 30.
    EXPECT_EQ(state.depthPercent, 30);
    EXPECT_FLOAT_EQ(state.cooldown, 0.0f);
    EXPECT_EQ(state.reserved, 0);
    // An empty element does not keep the 600 read before; the delay goes back to its default of
    // 1200.
    Params("");
    EXPECT_FLOAT_EQ(WormSpawner::GetState().spawnDelay, 1200.0f);
    // The cooldown has no floor at zero: 0 less 2.5 s gives -2.5.
    WormSpawner::Update(2.5f);
    EXPECT_FLOAT_EQ(WormSpawner::GetState().cooldown, -2.5f);
}

TEST_F(WormTest, ADensePatchOfDeepDigsRaisesOneWormNearTheDigger)
{
    Params(R"(<spawn_time value="600"/><crash_count value="5"/><estimated_time value="60"/><spawn_deep value="25"/>)");
    WormVictim* digger = Victim(1, vec2i(30, 20));
    // The digger is passed by network id, so the lookup has to work first; otherwise the checks on
    // the worm's place would fail for an unrelated reason.
    ASSERT_NE(EnemyManager::Instance()->FindById(digger->GetNetworkId()), nullptr);
    Dig(Cluster(vec2i(20, 20), 4, 1), digger->GetNetworkId());
    EXPECT_TRUE(Worms().empty()) << "four digs are not enough";
    // This is the fifth dig, at x = 24, and it reaches the crash count. The worm is raised while
    // the dig is being recorded, with no spawner update in between.
    Dig({vec2i(24, 20)}, digger->GetNetworkId());
    const std::vector<Worm*> worms = Worms();
    ASSERT_EQ(worms.size(), 1u);
    const vec2i cell = worms[0]->GetCell();
    EXPECT_EQ(cell.y, 20) << "the digger's row";
    // The worm appears within eight columns of the digger at x = 30, hence 22 to 38. It is placed
    // by the digger and not by the patch, which spans x = 20 to 24.
    EXPECT_GE(cell.x, 22);
    EXPECT_LE(cell.x, 38);
    // It faces the digger: from the right of column 30 it heads left, and from column 30 or left
    // of it it heads right.
    EXPECT_EQ(worms[0]->GetDirection(), cell.x > 30 ? -1 : 1);
    EXPECT_FLOAT_EQ(WormSpawner::GetState().cooldown, 600.0f);

    // One worm at a time, even with the cooldown over.
    WormSpawner::GetState().cooldown = 0.0f;
    // Six digs side by side would satisfy the count of five, and the cooldown was just zeroed, so
    // the living worm is what holds back a second one.
    Dig(Cluster(vec2i(10, 30), 6, 1));
    EXPECT_EQ(Worms().size(), 1u);
}

TEST_F(WormTest, DigsThatDoNotQualifyRaiseNothing)
{
    struct Case
    {
        const char* what;
        std::vector<vec2i> digs;
        float cooldown;
        bool hlk;
    };
    // Each case breaks one condition and meets the others. In the first, the digs at x = 5, 10,
    // 15, 20 and 25 form five patches of one. In the second, row 9 of 40 is 22.5 percent deep,
    // short of the required 25.
    const Case cases[] = {
        {"five digs more than four cells apart", Cluster(vec2i(5, 20), 5, 5), 0.0f, false},
        {"above the depth limit (row 9 of 40 at 25%)", Cluster(vec2i(5, 9), 8, 1), 0.0f, false},
        {"during the cooldown", Cluster(vec2i(5, 20), 8, 1), 1.0f, false},
        {"in a game of the second network layer", Cluster(vec2i(5, 20), 8, 1), 0.0f, true},
    };
    for (const Case& c : cases)
    {
        Params(R"(<crash_count value="5"/><estimated_time value="60"/><spawn_deep value="25"/>)");
        // Set after Params, which has just zeroed it; in the other order the cooldown case would
        // raise a worm.
        WormSpawner::GetState().cooldown = c.cooldown;
        world.ClearDigHistory();
        NetworkHelper::SetHlkClientExists(c.hlk);
        NetworkHelper::SetGameNetworkMode(c.hlk ? 2 : 0);
        Dig(c.digs);
        EXPECT_TRUE(Worms().empty()) << c.what;
    }
    // Row 10 is deep enough.
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetGameNetworkMode(0);
    world.ClearDigHistory();
    WormSpawner::GetState().cooldown = 0.0f;
    // Row 10 of 40 is exactly 25 percent, so the limit itself counts as deep enough. The digs
    // carry digger 0, which shows that a worm can rise without a known digger.
    Dig(Cluster(vec2i(5, 10), 5, 1));
    EXPECT_EQ(Worms().size(), 1u);
}

TEST_F(WormTest, OnlyRecentDigsCountAndPatchesStopGrowingAtTwenty)
{
    Params(R"(<crash_count value="5"/><estimated_time value="10"/>)");
    Dig(Cluster(vec2i(5, 20), 3, 1));
    WorldClock += 20.0f;
    Dig(Cluster(vec2i(8, 20), 1, 1));
    // The first three digs date from 1001 to 1003 and the fourth from 1024. With a window of 10 s
    // only the last counts, and a patch of one is below the crash count, which gives 0.
    EXPECT_EQ(WormSpawner::FindPatch(world, WorldClock), 0) << "three old digs and one recent";
    Dig(Cluster(vec2i(9, 20), 4, 1));
    // The dig at x = 8 is still recent and joins the four at x = 9 to 12, which makes five. The
    // old digs at x = 5 to 7 lie within reach but are not counted.
    EXPECT_EQ(WormSpawner::FindPatch(world, WorldClock), 5);

    world.ClearDigHistory();
    Params(R"(<crash_count value="21"/><estimated_time value="100"/>)");
    Dig(Cluster(vec2i(5, 20), 30, 1));
    EXPECT_EQ(WormSpawner::FindPatch(world, WorldClock), 0) << "a patch never holds more than 20";
    // Changed in the state directly, so the same thirty digs are judged again: 21 could not be met
    // because a patch is cut at 20, while 20 is met exactly.
    WormSpawner::GetState().crashCount = 20;
    EXPECT_EQ(WormSpawner::FindPatch(world, WorldClock), 20);
}

// The patch search as the rule reads: seeds in history order, each member taking every remaining
// dig within reach in history order, up to 20.
int32_t PlainPatch(const std::vector<vec2i>& digs, int32_t crashCount)
{
    // A dig belongs to one patch at most. Members of a patch that turned out too small stay taken,
    // so a later seed cannot use them again.
    std::vector<bool> taken(digs.size(), false);
    for (size_t seed = 0; seed < digs.size(); ++seed)
    {
        if (taken[seed])
            continue;
        taken[seed] = true;
        std::vector<size_t> queue{seed};
        // The queue is both the patch and the work list: members added in the inner loop are
        // searched from in turn, so a patch can stretch far beyond four cells. Both loops test the
        // size, so it stops at exactly 20.
        for (size_t next = 0; next < queue.size() && queue.size() < 20; ++next)
            for (size_t i = 0; i < digs.size() && queue.size() < 20; ++i)
            {
                const int64_t dx = digs[i].x - digs[queue[next]].x;
                const int64_t dy = digs[i].y - digs[queue[next]].y;
                // The reach is a circle of radius 4, compared in squares: an offset of (4, 0)
                // gives 16 and joins, while (3, 3) gives 18 and does not.
                if (!taken[i] && dx * dx + dy * dy <= 16)
                {
                    taken[i] = true;
                    queue.push_back(i);
                }
            }
        // The first patch that is large enough wins, even if a later one is larger. With a crash
        // count of 5 and patches of 6 and then 12, the result is 6.
        if (static_cast<int32_t>(queue.size()) >= crashCount)
            return static_cast<int32_t>(queue.size());
    }
    return 0;
}

TEST_F(WormTest, ThePatchSearchAgreesWithThePlainRuleOnRandomDigs)
{
    // A fixed seed makes the rounds repeat exactly, so the round number printed on a failure is
    // enough to find the case again.
    Random::Seed(3);
    for (int round = 0; round < 150; ++round)
    {
        world.ClearDigHistory();
        const int32_t crashCount = Random::Range(1, 22);
        // The window of 1000 s outlasts the longest list, so age excludes nothing. The depth of 99
        // percent keeps these digs from raising worms: the deepest row, 39 of 40, is 97.5 percent.
        // FindPatch itself does not look at the depth.
        Params((std::string("<crash_count value=\"") + std::to_string(crashCount) +
                "\"/><estimated_time value=\"1000\"/><spawn_deep value=\"99\"/>")
                   .c_str());
        std::vector<vec2i> digs;
        const int32_t count = Random::Range(0, 80);
        // A small spread packs many digs into few cells, so the same cell often comes up twice.
        // Repeated digs count separately, being at distance 0 from each other.
        const int32_t spread = Random::Range(3, 30);
        for (int32_t i = 0; i < count; ++i)
            digs.emplace_back(20 + Random::Int(spread), 10 + Random::Int(spread));
        Dig(digs);
        ASSERT_EQ(WormSpawner::FindPatch(world, WorldClock), PlainPatch(digs, crashCount)) << round;
    }
}

TEST_F(WormTest, TheWorldKeepsTheHistoryForTheLongerOfThreeHundredSecondsAndTheWindow)
{
    for (const float window : {60.0f, 500.0f})
    {
        world.ClearDigHistory();
        Params((std::string("<crash_count value=\"99\"/><estimated_time value=\"") +
                std::to_string(static_cast<int>(window)) + "\"/>")
                   .c_str());
        world.RecordDig(1, 20, 0);
        // The first dig is now 400 s old. With a window of 60 the world keeps 300 s and drops it,
        // leaving one; with a window of 500 it is kept, leaving two. The crash count of 99 keeps
        // worms out of the test.
        WorldClock += 400.0f;
        world.RecordDig(2, 20, 0);
        EXPECT_EQ(world.GetDigHistory().size(), window > 400.0f ? 2u : 1u) << window;
    }
}

TEST_F(WormTest, TheWormEmergesBreakingItsFourCellsAndThenTravels)
{
    Worm* worm = MakeWorm(vec2i(20, 20));
    worm->SetDirection(1);
    Step(*worm, 0.01f);
    EXPECT_EQ(worm->GetPhase(), 1);
    EXPECT_TRUE(worm->IsShaking());
    // Its feet stand on the bottom edge of its cell; its centre (a body of two and a half cells)
    // lies in the row above.
    const vec2i own = worm->PositionCell();
    EXPECT_EQ(own, vec2i(20, 19));
    EXPECT_TRUE(world.TestCellFlags(own.x, own.y, 0x4)) << "its cell is marked";
    // 45 steps of 0.05 s make 2.25 s, enough to reach phase 3, in which the four cells are already
    // broken.
    for (int i = 0; i < 45; ++i)
        Step(*worm);
    EXPECT_EQ(worm->GetPhase(), 3);
    // The cells form a square of two by two: the worm's own, the one to its left and the two above
    // them, here x = 19 to 20 and y = 18 to 19. Breaking also uncovers them and removes the mark
    // set earlier.
    for (const vec2i& cell : {own, vec2i(own.x - 1, own.y), vec2i(own.x - 1, own.y - 1), vec2i(own.x, own.y - 1)})
    {
        EXPECT_EQ(world.GetFrontBlock(cell.x, cell.y), nullptr) << cell.x << "," << cell.y;
        EXPECT_FALSE(world.IsCellHidden(cell.x, cell.y));
        EXPECT_FALSE(world.TestCellFlags(cell.x, cell.y, 0x4));
    }
    EXPECT_NE(world.GetFrontBlock(own.x + 1, own.y), nullptr);
    Emerge(*worm);
    const vec2i start = worm->PositionCell();
    for (int i = 0; i < 60; ++i)
        Step(*worm);
    EXPECT_GT(worm->PositionCell().x, start.x) << "it crosses to the right";
    EXPECT_GT(worm->GetTravelled(), 0);
    // The cell under its centre is open although the row was solid stone, so the worm breaks its
    // way as it crosses.
    EXPECT_EQ(world.GetFrontBlock(worm->PositionCell().x, worm->PositionCell().y), nullptr);
}

// A camera that only keeps its animations.
class WormCamera : public IGameCamera
{
public:
    AnimationContainer& GetCameraAnimation() override { return animation; }
    void ScrollCameraTo(const vec2f& point, bool force) override
    {
        (void)point;
        (void)force;
    }
    AnimationContainer animation;
};

TEST_F(WormTest, InViewAShakingWormShakesTheViewOnceAtATime)
{
    WormCamera camera;
    // The test camera lives on the stack, so the camera in use before is remembered and put back
    // at the end; otherwise the global pointer would outlast it.
    IGameCamera* previous = IGameCamera::Get();
    IGameCamera::Set(&camera);
    world.SetScreenSize(4000, 4000);
    world.UpdateView();
    // The pointer is not kept: the frustum is reached, and released below, through its own
    // instance.
    new Frustum(&world);
    Worm* worm = MakeWorm(vec2i(20, 20));
    EXPECT_TRUE(worm->IsOnScreen());
    EXPECT_EQ(camera.animation.Count(), 0u) << "not shaking before it emerges";
    Step(*worm, 0.01f);
    ASSERT_TRUE(worm->IsShaking());
    // One step is enough to start the shake, without the test asking for visibility itself.
    EXPECT_EQ(camera.animation.Count(), 1u);
    // This query is not a plain read: on a shaking worm it can start the camera's shake, so it is
    // called again to show that a running one is not doubled.
    worm->IsOnScreen();
    EXPECT_EQ(camera.animation.Count(), 1u) << "the view already shakes";
    Frustum::ReleaseInstance();
    IGameCamera::Set(previous);
}

TEST_F(WormTest, ItDiesAtTheEndOfItsTripLeavingTheSpawnTimeInForce)
{
    Params(R"(<spawn_time value="600"/><killed_spawn_time value="50"/>)");
    struct Case
    {
        const char* what;
        bool open;
        int32_t travelled;
    };
    // Past its distance it only goes on through open cells; walled in, it goes once it faded out.
    const Case cases[] = {{"four cells past its distance in an open tunnel", true, 3 + Worm::kFadeCells},
                          {"walled in at its distance", false, 3}};
    for (const Case& c : cases)
    {
        // Rows 18 and 19 are the ones a worm standing in row 20 passes through. They are refilled
        // for each case because the previous worm left a tunnel; -1 stands for no front block.
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            for (int32_t y = 18; y <= 19; ++y)
                world.GetCell(x, y)->front = c.open ? -1 : Index("stone");
        WormSpawner::GetState().cooldown = 600.0f;
        Worm* worm = MakeWorm(vec2i(10, 20));
        worm->SetDirection(1);
        worm->SetDistance(3);
        Emerge(*worm);
        for (int i = 0; i < 600 && !worm->IsDead(); ++i)
            Step(*worm);
        EXPECT_TRUE(worm->IsDead()) << c.what;
        EXPECT_EQ(worm->GetTravelled(), c.travelled) << c.what;
        // The kill delay is 50, so a cooldown still at 600 shows that the end of a trip is not
        // treated as a kill.
        EXPECT_FLOAT_EQ(WormSpawner::GetState().cooldown, 600.0f) << c.what;
    }
}

TEST_F(WormTest, AKilledWormSetsTheKillDelay)
{
    Params(R"(<spawn_time value="600"/><killed_spawn_time value="50"/>)");
    WormSpawner::GetState().cooldown = 600.0f;
    Worm* worm = MakeWorm(vec2i(10, 20));
    worm->Kill();
    // The kill delay replaces the running cooldown even though it is shorter; the two are neither
    // added nor compared.
    EXPECT_FLOAT_EQ(WormSpawner::GetState().cooldown, 50.0f);
}

TEST_F(WormTest, TheSeaAheadStopsTheCountFourCellsBeforeIt)
{
    // Row 19 is the row of the worm's centre when it stands in row 20, so the sea lies straight in
    // its path, ten columns ahead.
    world.GetCell(30, 19)->front = Index("sea");
    Worm* worm = MakeWorm(vec2i(20, 20));
    worm->SetDirection(1);
    worm->SetDistance(50);
    Emerge(*worm);
    for (int i = 0; i < 400 && worm->GetTravelled() <= worm->GetDistance(); ++i)
        Step(*worm);
    // The worm has covered at most six columns, yet its count is past 50. The sea therefore ends
    // the trip by raising the count, not by the worm walking the distance.
    EXPECT_GT(worm->GetTravelled(), worm->GetDistance());
    EXPECT_LE(worm->PositionCell().x, 26) << "four cells before the sea at 30";
}

TEST_F(WormTest, BrokenCellsFollowTheDirtRules)
{
    const int32_t soil = world.FindResourceIndex(HashString("soil"));
    const int32_t ore = world.FindResourceIndex(HashString("ore"));
    struct Case
    {
        const char* what;
        const char* block;
        float chance;
        bool hidden;
        bool broken;
        std::vector<int32_t> drops;
    };
    // The drops depend on the dirt chance for dirt alone. The "loam_cake" case has a dirt base and
    // its own resource: at chance 0 the soil of the base is withheld while the ore still falls.
    // Stone is not dirt, so it drops its meat at chance 0.
    const Case cases[] = {
        {"dirt with chance 0 drops nothing", "loam", 0.0f, true, true, {}},
        {"dirt with chance 100 drops normally", "loam", 100.0f, true, true, {soil}},
        {"dirt by its base drops its own resource only", "loam_cake", 0.0f, true, true, {ore}},
        {"other blocks drop normally", "stone", 0.0f, true, true, {world.FindResourceIndex(HashString("meat"))}},
        {"an uncovered cell is left alone", "stone", 0.0f, false, false, {}},
    };
    int32_t column = 2;
    for (const Case& c : cases)
    {
        const vec2i cell(column, 30);
        // The cases use columns 2, 6, 10, 14 and 18, so the cell broken in one is never a cell of
        // another.
        column += 4;
        world.GetCell(cell.x, cell.y)->front = Index(c.block);
        if (!c.hidden)
            world.ClearCellFlags(cell.x, cell.y, Worm::kCellHidden);
        // The worm stands in row 10, twenty rows above the cell, because BreakCell works on the
        // coordinates it is given and not on the worm's own place.
        Worm* worm = MakeWorm(vec2i(cell.x, 10));
        worm->SetDirtChance(c.chance);
        // Dropped entities pile up in the world from case to case, so only those added after this
        // count are compared.
        const size_t before = world.GetDroppedEntities().size();
        worm->BreakCell(cell.x, cell.y);
        EXPECT_EQ(world.GetFrontBlock(cell.x, cell.y) == nullptr, c.broken) << c.what;
        std::vector<int32_t> drops;
        for (size_t i = before; i < world.GetDroppedEntities().size(); ++i)
            drops.push_back(world.GetDroppedEntities()[i]->GetResource());
        EXPECT_EQ(drops, c.drops) << c.what;
        EXPECT_FALSE(world.IsCellHidden(cell.x, cell.y)) << c.what;
    }
}

TEST_F(WormTest, TheStrikeHitsDwarvesInItsColumnAndTheNextInItsRowAndTheOneAbove)
{
    Worm* worm = MakeWorm(vec2i(20, 20));
    struct Case
    {
        const char* what;
        int32_t type;
        vec2i cell;
        bool hit;
    };
    // No direction is set, so the cases rely on a new worm facing right: x = 21 is ahead of it and
    // x = 19 behind. The last case shows that the type decides, since a monster in the worm's very
    // cell is spared.
    const Case cases[] = {
        {"a dwarf in the next column, a row up", 1, vec2i(21, 19), true},
        {"a dwarf behind it", 1, vec2i(19, 20), false},
        {"a dwarf below it", 1, vec2i(20, 21), false},
        {"a monster in its cell", Monster::kTypeMonster, vec2i(20, 20), false},
    };
    for (const Case& c : cases)
    {
        WormVictim* victim = Victim(c.type, c.cell);
        const float before = victim->GetHealth();
        // A hit leaves the worm in its timed idle state, so travelling is restored before each
        // strike.
        worm->SetStateRaw(Worm::kStateTravel);
        worm->Strike();
        EXPECT_EQ(victim->GetHealth() < before, c.hit) << c.what;
        EXPECT_EQ(worm->GetState(), c.hit ? Worm::kStateTimedIdle : Worm::kStateTravel) << c.what;
        // The victim is moved far away, or it could still be struck in the next case and spoil its
        // result.
        victim->SetCell(50, 5);
    }
}

TEST_F(WormTest, TheRecordKeepsItsTripAndAShortRecordFails)
{
    Worm* worm = MakeWorm(vec2i(20, 20));
    worm->SetDirection(-1);
    worm->SetDistance(14);
    worm->SetTravelled(5);
    testsupport::MemoryByteStream saved;
    worm->SaveState(saved);
    // The second worm is made in another column, so an equal last cell after loading must come
    // from the record and not from where it was placed.
    Worm* loaded = MakeWorm(vec2i(5, 20));
    {
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(loaded->LoadState(in));
        EXPECT_EQ(in.Position(), saved.Bytes().size());
    }
    EXPECT_EQ(loaded->GetDirection(), -1);
    EXPECT_EQ(loaded->GetDistance(), 14);
    EXPECT_EQ(loaded->GetTravelled(), 5);
    EXPECT_EQ(loaded->GetLastCell(), worm->GetLastCell());
    testsupport::MemoryByteStream again;
    loaded->SaveState(again);
    // Saving the loaded worm must give the same bytes, which also covers fields that have no
    // getter checked above.
    EXPECT_EQ(again.Bytes(), saved.Bytes());
    // Nothing at all and 19 bytes are both shorter than the full record, and in both cases
    // LoadState must report failure.
    for (const size_t size : {size_t{0}, size_t{19}})
    {
        std::vector<uint8_t> cut(saved.Bytes().begin(), saved.Bytes().begin() + static_cast<std::ptrdiff_t>(size));
        testsupport::MemoryByteStream in(cut);
        EXPECT_FALSE(MakeWorm(vec2i(7, 20))->LoadState(in)) << size;
    }
}

TEST_F(WormTest, TheSpawnerStateIsSkippedInTheProjectsFilesWrittenBeforeTheWorms)
{
    WormSpawner::GetState().cooldown = 77.5f;
    WormSpawner::GetState().reserved = 1;
    testsupport::MemoryByteStream saved;
    ASSERT_TRUE(WormSpawner::Save(saved));
    ASSERT_EQ(saved.Bytes().size(), 9u);
    // These versions lie just outside the gap, at both ends, or well before it. The state is in
    // such files, so all nine bytes must be read.
    for (const int32_t version : {100, SaveVersion::kWormSpawnStateMissing - 1, SaveVersion::kWormSpawnState})
    {
        WormSpawner::Reset();
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(WormSpawner::Load(in)) << version;
        EXPECT_FLOAT_EQ(WormSpawner::GetState().cooldown, 77.5f) << version;
        EXPECT_EQ(WormSpawner::GetState().reserved, 1) << version;
        EXPECT_EQ(in.Position(), saved.Bytes().size()) << version;
    }
    // The gap runs from kWormSpawnStateMissing up to but not including kWormSpawnState. Load must
    // succeed without reading a byte, because whatever follows in such a file belongs to something
    // else; the state keeps its reset values.
    for (const int32_t version : {SaveVersion::kWormSpawnStateMissing, SaveVersion::kWormSpawnState - 1})
    {
        WormSpawner::Reset();
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(WormSpawner::Load(in)) << version;
        EXPECT_FLOAT_EQ(WormSpawner::GetState().cooldown, 0.0f) << version;
        EXPECT_EQ(in.Position(), 0u) << version;
    }
    std::vector<uint8_t> cut(saved.Bytes().begin(), saved.Bytes().begin() + 4);
    testsupport::MemoryByteStream shortIn(cut);
    // No version scope is active here. A state cut to four of its nine bytes is an error, unlike
    // the gap above, where its absence is expected.
    EXPECT_FALSE(WormSpawner::Load(shortIn));
}
TEST_F(WormTest, OnlyTheCurrentAnimationPlaysLoopingAndLitByTheWorld)
{
    dir.Write("data/SpineAnimations.xml", R"(<animations><body path="spine/body" json="body.json"/></animations>)");
    dir.Write("spine/body/body.json",
              R"({"bones":[{"name":"root"}],"slots":[],"skins":[{"name":"default","attachments":[]}],"animations":[)"
              R"({"name":"burst","bones":[{"bone":"root","translate":[{"time":0,"y":0},{"time":1,"y":1}]}]},)"
              R"({"name":"crawl","bones":[{"bone":"root","translate":[{"time":0,"y":0},{"time":1,"y":1}]}]}]})");
    skeletons = std::make_unique<SpineAnimator>();
    // The worm is defined again with its animations and a distance of 30, long enough that it is
    // still crossing while the later checks run. The name "move" is tied to the crawl and "action"
    // to the burst.
    Creatures(R"(<creature name="worm"><params><ai value="worm"/><healt value="300"/><height value="100"/>
        <width value="100"/><walk_speed value="60"/><attack value="25"/><distance value="30|30"/></params>
        <animations><ani name="move" ani="body\crawl"/><ani name="action" ani="body\burst"/></animations></creature>)");
    Worm* worm = MakeWorm(vec2i(20, 20));
    worm->SetDirection(1);
    auto* burst = dynamic_cast<SpineAniWrapper*>(worm->GetAnimation(Worm::kAnimAction));
    auto* crawl = dynamic_cast<SpineAniWrapper*>(worm->GetAnimation(Worm::kAnimMoveWorm));
    ASSERT_NE(burst, nullptr);
    ASSERT_NE(crawl, nullptr);
    ASSERT_NE(burst->GetAnimation(), nullptr);
    // The burst starts it; the crossing's animation takes over.
    Step(*worm, 0.01f);
    EXPECT_TRUE(burst->IsPlaying());
    Emerge(*worm);
    Step(*worm);
    EXPECT_EQ(worm->GetAnimationIndex(), Worm::kAnimMoveWorm);
    EXPECT_FALSE(burst->IsPlaying()) << "the emergence's animation stops once it travels";
    EXPECT_TRUE(crawl->IsPlaying());
    EXPECT_TRUE(crawl->IsLooping());
    EXPECT_TRUE(crawl->GetInstance()->IsWorldLit());
    // A query of its end turns the loop off for this pass; the next frame loops it again
    // without starting it over.
    EXPECT_FALSE(crawl->IsFinished());
    // Asking whether the animation has finished clears its loop flag, so this order of calls
    // matters: the flag has to be read before the query or after the next step.
    EXPECT_FALSE(crawl->IsLooping());
    Step(*worm);
    EXPECT_TRUE(crawl->IsLooping());
    // A stopped current animation is started again.
    crawl->Stop();
    Step(*worm);
    EXPECT_TRUE(crawl->IsPlaying());
}

} // namespace
