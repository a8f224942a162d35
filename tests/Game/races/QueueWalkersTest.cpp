// Creatures that walk through the go-to tasks of their own queue: the creature update's own go-to
// and wander step must leave those walks alone.
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/races/BeetleBoss.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/races/BeetleQueen.h"
#include "Source/Game/races/Rat.h"
#include "Source/Game/races/YetiNew.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
class QueueWalkersTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // Rows 0-9 open, row 10 the floor.
        std::vector<std::string> rows(10, std::string(40, '.'));
        rows.push_back(std::string(40, '#'));
        Paint(rows);
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="rat"><params><ai value="rat"/><healt value="20"/><height value="20"/>
                <width value="30"/><walk_speed value="60"/><satiety value="100"/></params></creature>
            <creature name="yeti_new"><params><ai value="yeti_new"/><healt value="60"/><height value="30"/>
                <width value="30"/><walk_speed value="60"/></params></creature>
            <creature name="beetle_queen"><params><ai value="beetle_queen"/><healt value="100"/><height value="30"/>
                <width value="30"/><walk_speed value="60"/></params></creature>
            <creature name="beetle_boss_stage2"><params><ai value="beetle_boss"/><healt value="50"/><height value="30"/>
                <width value="30"/><walk_speed value="60"/><stage value="stage2"/></params></creature>)");
        Config::Instance()->blocksize = world.GetCellSize();
        world.InitServices();
        EnemyManager::Instance();
        MonstersManager::Instance();
        BeetleHiveRegistry::Reset();
        Random::Seed(7);
    }
    void TearDown() override
    {
        BeetleHiveRegistry::Reset();
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
};
} // namespace

// A walk a creature queued runs over frames to its cell: it is not stopped in the frame it starts,
// and its walk speed holds from one frame to the next.
TEST_F(QueueWalkersTest, AQueuedWalkCarriesTheCreatureToItsCell)
{
    const struct
    {
        const char* kind;
        int32_t start;
        int32_t side;
        int32_t activity;
    } cases[] = {{"rat", 6, 4, AI::kActivityWalkTo},
                 {"yeti_new", 20, -4, AI::kActivityWalkTo},
                 {"beetle_queen", 30, 5, AI::kActivityWalkTo},
                 // The boss's second stage walks at its target.
                 {"beetle_boss_stage2", 14, -3, AI::kActivityAttack}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Creature* made = MonstersManager::Instance()->CreateCreature(String(c.kind), vec2i(c.start, 9), false, nullptr);
        m_objects->FlushPending();
        auto* queue = dynamic_cast<AI_TaskManagerV2*>(made);
        ASSERT_NE(queue, nullptr);
        auto* walker = dynamic_cast<Monster*>(made);
        ASSERT_NE(walker, nullptr);
        queue->Clear();
        const vec2i goal(c.start + c.side, 9);
        queue->Add(new AI_TaskGoto(walker, new PathMaker(walker, new PathContainer()), goal, c.activity, 1));
        int walking = 0;
        for (int i = 0; i < 400 && walker->GetCell() != goal; ++i)
        {
            PathSearchBudget::Reset();
            walker->Update(0.05f);
            walker->LateUpdate(0.05f);
            walking += walker->GetState() == AI::kStateWalking ? 1 : 0;
        }
        EXPECT_GT(walking, 5);
        EXPECT_EQ(walker->GetCell(), goal);
    }
}

// The boss's second stage walks at the one it follows by its own speed, not by a queued walk: it
// keeps walking over frames until the one it follows is within its reach, and strikes.
TEST_F(QueueWalkersTest, TheSecondStageBossWalksUpToTheOneItFollowsAndStrikes)
{
    Creature* made =
        MonstersManager::Instance()->CreateCreature(String("beetle_boss_stage2"), vec2i(10, 9), false, nullptr);
    m_objects->FlushPending();
    auto* boss = dynamic_cast<BeetleBoss*>(made);
    ASSERT_NE(boss, nullptr);
    boss->Clear();
    RecordingCreature* target = Make("rat", vec2i(17, 9));
    target->SetTypeCode(1);
    boss->SetAttackTarget(target);
    int walking = 0;
    for (int i = 0; i < 400 && boss->GetState() != AI::kStateAttacking; ++i)
    {
        PathSearchBudget::Reset();
        boss->Update(0.05f);
        boss->LateUpdate(0.05f);
        walking += boss->GetState() == AI::kStateWalking ? 1 : 0;
    }
    EXPECT_GT(walking, 40);
    EXPECT_EQ(boss->GetState(), AI::kStateAttacking);
    EXPECT_EQ(boss->GetVelocity().x, 0.0f);
    EXPECT_EQ(boss->GetCell(), vec2i(15, 9)) << "two columns short of its target";
    delete target;
}

// A yeti hurt on its way holds a moment and then goes on with the walk it had queued.
TEST_F(QueueWalkersTest, AHurtYetiGoesOnWithItsQueuedWalk)
{
    Creature* made = MonstersManager::Instance()->CreateCreature(String("yeti_new"), vec2i(12, 9), false, nullptr);
    m_objects->FlushPending();
    auto* yeti = dynamic_cast<YetiNew*>(made);
    ASSERT_NE(yeti, nullptr);
    yeti->Clear();
    const vec2i goal(18, 9);
    yeti->Add(new AI_TaskGoto(yeti, new PathMaker(yeti, new PathContainer()), goal, AI::kActivityWalkTo, 1));
    int frames = 0;
    for (; frames < 400 && yeti->GetCell() != goal; ++frames)
    {
        if (frames == 20)
        {
            ASSERT_NE(yeti->GetCell(), vec2i(12, 9)) << "on its way when hurt";
            yeti->OnMessage(String("damage"), SimpleVariant());
        }
        PathSearchBudget::Reset();
        yeti->Update(0.05f);
        yeti->LateUpdate(0.05f);
    }
    EXPECT_EQ(yeti->GetCell(), goal);
}
