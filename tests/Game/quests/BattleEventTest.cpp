// The battle notice: valid only while its source attacks, merged with notices about the same
// source or within seven cells, and listed once on screen.
#include "Source/Game/quests/BattleEvent.h"
#include "Source/Game/ai/AI.h"
#include "Source/Game/quests/EventsManager.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class BattleEventTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        world.Create(32, 16);
    }
    void TearDown() override
    {
        EventsManager::ReleaseInstance();
        creatures.clear();
        WorldDataTest::TearDown();
    }
    AI& Creature(int32_t x, int32_t y)
    {
        creatures.push_back(std::make_unique<AI>(String("monster"), &world));
        AI& made = *creatures.back();
        made.SetGravity(false);
        made.SetCell(x, y);
        made.SetStateRaw(AI::kStateAttacking);
        return made;
    }
    std::vector<std::unique_ptr<AI>> creatures;
};
} // namespace

TEST_F(BattleEventTest, ItIsValidOnlyWhileItsSourceAttacks)
{
    AI& source = Creature(4, 4);
    Ref<BattleEvent> event(new BattleEvent(source));
    EXPECT_EQ(event->GetKind(), 0);
    EXPECT_EQ(event->GetCell(), vec2i(4, 4));
    EXPECT_EQ(event->GetSource(), &source);
    EXPECT_TRUE(event->IsValid());
    source.SetStateRaw(AI::kStateStanding);
    EXPECT_FALSE(event->IsValid()) << "no longer attacking, whatever time is left";
    source.SetStateRaw(AI::kStateAttacking);
    EXPECT_TRUE(event->IsValid());
    creatures.clear();
    EXPECT_EQ(event->GetSource(), nullptr);
    EXPECT_FALSE(event->IsValid()) << "the source is gone";
}

TEST_F(BattleEventTest, NoticesMergeAboutTheSameSourceOrWithinSevenCells)
{
    struct Case
    {
        vec2i other;
        bool same;
        const char* what;
    };
    const Case cases[] = {
        {{10, 7}, true, "6 columns and 3 rows apart: 45"},
        {{4, 10}, true, "6 rows apart: 36"},
        {{11, 4}, false, "7 columns apart: 49"},
        {{9, 9}, false, "5 and 5 apart: 50"},
        {{4, 4}, true, "the same cell"},
    };
    AI& source = Creature(4, 4);
    Ref<BattleEvent> listed(new BattleEvent(source));
    for (const Case& c : cases)
    {
        AI& other = Creature(c.other.x, c.other.y);
        Ref<BattleEvent> next(new BattleEvent(other));
        EXPECT_EQ(listed->Equals(*next), c.same) << c.what;
        EXPECT_EQ(next->Equals(*listed), c.same) << c.what;
    }
    // The same source far from where the first notice was raised still is the same fight.
    Ref<BattleEvent> early(new BattleEvent(source));
    source.SetCell(30, 14);
    Ref<BattleEvent> late(new BattleEvent(source));
    EXPECT_TRUE(early->Equals(*late));
}

TEST_F(BattleEventTest, TheLogReplacesEqualNoticesAndTakesNoSecondOnScreen)
{
    EventsManager* events = EventsManager::Instance();
    AI& first = Creature(4, 4);
    AI& near = Creature(6, 6);
    AI& far = Creature(20, 4);
    BattleEvent::Raise(first, false);
    BattleEvent::Raise(near, false);
    ASSERT_EQ(events->GetEvents().size(), 1u);
    EXPECT_EQ(events->GetEvents()[0]->GetSubject(), &near);
    BattleEvent::Raise(far, false);
    EXPECT_EQ(events->GetEvents().size(), 2u);
    // The notice of a source on screen is dropped only while the log shows one on screen; with no
    // view nothing counts as shown.
    BattleEvent::Raise(far, true);
    EXPECT_EQ(events->GetEvents().size(), 2u);
}
