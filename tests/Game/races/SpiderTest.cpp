// The spider and its web clusters: levels and skins, the wave level draw, drawing by level,
// targets in the web and retaliation, regeneration, flight and path expansion, spinning and
// extending at the web maximum; cluster births, periods, joining and removal, the safe references
// of a cluster, tunnel spawning and arming, the spawn state's record and old spider records.
#include "Source/Game/races/Spider.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/SpiderWebs.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/Web.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// The tests count on these numbers: health 100 and attack 10 as the base of the levels, a speed of
// 120, a restore of 10 per cent and a web of at most 10 cells. "plain" is a creature without the
// spider's AI.
const char* kSpiderDefinitions = R"(
    <creature name="spider"><params><ai value="spider"/><healt value="100"/><attack value="10"/><width value="40"/>
        <height value="40"/><walk_speed value="120"/><healt_restore value="10"/><web_max value="10"/>
        <skins value="s0,s1,s2,s3"/></params></creature>
    <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)";

// The spiders and dwarves made through Make() and Dwarf() belong to the fixture. The clusters and
// the world clock are global, so they are reset both before and after each test.
class SpiderTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="web" through="true" properties="web"/>)");
        LoadResourcesAndBlocks();
        // Block indices can be looked up only after the blocks are loaded. In the painted rows "w"
        // is an open cell with a wall behind it, and "*" is a web in front of such a wall.
        legendFront['#'] = Index("rock");
        legendFront['*'] = Index("web");
        legendBack['w'] = Index("wall");
        legendBack['*'] = Index("wall");
        // Several expected positions and distances are worked out for cells of 60 units.
        Config::Instance()->blocksize = 60;
        Creatures(kSpiderDefinitions);
        EnemyManager::Instance();
        MonstersManager::Instance();
        // The game's own generator and the C library's are both seeded, so draws from either
        // repeat from run to run.
        Random::Seed(7);
        std::srand(7);
        SpiderWebs::Reset();
        WorldClock = 0.0f;
    }
    void TearDown() override
    {
        // The creatures are destroyed first, while the managers still exist: AIManager was given
        // plain pointers to the dwarves, and the clusters refer to their spiders.
        spiders.clear();
        dwarves.clear();
        SpiderWebs::Reset();
        BlocksManager::ReleaseInstance();
        CrashVisitHistory::ReleaseInstance();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        WorldClock = 0.0f;
        CreatureWorldTest::TearDown();
    }
    // The returned pointer stays good when more spiders are made, because the vector moves its
    // owning pointers and not the spiders. It ends with the entry, or at TearDown().
    Spider* Make(const vec2i& cell)
    {
        spiders.push_back(std::make_unique<Spider>(String("spider"), &world));
        Spider* spider = spiders.back().get();
        spider->LoadParams();
        spider->SetCell(cell.x, cell.y);
        return spider;
    }
    // The dwarf is registered with AIManager so that a spider's search for a target can find it.
    Worker* Dwarf(const vec2i& cell)
    {
        dwarves.push_back(std::make_unique<Worker>());
        dwarves.back()->SetCell(cell.x, cell.y);
        dwarves.back()->SetTypeCode(1);
        AIManager::Instance()->AddWorker(dwarves.back().get());
        return dwarves.back().get();
    }
    // Web cells of the table, created in the clusters as the web block's instance does.
    void Webs(std::initializer_list<vec2i> cells)
    {
        // This reports the web straight to SpiderWebs and makes no block instance. The block type
        // is put in the table first, so the cell already holds a web when the cluster is told.
        for (const vec2i& cell : cells)
        {
            world.GetCell(cell.x, cell.y)->front = Index("web");
            SpiderWebs::OnWebCreated(cell);
        }
    }
    std::vector<std::unique_ptr<Spider>> spiders;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

// ---- Levels ----

TEST_F(SpiderTest, LevelsScaleHealthAndAttackAndChangeTheSkinEveryTwoLevels)
{
    Paint({"wwww", "####"});
    Spider* spider = Make(vec2i(1, 0));
    EXPECT_EQ(spider->GetLevel(), 1);
    EXPECT_FLOAT_EQ(spider->GetBaseHealth(), 100.0f);
    // Health and attack grow by 2 per cent of the base per level: at level 5, 100 * 1.10 = 110 and
    // 10 * 1.10 = 11. The skin is half the level rounded down. Levels asked for are held within 1
    // to 6, so 9 gives 6 and 0 gives 1.
    const struct
    {
        int32_t asked, level, skin;
        float health, attack;
    } rows[] = {
        {2, 2, 1, 104.0f, 10.4f},
        {5, 5, 2, 110.0f, 11.0f},
        {9, 6, 3, 112.0f, 11.2f},
        {0, 1, 0, 102.0f, 10.2f},
    };
    // The rows run on one spider, and the last goes back from level 6 to 1. Its health of 102
    // shows that the values come from the base each time and do not build up.
    for (const auto& row : rows)
    {
        spider->SetLevel(row.asked);
        EXPECT_EQ(spider->GetLevel(), row.level) << row.asked;
        EXPECT_EQ(spider->GetSkinLevel(), row.skin) << row.asked;
        EXPECT_FLOAT_EQ(spider->GetHealth(), row.health) << row.asked;
        EXPECT_FLOAT_EQ(spider->GetAttack(), row.attack) << row.asked;
    }
    spider->SetLevel(5);
    // LevelUp() has to give the same values as setting level 6 directly. Skin level 3 picks the
    // fourth name of the definition's list, "s3".
    spider->LevelUp();
    EXPECT_EQ(spider->GetLevel(), 6);
    EXPECT_FLOAT_EQ(spider->GetHealth(), 112.0f);
    EXPECT_EQ(spider->GetSkin(), String("s3"));
    spider->LevelUp();
    EXPECT_EQ(spider->GetLevel(), 6) << "no level beyond 6";
}

TEST_F(SpiderTest, OnlyATopLevelSpiderIsDrawnLarger)
{
    Paint({"wwww", "####"});
    Spider* spider = Make(vec2i(1, 0));
    // The larger scale is a single step at the top level and does not grow along the way.
    for (int32_t level = 1; level <= 5; ++level)
    {
        spider->SetLevel(level);
        EXPECT_FLOAT_EQ(spider->GetLevelDrawScale(), 1.0f) << level;
    }
    spider->SetLevel(6);
    EXPECT_FLOAT_EQ(spider->GetLevelDrawScale(), 1.3f);
}

TEST_F(SpiderTest, TheWaveLevelFollowsTheDifficulty)
{
    // The heaviest level is difficulty + 1; a draw past the whole sum takes the heaviest.
    const struct
    {
        // For difficulty 2 a draw of 0.99 still falls in the share of level 3, while 1.5 goes past
        // it into that of level 2. The draw of 100 is beyond every share and falls back to the
        // heaviest level, which is 1 at difficulty 0.
        int32_t difficulty;
        float r;
        int32_t level;
    } rows[] = {
        {0, 0.0f, 1}, {2, 0.0f, 3}, {5, 0.0f, 6}, {2, 0.99f, 3}, {2, 1.5f, 2}, {0, 100.0f, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Spider::ChooseWaveLevel(row.difficulty, row.r), row.level) << row.difficulty << " " << row.r;
}

// ---- Fighting and resting ----

TEST_F(SpiderTest, ItTargetsOnlyDwarvesInItsWebAndStrikesBackAtAttackers)
{
    Paint({"**www", "#####"});
    Spider* spider = Make(vec2i(0, 0));
    // The spider's list of web cells has to be gathered first, because a target is looked for in
    // those cells. Here it holds (0, 0) and (1, 0).
    spider->CollectWeb();
    ASSERT_EQ(spider->GetWebCells().size(), 2u);
    Worker* beside = Dwarf(vec2i(2, 0));
    EXPECT_EQ(spider->FindTarget(), nullptr) << "next to it but outside the web";
    Worker* caught = Dwarf(vec2i(1, 0));
    EXPECT_EQ(spider->FindTarget(), caught);
    // Retaliation does not ask where the attacker stands: this dwarf is outside the web and was
    // refused as a target just above.
    spider->ApplyDamage(beside, 1.0f, 0);
    EXPECT_EQ(spider->GetAttackTarget(), beside);
    EXPECT_EQ(spider->GetActivity(), Spider::kActivityFight);
    // A second attacker while it fights changes nothing.
    spider->ApplyDamage(caught, 1.0f, 0);
    EXPECT_EQ(spider->GetAttackTarget(), beside);
}

TEST_F(SpiderTest, AtRestItRegainsTenPercentOfItsHealthASecondUpToTheMaximum)
{
    Paint({"wwww", "####"});
    Spider* spider = Make(vec2i(1, 0));
    // The restore value of 10 is a percentage of the maximum, which gives 10 points a second here.
    // Ten steps of 0.1 s therefore bring 50 to about 60.
    spider->SetMaxHealth(100.0f);
    spider->SetHealth(50.0f);
    EXPECT_FLOAT_EQ(spider->GetHealthRestorePerSecond(), 10.0f);
    for (int i = 0; i < 10; ++i)
        spider->Update(0.1f);
    EXPECT_NEAR(spider->GetHealth(), 60.0f, 0.5f);
    // Another 10 s would add 100 points, far more than is missing, so the exact 100 shows the cap.
    for (int i = 0; i < 100; ++i)
        spider->Update(0.1f);
    EXPECT_FLOAT_EQ(spider->GetHealth(), 100.0f);
}

// ---- Moving ----

TEST_F(SpiderTest, ItFliesStraightAtTheNextPathCellAndEndsNearTheLast)
{
    Paint({"wwww", "wwww", "####"});
    Spider* spider = Make(vec2i(0, 0));
    // The diagonal path is put in by hand. A search would not give one, since the spider's own
    // paths take orthogonal steps only.
    spider->SetPath({vec2i(0, 0), vec2i(1, 1)}, vec2i(1, 1), AI::kArriveOnGoal, true);
    spider->SetPathIndex(1);
    spider->SetStateRaw(Spider::kStateWalk);
    spider->UpdateMovement();
    const vec2f v = spider->GetVelocity();
    // The direction from one cell to the other is (1, 1), so the speed of 120 is shared evenly
    // between the axes, about 84.85 on each. The total speed is not raised on a diagonal.
    EXPECT_NEAR(v.x, 120.0f / std::sqrt(2.0f), 0.01f);
    EXPECT_NEAR(v.y, 120.0f / std::sqrt(2.0f), 0.01f);
    // With cells of 60 units the centre of (1, 1) is (90, 90), so this point is about 7.1 units
    // away and well inside the distance at which the walk ends.
    spider->SetExactPosition(vec2f(85.0f, 85.0f));
    spider->UpdateMovement();
    EXPECT_NE(spider->GetState(), Spider::kStateWalk) << "within 20 units of the last point";
}

TEST_F(SpiderTest, ItsPathsTakeOnlyOrthogonalStepsThroughCellsItCanClingTo)
{
    Paint({"wwww", "w#ww", "wwww", "####"});
    Spider* spider = Make(vec2i(0, 0));
    EXPECT_TRUE(spider->CanEnterCell(2, 0, true, true));
    EXPECT_FALSE(spider->CanEnterCell(1, 1, true, true)) << "rock";
    // The search runs to its end within this call, so the path can be read in the next lines
    // without updating anything.
    ASSERT_TRUE(spider->RunPathSearchNow(vec2i(2, 2), AI::kArriveOnGoal));
    std::vector<vec2i> points;
    for (const Ref<PathPoint>& point : spider->GetPath()->GetPoints())
        points.push_back(point->Cell());
    ASSERT_GE(points.size(), 2u);
    for (size_t i = 1; i < points.size(); ++i)
    {
        const vec2i step = points[i] - points[i - 1];
        // A sum of 1 rules out diagonal steps as well as a cell that is repeated.
        EXPECT_EQ(std::abs(step.x) + std::abs(step.y), 1) << "step " << i;
        EXPECT_FALSE(points[i] == vec2i(1, 1));
    }
}

// ---- Webs ----

TEST_F(SpiderTest, ItSpinsOnlyWhereAWallOrTheSkyIsBehindItAndWithAWebBlockType)
{
    Paint({"ww..", "####"});
    CurrentWorld = &world;
    // Unlike Webs(), this test places its web through the real block instance, and it is that
    // instance which starts the cluster.
    BlocksManager::Instance();
    Spider* spider = Make(vec2i(0, 0));
    spider->SpinWebAt(vec2i(0, 0));
    EXPECT_EQ(world.GetCell(0, 0)->front, Index("web"));
    ASSERT_EQ(SpiderWebs::GetClusters().size(), 1u) << "the web's instance started a cluster";
    EXPECT_NE(dynamic_cast<Web*>(BlocksManager::Instance()->GetInstanceAt(CellPos{0, 0}).Get()), nullptr);
    EXPECT_EQ(spider->GetClusterId(), SpiderWebs::GetClusters()[0].id) << "it joined the web's cluster";
    // Open sky behind it (no background wall) still counts; a cell with neither does not.
    world.GetBackgroundCell(2, 0)->open = 0;
    Spider* walled = Make(vec2i(2, 0));
    walled->SpinWebAt(vec2i(2, 0));
    EXPECT_EQ(world.GetCell(2, 0)->front, -1);

    // The blocks are loaded again without the web type. The spider is made afterwards, so it finds
    // no web block, and both spinning and extending leave the cell as it was.
    Blocks(worldtest::kGridBlocks);
    LoadResourcesAndBlocks();
    Spider* noWeb = Make(vec2i(1, 0));
    EXPECT_EQ(noWeb->GetWebBlockIndex(), -1);
    noWeb->SpinWebAt(vec2i(1, 0));
    noWeb->ExtendWeb();
    EXPECT_EQ(world.GetCell(1, 0)->front, -1);
}

TEST_F(SpiderTest, AfterStandingStillASecondItSpinsAWebOrJoinsTheClusterItStandsIn)
{
    Paint({"wwwwwwwwww", "wwwwwwwwww", "##########"});
    CurrentWorld = &world;
    BlocksManager::Instance();
    Spider* spinner = Make(vec2i(1, 1));
    // Up to 15 steps of 0.1 s allow 1.5 s for a wait of one second. The loop stops as soon as the
    // web is there, so the spider gets no further time in which to do something else.
    for (int i = 0; i < 15 && world.GetCell(1, 1)->front != Index("web"); ++i)
        spinner->Update(0.1f);
    EXPECT_EQ(world.GetCell(1, 1)->front, Index("web"));
    ASSERT_EQ(SpiderWebs::GetClusters().size(), 1u);
    EXPECT_EQ(spinner->GetClusterId(), SpiderWebs::GetClusters()[0].id);
    // Another spider inside the cluster's bounds joins it instead of spinning.
    Spider* joiner = Make(vec2i(3, 1));
    // A cluster id of 0 means that the spider belongs to none, so the loop ends on the step in
    // which it joins.
    for (int i = 0; i < 15 && joiner->GetClusterId() == 0; ++i)
        joiner->Update(0.1f);
    EXPECT_EQ(joiner->GetClusterId(), SpiderWebs::GetClusters()[0].id);
    // The empty front shows that the spider joined instead of spinning. The count of 2 is the
    // spinner and this one.
    EXPECT_EQ(world.GetCell(3, 1)->front, -1);
    EXPECT_EQ(SpiderWebs::GetClusters()[0].spiderCount, 2);
}

TEST_F(SpiderTest, ExtendingStopsAtTheWebMaximumAndOtherwiseHeadsForAFreeNeighbour)
{
    Paint({"**********w", "***********", "###########"});
    // The loop below turns the whole of row 1 into rock. That cuts its webs off and leaves the ten
    // cells (0, 0) to (9, 0), exactly the maximum of the definition.
    Spider* full = Make(vec2i(0, 0));
    // Ten connected web cells: the maximum.
    for (int32_t x = 0; x < 11; ++x)
        world.GetCell(x, 1)->front = Index("rock");
    full->ExtendWeb();
    EXPECT_EQ(full->GetWebCells().size(), 10u);
    EXPECT_NE(full->GetActivity(), Spider::kActivitySpin);
    // Nine cells: it goes to spin at the free cell beside the web.
    world.GetCell(9, 0)->front = -1;
    world.GetCell(9, 0)->back = Index("wall");
    world.GetCell(10, 0)->front = -1;
    // A new spider is used, so nothing gathered or decided for the full web plays a part.
    Spider* growing = Make(vec2i(0, 0));
    growing->ExtendWeb();
    EXPECT_EQ(growing->GetWebCells().size(), 9u);
    EXPECT_EQ(growing->GetActivity(), Spider::kActivitySpin);
    // ExtendWeb() itself spins nothing. It sets the activity and sends the spider off, and the web
    // is made after the spider has arrived.
    EXPECT_EQ(growing->GetState(), Spider::kStateWalk);
    EXPECT_EQ(growing->GetPathGoal(), vec2i(9, 0));
}

TEST_F(SpiderTest, AClusterAsksASpiderToExtendItsWebAndTheSpiderFliesThereAndSpins)
{
    Paint({"wwwwww", "wwwwww", "wwwwww", "######"});
    CurrentWorld = &world;
    BlocksManager::Instance();
    Spider* spider = Make(vec2i(0, 2));
    spider->SpinWebAt(vec2i(0, 2));
    ASSERT_EQ(SpiderWebs::GetClusters().size(), 1u);
    SpiderWebs::Cluster& cluster = SpiderWebs::GetClusters()[0];
    // Makes the extension due at the next upkeep instead of after the cluster's long period.
    cluster.webTimer = 0.0f;
    SpiderWebs::UpdateSpawning(0.1f);
    EXPECT_EQ(spider->GetActivity(), Spider::kActivitySpin);
    // At most 5 s of flight and spinning. The loop watches the cluster and stops with the second
    // web cell.
    for (int i = 0; i < 100 && cluster.webCells.size() < 2; ++i)
        spider->Update(0.05f);
    ASSERT_EQ(SpiderWebs::GetClusters()[0].webCells.size(), 2u) << "a second web cell beside the first";
    const vec2i spun = SpiderWebs::GetClusters()[0].webCells[1];
    EXPECT_EQ(world.GetCell(spun.x, spun.y)->front, Index("web"));
    // The new cell may be any orthogonal neighbour of (0, 2), so the distance is compared and not
    // a fixed cell.
    EXPECT_EQ(std::abs(spun.x - 0) + std::abs(spun.y - 2), 1);
    EXPECT_EQ(spider->GetActivity(), 0);
}

// ---- Clusters ----

TEST_F(SpiderTest, AClusterGivesBirthWhenItsWebReachesTheSizeOfItsSpiderCount)
{
    // The web size needed for a birth grows with the number of spiders: 5 cells for one, 11 for
    // two and 21 for three.
    const struct
    {
        int32_t spiders;
        size_t birthAt;
    } rows[] = {{1, 5}, {2, 11}, {3, 21}};
    for (const auto& row : rows)
    {
        SpiderWebs::Reset();
        Paint({std::string(40, 'w'), std::string(40, '#')});
        CurrentWorld = &world;
        // Forget() takes the creature out of the list that is being walked, so the loop runs over
        // a copy of it.
        for (Creature* creature : std::vector<Creature*>(MonstersManager::Instance()->GetCreatures()))
            MonstersManager::Instance()->Forget(creature);
        Webs({vec2i(0, 0)});
        ASSERT_EQ(SpiderWebs::GetClusters().size(), 1u);
        SpiderWebs::Cluster& cluster = SpiderWebs::GetClusters()[0];
        std::vector<Spider*> members;
        for (int32_t i = 0; i < row.spiders; ++i)
        {
            // The members are joined by hand while the web has one cell, so the number of spiders
            // is settled before the web grows to the size under test.
            members.push_back(Make(vec2i(0, 0)));
            SpiderWebs::Join(*members.back(), cluster);
        }
        const size_t before = MonstersManager::Instance()->GetCreatures().size();
        // Together with the cell already there this makes exactly the needed size: for 5, the
        // cells 1 to 4 are added to cell 0.
        for (int32_t x = 1; static_cast<size_t>(x) < row.birthAt; ++x)
            Webs({vec2i(x, 0)});
        EXPECT_EQ(cluster.webCells.size(), row.birthAt);
        EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size(), before + 1) << row.spiders;
        // The members start at level 1, so level 2 also shows that the birth happened once and not
        // several times on the way.
        for (const Spider* member : members)
            EXPECT_EQ(member->GetLevel(), 2) << "every spider of the cluster levels up";
        // More web without a new member: no further birth.
        Webs({vec2i(static_cast<int32_t>(row.birthAt), 0)});
        EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size(), before + 1);
        // Works off the objects still waiting to be added before the next row paints a new world
        // and resets the clusters.
        m_objects->FlushPending();
    }
}

TEST_F(SpiderTest, AClusterWithoutSpidersNeverBreedsNorExtendsAndItsPeriodShrinksWithSpiders)
{
    Paint({std::string(20, 'w'), std::string(20, '#')});
    CurrentWorld = &world;
    // Six cells are more than the five at which a cluster with one spider gives birth, so the
    // empty list shows that the missing spider is what holds it back.
    for (int32_t x = 0; x < 6; ++x)
        Webs({vec2i(x, 0)});
    ASSERT_EQ(SpiderWebs::GetClusters().size(), 1u);
    EXPECT_TRUE(MonstersManager::Instance()->GetCreatures().empty());
    SpiderWebs::Cluster& cluster = SpiderWebs::GetClusters()[0];
    EXPECT_FLOAT_EQ(cluster.webTimer, 150.0f);
    cluster.webTimer = 0.0f;
    SpiderWebs::UpdateSpawning(0.1f);
    EXPECT_FLOAT_EQ(cluster.webPeriod, 150.0f);
    Spider* a = Make(vec2i(0, 0));
    Spider* b = Make(vec2i(1, 0));
    SpiderWebs::Join(*a, cluster);
    SpiderWebs::Join(*b, cluster);
    cluster.webTimer = 0.0f;
    SpiderWebs::UpdateSpawning(0.1f);
    // Each spider multiplies the period by 0.9: 150 * 0.9 * 0.9 = 121.5. The timer starts again
    // from the new period, without the 0.1 s of this upkeep taken off.
    EXPECT_NEAR(cluster.webPeriod, 121.5f, 0.01f);
    EXPECT_NEAR(cluster.webTimer, 121.5f, 0.01f);
    // 121.5 - 1.5 = 120, so between extensions the timer simply runs down.
    SpiderWebs::UpdateSpawning(1.5f);
    EXPECT_NEAR(cluster.webTimer, 120.0f, 0.01f);
}

TEST_F(SpiderTest, WebsJoinTheClusterWithinTwoCellsAndRemovalsShrinkAndEndIt)
{
    Paint({std::string(20, 'w'), std::string(20, 'w'), std::string(20, '#')});
    CurrentWorld = &world;
    // The second web is two columns and one row from the first, just near enough to join it. The
    // one at (10, 0) is six columns beyond that and starts its own cluster.
    Webs({vec2i(2, 0), vec2i(4, 1)});
    EXPECT_EQ(SpiderWebs::GetClusters().size(), 1u) << "within 2 cells";
    Webs({vec2i(10, 0)});
    ASSERT_EQ(SpiderWebs::GetClusters().size(), 2u) << "farther away a new cluster starts";
    EXPECT_NE(SpiderWebs::GetClusters()[0].id, SpiderWebs::GetClusters()[1].id);
    SpiderWebs::OnWebRemoved(vec2i(4, 1));
    // This refers into the cluster list and must not be used after the upkeep below, which takes
    // an entry out.
    const SpiderWebs::Cluster& first = SpiderWebs::GetClusters()[0];
    EXPECT_EQ(first.webCells, std::vector<vec2i>{vec2i(2, 0)});
    // One cell around (2, 0) reaches columns 1 to 3 and row 1, so (3, 1) is inside and (4, 1),
    // where the removed web was, is not.
    EXPECT_TRUE(first.bounds.Contains(vec2i(3, 1)));
    EXPECT_FALSE(first.bounds.Contains(vec2i(4, 1))) << "rebuilt one cell around what remains";
    // Removing the last web empties the cluster but leaves it in the list; UpdateSpawning() is
    // what takes it out.
    SpiderWebs::OnWebRemoved(vec2i(2, 0));
    SpiderWebs::UpdateSpawning(0.1f);
    ASSERT_EQ(SpiderWebs::GetClusters().size(), 1u) << "the empty cluster goes at the next upkeep";
    EXPECT_EQ(SpiderWebs::GetClusters()[0].webCells, std::vector<vec2i>{vec2i(10, 0)});
}

TEST_F(SpiderTest, ASpiderGoneWithoutDyingLeavesNoDanglingEntryInItsCluster)
{
    Paint({std::string(20, 'w'), std::string(20, '#')});
    CurrentWorld = &world;
    Webs({vec2i(0, 0)});
    SpiderWebs::Cluster& cluster = SpiderWebs::GetClusters()[0];
    Spider* kept = Make(vec2i(0, 0));
    Spider* gone = Make(vec2i(0, 0));
    SpiderWebs::Join(*kept, cluster);
    SpiderWebs::Join(*gone, cluster);
    EXPECT_EQ(cluster.spiderCount, 2);
    // Destroys the spider made last, "gone", without Die(), so it never leaves the cluster by
    // itself. The cluster finds out through its reference.
    spiders.pop_back();
    // The upkeep's extension and the births' level-ups only reach the spider that is left.
    cluster.webTimer = 0.0f;
    SpiderWebs::UpdateSpawning(0.1f);
    // The upkeep drops the entry whose spider no longer exists and corrects the count with it.
    EXPECT_EQ(cluster.spiderCount, 1);
    ASSERT_EQ(cluster.spiders.size(), 1u);
    EXPECT_EQ(cluster.spiders[0]->Get(), kept);
    // A dying spider leaves on its own.
    kept->Die();
    // Death is reported at once: the count and the id are cleared with no upkeep in between.
    EXPECT_EQ(cluster.spiderCount, 0);
    EXPECT_EQ(kept->GetClusterId(), 0u);
}

TEST_F(SpiderTest, AttackingAWebSetsItsSpiderOnTheAttackerAndAStrayWebDoesNothing)
{
    Paint({"**ww*", "#####"});
    CurrentWorld = &world;
    // This spider comes from MonstersManager and not from Make(), so the game's own list knows it.
    // The flush finishes adding it before the test goes on.
    auto* spider = dynamic_cast<Spider*>(
        MonstersManager::Instance()->CreateCreature(String("spider"), vec2i(0, 0), false, nullptr));
    m_objects->FlushPending();
    ASSERT_NE(spider, nullptr);
    spider->CollectWeb();
    auto* attacker = new Monster(String("plain"), &world);
    attacker->LoadParams();
    m_objects->FlushPending();
    // The stray web is tried first, while the spider has no target yet. Cell (4, 0) is parted from
    // the spider's web by two bare cells, so it belongs to no spider.
    SpiderWebs::OnWebAttacked(vec2i(4, 0), attacker);
    EXPECT_EQ(spider->GetAttackTarget(), nullptr);
    SpiderWebs::OnWebAttacked(vec2i(1, 0), attacker);
    EXPECT_EQ(spider->GetAttackTarget(), attacker);
    // The attacker is passed on as a hit without damage, which is enough to start the retaliation
    // and leaves the health at 100.
    EXPECT_FLOAT_EQ(spider->GetHealth(), 100.0f) << "a hit of 0";
}

// ---- Tunnels ----

TEST_F(SpiderTest, SpidersAppearInAbandonedDeepTunnelsOnlyAfterArming)
{
    // Solid rock with a single tunnel of 16 cells in row 15, so a spider that appears can only be
    // in that row.
    std::vector<std::string> rows(20, std::string(20, '#'));
    for (int32_t x = 2; x < 18; ++x)
        rows[15][static_cast<size_t>(x)] = '.';
    Paint(rows);
    world.SetHorizonRow(5);
    CurrentWorld = &world;
    CrashVisitHistory* history = CrashVisitHistory::Instance();
    SpiderWebs::SetSpawnTimer(10.0f);
    // Dug at row 8: above the arming depth of 5 + 20 * 50 / 100 = 15.
    TiXmlDocument spawn;
    spawn.Parse(R"(<spawn name="spider"><params><spawn_deep value="50"/>
        <unattended_time value="100"/></params></spawn>)");
    SpiderWebs::LoadSpawnParams(spawn.RootElement());
    // A visit above the arming depth is recorded but does not arm the spawning.
    history->RecordCrash(world, CellPos{3, 8});
    SpiderWebs::UpdateSpawning(0.1f);
    EXPECT_FALSE(SpiderWebs::IsArmed());
    for (int32_t x = 2; x < 18; ++x)
        history->RecordCrash(world, CellPos{x, 15});
    // Row 15 is exactly the arming depth, so reaching it is enough; the tunnel need not be deeper.
    SpiderWebs::UpdateSpawning(0.1f);
    ASSERT_TRUE(SpiderWebs::IsArmed());
    // The timer still has its full 10 s: neither the upkeep before arming nor the one that arms
    // takes anything off it.
    EXPECT_FLOAT_EQ(SpiderWebs::GetSpawnTimer(), 10.0f);
    // Visited just now: nothing is abandoned yet.
    SpiderWebs::UpdateSpawning(10.0f);
    EXPECT_TRUE(MonstersManager::Instance()->GetCreatures().empty());
    // The tunnel was visited at time 0, so at 200 it has been left alone for longer than the 100
    // it needs. The timer ran out in the upkeep before and found no place, so a short upkeep is
    // enough now.
    WorldClock = 200.0f;
    SpiderWebs::UpdateSpawning(0.1f);
    m_objects->FlushPending();
    ASSERT_EQ(MonstersManager::Instance()->GetCreatures().size(), 1u);
    EXPECT_EQ(MonstersManager::Instance()->GetCreatures()[0]->GetCell().y, 15);
    EXPECT_FLOAT_EQ(SpiderWebs::GetSpawnTimer(), 100.0f) << "one per unattended time";
}

TEST_F(SpiderTest, TheSpawnStateAndOldSpiderRecordsLoad)
{
    SpiderWebs::SetArmed(true);
    SpiderWebs::SetSpawnTimer(3.5f);
    MemoryByteStream out;
    ASSERT_TRUE(SpiderWebs::SaveSpawnState(out));
    ASSERT_EQ(out.Bytes().size(), 9u);
    // The same bytes are read as an older version, as the version whose files lack this state, and
    // as the current one. In the middle case the load succeeds, consumes nothing and leaves the
    // spawning disarmed.
    for (const int version : {300, SaveVersion::kCaveCrawlerSpawnStatesMissing, SaveVersion::kCurrent})
    {
        SpiderWebs::SetArmed(false);
        MemoryByteStream stream(out.Bytes());
        FileUtils::LoadVersionScope scope(version);
        ASSERT_TRUE(SpiderWebs::LoadSpawnState(stream));
        const bool reads = version != SaveVersion::kCaveCrawlerSpawnStatesMissing;
        EXPECT_EQ(SpiderWebs::IsArmed(), reads) << version;
        EXPECT_EQ(stream.Position(), reads ? 9u : 0u);
    }

    // A spider record round trips; records of files up to 275 and 277 lack the level and the skin.
    Paint({"wwww", "####"});
    Spider* spider = Make(vec2i(1, 0));
    spider->SetLevel(5);
    MemoryByteStream record;
    spider->SaveState(record);
    const std::vector<uint8_t>& saved = record.Bytes();
    // The record begins with the level in four bytes and the skin level in the next four. The
    // older layouts below are cut together from these pieces.
    const std::vector<uint8_t> level(saved.begin(), saved.begin() + 4);
    const struct
    {
        int version;
        bool withLevel;
        int32_t level, skin;
    } layouts[] = {
        {SaveVersion::kSpiderSkinLevelAbove, true, 5, 0},
        {SaveVersion::kSpiderLevelAbove, false, 1, 0},
    };
    {
        Spider* copy = Make(vec2i(2, 0));
        MemoryByteStream stream(saved);
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        ASSERT_TRUE(copy->LoadState(stream));
        EXPECT_EQ(copy->GetLevel(), 5);
        // 5 / 2 rounds down to 2, the same skin level that SetLevel(5) gave the saved spider.
        EXPECT_EQ(copy->GetSkinLevel(), 2);
        MemoryByteStream again;
        copy->SaveState(again);
        EXPECT_EQ(again.Bytes().size(), saved.size());
    }
    for (const auto& layout : layouts)
    {
        std::vector<uint8_t> bytes = layout.withLevel ? level : std::vector<uint8_t>{};
        // Bytes 8 to 11 are what follows the two levels, and they are common to all the layouts.
        // Adding them directly after the shortened front gives the older record.
        const std::vector<uint8_t> marker(saved.begin() + 8, saved.begin() + 12);
        bytes.insert(bytes.end(), marker.begin(), marker.end());
        Spider* copy = Make(vec2i(2, 0));
        MemoryByteStream stream(bytes);
        ASSERT_TRUE(copy->LoadOwnFields(stream, layout.version)) << layout.version;
        EXPECT_EQ(copy->GetLevel(), layout.level) << layout.version;
        // The skin level is not worked out from the level on loading: a record with level 5 but no
        // skin level gives 0, where SetLevel(5) gives 2.
        EXPECT_EQ(copy->GetSkinLevel(), layout.skin) << layout.version;
        // The whole record has to be consumed. A field wrongly read or left out would shift
        // everything stored after it.
        EXPECT_EQ(stream.Position(), bytes.size());
    }
}
