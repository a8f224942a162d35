// The transforming magic: conversions by budget and distance, the creatures made after the delay,
// a target that died meanwhile, the task after a load and the achievement's counter.
#include "Source/Game/races/MagicTransform.h"
#include "Source/Game/ai/AddSlugTask.h"
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Slug.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
class MagicTransformTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The base fixture's legend has no letter for this background wall, so it is added before
        // Paint uses it.
        legendBack['w'] = Index("wall");
        // The block size must match the 60 that Centre uses, or the casts would land in other
        // cells than the monsters stand in.
        Config::Instance()->blocksize = 60;
        // The healths are chosen against the wand's budget: at strength 1 it pays for one weak
        // monster, while a strong one needs strength 4.
        Creatures(R"(<creature name="slug"><params><ai value="slug"/><healt value="5"/><width value="40"/>
                <height value="20"/></params></creature>
            <creature name="weak"><params><healt value="10"/><width value="30"/><height value="30"/></params></creature>
            <creature name="strong"><params><healt value="40"/><width value="30"/><height value="30"/></params></creature>)");
        // The wand has a radius, a budget of 10, the kind it affects and the creature it makes.
        // The bare item has only the property, for the case where there is nothing to go by.
        dir.Write("data/items.xml", R"(<items>
            <item name="wand" properties="magic_transform,radius=3,healt=10,creature=monster">
                <params><param name="dest_creature" value="slug"/></params></item>
            <item name="bare" properties="magic_transform"/></items>)");
        world.LoadItems(String("data/items.xml"));
        Paint({std::string(12, 'w'), std::string(12, 'w'), std::string(12, '#')});
        CurrentWorld = &world;
        EnemyManager::Instance();
        MonstersManager::Instance();
        TaskManager::Instance();
        // The counters are static, so they are cleared before and after each test; otherwise the
        // exact counts below would depend on the order of the tests.
        StoreAchievements::ResetCounters();
        Random::Seed(9);
    }
    void TearDown() override
    {
        TaskManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        StoreAchievements::ResetCounters();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    Creature* Monster(const char* kind, const vec2i& cell)
    {
        // The leading colons are needed, because inside the fixture the name Monster means this
        // helper and hides the class.
        auto* made = new ::Monster(String(kind), &world);
        made->LoadParams();
        made->SetMaxHealth(made->GetHealth());
        made->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return made;
    }
    const Item* Wand(const char* name = "wand") const { return world.FindItem(HashString(name)); }
    // The middle of a cell in world units: cell (2, 1) gives (150, 90).
    vec2f Centre(const vec2i& cell) const { return vec2f(cell.x * 60.0f + 30.0f, cell.y * 60.0f + 30.0f); }
    size_t Tasks() const { return TaskManager::Instance()->GetTasks().size(); }
    // Advances the tasks alone in steps of 0.1, so the monsters themselves do not move or act
    // while the delay runs. For 2.1 seconds that is at least 21 steps.
    void RunTasks(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.1f)
            TaskManager::Instance()->Update(0.1f);
    }
    size_t Slugs() const
    {
        size_t n = 0;
        for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
            n += creature->IsType(Slug::kTypeSlug) ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(MagicTransformTest, CandidatesAreTakenByDistanceWhileTheBudgetLasts)
{
    ASSERT_NE(Wand(), nullptr);
    // Budget 10 * 2 = 20: the near strong one (40) is skipped, the two weak ones (10 each) fit.
    Creature* strong = Monster("strong", vec2i(2, 1));
    // From the cast at (2, 1), the weak ones are 1 and 2 cells away and use up the budget of 20.
    // The one at (4, 0) is about 2.24 cells away and finds nothing left, and the one at (9, 1) is
    // far outside the radius.
    Creature* weakNear = Monster("weak", vec2i(3, 1));
    Creature* weakFar = Monster("weak", vec2i(4, 1));
    Creature* third = Monster("weak", vec2i(4, 0));
    Creature* outside = Monster("weak", vec2i(9, 1));
    EXPECT_TRUE(CastMagicTransform(Centre(vec2i(2, 1)), Wand(), 2.0f));
    // There is one task for each converted monster, and the strong one that was too dear does not
    // end the selection for those behind it.
    EXPECT_EQ(Tasks(), 2u);
    for (Creature* converted : {weakNear, weakFar})
        EXPECT_EQ(converted->GetState(), 0);
    (void)strong;
    (void)third;
    (void)outside;
    // The conversions are counted at the cast, before the delay has run and before any slug
    // exists.
    EXPECT_EQ(StoreAchievements::GetProgress(MagicTransform::kConversionRow), 2);

    // After the delay the converted creatures are gone and slugs stand in their places.
    RunTasks(2.1f);
    // Objects made or removed by the tasks are settled by the flush, so it comes before the
    // checks.
    m_objects->FlushPending();
    EXPECT_TRUE(weakNear->IsGone());
    EXPECT_TRUE(weakFar->IsGone());
    EXPECT_FALSE(strong->IsGone());
    EXPECT_EQ(Slugs(), 2u);
}

TEST_F(MagicTransformTest, ASmallBudgetOrAWeaponWithoutAListConvertsNothing)
{
    Monster("weak", vec2i(3, 1));
    EXPECT_FALSE(CastMagicTransform(Centre(vec2i(3, 1)), nullptr, 1.0f));
    // The result tells that the item could be cast, not that something was converted: it is true
    // here with no task made, and false only without an item.
    EXPECT_TRUE(CastMagicTransform(Centre(vec2i(3, 1)), Wand(), 0.5f)) << "budget 5 below a health of 10";
    EXPECT_TRUE(CastMagicTransform(Centre(vec2i(3, 1)), Wand("bare"), 10.0f));
    EXPECT_EQ(Tasks(), 0u);
    EXPECT_EQ(StoreAchievements::GetProgress(MagicTransform::kConversionRow), 0);
}

TEST_F(MagicTransformTest, AMonsterThatDiedMeanwhileIsNotKilledAgainButStillGivesWay)
{
    Creature* weak = Monster("weak", vec2i(3, 1));
    // The budget is 10 * 1 = 10 and the health is 10, so a monster that costs exactly the whole
    // budget is still taken.
    CastMagicTransform(Centre(vec2i(3, 1)), Wand(), 1.0f);
    ASSERT_EQ(Tasks(), 1u);
    weak->Die();
    // The flag is read after the death and compared after the task has run, so a second kill by
    // the task would show if it changed the flag.
    const bool counted = weak->IsDeathCounted();
    RunTasks(2.1f);
    m_objects->FlushPending();
    EXPECT_EQ(weak->IsDeathCounted(), counted);
    EXPECT_EQ(Slugs(), 1u);
}

TEST_F(MagicTransformTest, ALoadedTaskOnlyEndsAndTheFiftiethConversionUnlocksTheAchievement)
{
    AddSlugTask saved(nullptr, 2.0f, String("slug"));
    MemoryByteStream stream;
    ASSERT_TRUE(saved.Save(stream));
    // The record is a single zero byte: neither the delay of 2 seconds nor the creature's name is
    // kept, so a loaded task has nothing to make.
    EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>{0});
    AddSlugTask loaded;
    stream.Rewind();
    ASSERT_TRUE(loaded.Load(stream));
    // A hundredth of a second ends the loaded task, although the saved one had 2 seconds to wait.
    loaded.Update(0.01f);
    EXPECT_TRUE(loaded.IsFinished());
    EXPECT_EQ(Slugs(), 0u) << "a loaded task makes nothing";

    // The counter runs across casts (and saves, through the world's progress record).
    Store::Init();
    // The store is started before the achievements that report to it, and shut down after them at
    // the end.
    StoreAchievements::Init(nullptr);
    Store::RunCallbacks();
    // Starting from 48, two casts with one conversion each reach 49 and 50, so both sides of the
    // limit are checked.
    StoreAchievements::AddProgress(MagicTransform::kConversionRow, 48);
    Monster("weak", vec2i(3, 1));
    CastMagicTransform(Centre(vec2i(3, 1)), Wand(), 1.0f);
    EXPECT_EQ(StoreAchievements::GetProgress(MagicTransform::kConversionRow), 49);
    EXPECT_FALSE(StoreAchievements::IsAchieved(MagicTransform::kAchievement));
    // No tasks run between the casts, so the first monster still stands at (3, 1). The second
    // stands right at its own cast point and uses up the budget of 10 alone.
    Monster("weak", vec2i(6, 1));
    CastMagicTransform(Centre(vec2i(6, 1)), Wand(), 1.0f);
    EXPECT_EQ(StoreAchievements::GetProgress(MagicTransform::kConversionRow), 50);
    EXPECT_TRUE(StoreAchievements::IsAchieved(MagicTransform::kAchievement)) << "the 50th conversion";
    EXPECT_EQ(StoreAchievements::FindRow(MagicTransform::kAchievement), MagicTransform::kConversionRow);
    // The unlocked achievement is taken back while the store still runs, so that it does not stay
    // set for later tests.
    Store::ClearAchievement(MagicTransform::kAchievement);
    StoreAchievements::Shutdown();
    Store::Shutdown();
}
