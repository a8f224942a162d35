// The scorpion sphinx boss: its parameters and allies, the fight timers (defenders for hits, the
// assaults, the target scan), the knocks and the ally spawns on its scheduler, the death once and
// its record with the layout of the project's files written before it.
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Monster.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/ScorpioSphinx.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
// Three sphinx kinds cover the ways an interval can be given: a range "2|4", a single "5" and none
// at all. The keys must stay spelt as they are: health 300 and the interval 2 to 4 are read from
// healt and assaul_interval, and a sphinx without them shows the defaults 10 and 3 to 6.
constexpr const char* kSphinxDefinitions = R"(
    <creature name="sphinx"><params><ai value="ScorpioSphinx"/><healt value="300"/><assaul_interval value="2|4"/>
        <assaults_count value="4"/><beastiary_name value="sphinx_entry"/><spawn_event value="burp"/>
        <quake_event value="quake"/><scream_event value="scream"/></params>
        <allies><ally name="runner" weight="1" type="defend"/><ally name="runner" weight="2"/>
            <ally name="walker" weight="1" type="assault"/></allies></creature>
    <creature name="sphinx_five"><params><ai value="ScorpioSphinx"/><assaul_interval value="5"/></params></creature>
    <creature name="sphinx_bare"><params><ai value="ScorpioSphinx"/></params></creature>
    <creature name="runner"><params><ai value="RecordingCreature"/><healt value="5"/></params></creature>
    <creature name="dwarf"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)";

// Puts a sphinx on an open field with the store running, since its death records an achievement
// there. The boss is driven by hand: RunFightTimers for the timers, HandleEvent for the
// animation's events, Tick for tasks on its scheduler, and Step for whole frames where the death
// is wanted.
class ScorpioSphinxBossTest : public mobtest::MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // Ten rows of thirty open cells, so the sphinx at (10, 5) and the dwarves at columns 8 to
        // 13 stand well inside the field.
        Paint(std::vector<std::string>(10, std::string(30, '.')));
        CurrentWorld = &world;
        Creatures(kSphinxDefinitions);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        EnemyManager::Instance();
        // A fixed seed makes the drawn timers and picks repeat from run to run. The tests still
        // check ranges where a value is drawn.
        Random::Seed(5);
    }
    // The achievement is cleared while the store is still open. Left set, it would let the death
    // test find it achieved without the sphinx having done anything.
    void TearDown() override
    {
        Store::ClearAchievement(ScorpioSphinx::kAchievement);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        MobWorldTest::TearDown();
    }
    // The cast gives null when the definition's ai makes another type. Each call spawns a further
    // sphinx on the same cell, so a test may hold several at once.
    ScorpioSphinx* Sphinx(const char* kind = "sphinx")
    {
        return dynamic_cast<ScorpioSphinx*>(Spawn(kind, vec2i(10, 5)));
    }
    // Moves the scheduler by an exact amount instead of waiting. Tasks that fall due have run by
    // the time it returns, which lets a test tell 374 ms from 375 ms.
    void Tick(ScorpioSphinx& sphinx, int milliseconds)
    {
        sphinx.GetTasks()->GetScheduler().Update([] {});
        sphinx.GetTasks()->GetScheduler().Advance(std::chrono::milliseconds(milliseconds));
        sphinx.GetTasks()->GetScheduler().Update([] {});
    }
};

TEST_F(ScorpioSphinxBossTest, ParametersAlliesAndDefaults)
{
    ScorpioSphinx* sphinx = Sphinx();
    ASSERT_NE(sphinx, nullptr);
    EXPECT_TRUE(sphinx->IsStarted());
    EXPECT_NE(sphinx->GetAnimation(), nullptr);
    EXPECT_NE(sphinx->GetTasks(), nullptr);
    EXPECT_FLOAT_EQ(sphinx->GetHealth(), 300.0f);
    EXPECT_EQ(sphinx->GetAssaultInterval(), vec2f(2.0f, 4.0f));
    EXPECT_EQ(sphinx->GetAssaultCount(), 4);
    // Of the three allies one has the type "defend". The runner without a type and the walker with
    // "assault" make up the two assaulters.
    ASSERT_EQ(sphinx->GetDefenders().size(), 1u);
    EXPECT_EQ(sphinx->GetAssaulters().size(), 2u) << "every type but \"defend\" assaults";
    EXPECT_EQ(sphinx->GetType(), ScorpioSphinx::kTypeSphinx);

    // A single value serves as both ends of the range, so "5" reads as 5 to 5.
    EXPECT_EQ(Sphinx("sphinx_five")->GetAssaultInterval(), vec2f(5.0f, 5.0f));
    ScorpioSphinx* bare = Sphinx("sphinx_bare");
    EXPECT_EQ(bare->GetAssaultInterval(), vec2f(3.0f, 6.0f));
    EXPECT_EQ(bare->GetAssaultCount(), 10);
    EXPECT_FLOAT_EQ(bare->GetHealth(), 10.0f);
    EXPECT_TRUE(bare->GetAssaulters().empty());
}

TEST_F(ScorpioSphinxBossTest, TheFightTimers)
{
    ScorpioSphinx* sphinx = Sphinx();
    // The first idle frame: an assault of the assault count and a scan at once.
    sphinx->RunFightTimers(0.0f);
    // The queue takes assaults_count entries, 4 in this definition, although no time has passed.
    EXPECT_EQ(sphinx->GetSpawnQueue().size(), 4u);
    // The interval 2 to 4 is scaled by 60 for the timer, which gives 120 to 240.
    EXPECT_GE(sphinx->GetAssaultTimer(), 120.0f);
    EXPECT_LE(sphinx->GetAssaultTimer(), 240.0f);
    EXPECT_GE(sphinx->GetScanTimer(), 8.0f);
    EXPECT_LE(sphinx->GetScanTimer(), 12.0f);

    // Hits: every application counts; 1 or 2 hits queue nobody, 7 queue 2 defenders.
    struct Case
    {
        int32_t hits;
        size_t queued;
    };
    // Hits from 3 to 6 are left out, so the cases do not settle where the first defender appears.
    const Case cases[] = {{1, 0}, {2, 0}, {7, 2}};
    for (const Case& c : cases)
    {
        // The queue is not emptied here and still holds the four assaulters, so each case measures
        // its growth and not its size.
        const size_t before = sphinx->GetSpawnQueue().size();
        for (int32_t i = 0; i < c.hits; ++i)
            sphinx->ApplyDamage(nullptr, 0.0f, 0);
        EXPECT_EQ(sphinx->GetHits(), c.hits);
        // The step of 20 is longer than the 10 the defend timer is set to, so the timer runs out
        // within one call. It is then set to a full 10, without taking off the overrun, and the
        // hits start again from zero.
        sphinx->RunFightTimers(20.0f);
        EXPECT_EQ(sphinx->GetSpawnQueue().size() - before, c.queued) << c.hits;
        EXPECT_EQ(sphinx->GetHits(), 0);
        EXPECT_FLOAT_EQ(sphinx->GetDefendTimer(), 10.0f);
        // Keeps the next assault far away, so that what joins the queue in the following step
        // comes from the hits.
        sphinx->SetAssaultTimer(1000.0f);
    }
    // Without hits a run-out defend timer stays run out.
    sphinx->RunFightTimers(20.0f);
    // The last case left the timer at 10, and 10 - 20 = -10. With no hits to answer it is not set
    // again.
    EXPECT_FLOAT_EQ(sphinx->GetDefendTimer(), -10.0f);
}

TEST_F(ScorpioSphinxBossTest, SpawnEventsSpreadTheQueueOverOneAndAHalfSeconds)
{
    ScorpioSphinx* sphinx = Sphinx();
    // Filling the queue directly leaves the timers out of it, so its size is known exactly.
    sphinx->QueueAllies(true, 4);
    ASSERT_EQ(sphinx->GetSpawnQueue().size(), 4u);
    // The sphinx itself is already among the creatures, hence the difference further down.
    const size_t before = MonstersManager::Instance()->GetCreatures().size();
    // "burp" is the spawn_event of this definition. The event starts the spawning, and the queue
    // then shrinks as the scheduler moves on.
    sphinx->HandleEvent(String("burp"));
    // 1500 ms shared by 4 allies is 375 ms each: at 374 ms nobody has left the queue, and one more
    // millisecond lets the first out.
    Tick(*sphinx, 374);
    EXPECT_EQ(sphinx->GetSpawnQueue().size(), 4u) << "375 ms between spawns of 4";
    Tick(*sphinx, 1);
    EXPECT_EQ(sphinx->GetSpawnQueue().size(), 3u);
    for (int i = 0; i < 3; ++i)
        Tick(*sphinx, 375);
    EXPECT_TRUE(sphinx->GetSpawnQueue().empty());
    EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size() - before, 4u);
    // Nothing queued, no spawn event; no targets, no attack.
    sphinx->HandleEvent(String("burp"));
    sphinx->HandleEvent(String("attack"));
    // No pending task shows that both events were turned away at once, rather than scheduled to
    // find nothing later.
    EXPECT_EQ(sphinx->GetTasks()->GetScheduler().PendingCount(), 0u);
    sphinx->QueueAllies(true, 0);
    EXPECT_TRUE(sphinx->GetSpawnQueue().empty());
}

TEST_F(ScorpioSphinxBossTest, ScannedDwarvesAreKnockedOverOneByOne)
{
    ScorpioSphinx* sphinx = Sphinx();
    std::vector<Monster*> dwarves;
    // Two dwarves to the left and three to the right of the sphinx's column 10, all on its own
    // row.
    for (int32_t x : {8, 9, 11, 12, 13})
    {
        auto* dwarf = new Monster(String("dwarf"), &world);
        dwarf->LoadParams();
        // These are plain monsters. The layer is what makes them count as dwarves for the scan.
        dwarf->SetLayerMask(static_cast<int32_t>(ScorpioSphinx::kDwarfLayer));
        dwarf->SetCell(x, 5);
        dwarves.push_back(dwarf);
    }
    m_objects->FlushPending();
    sphinx->ScanTargets();
    // How many of the five are taken is not fixed, so the rest of the test counts from this
    // number.
    const size_t taken = sphinx->GetTargets().size();
    ASSERT_GT(taken, 0u);
    EXPECT_LE(taken, dwarves.size());
    sphinx->HandleEvent(String("attack"));
    Tick(*sphinx, 100);
    // One target leaves the list per 100 ms. With 3 taken, 2 remain here and the two further ticks
    // of the loop empty it.
    EXPECT_EQ(sphinx->GetTargets().size(), taken - 1);
    for (size_t i = 1; i < taken; ++i)
        Tick(*sphinx, 100);
    EXPECT_TRUE(sphinx->GetTargets().empty());
    int32_t knocked = 0;
    for (Monster* dwarf : dwarves)
        if (dwarf->GetState() == AI::kStateFalling)
        {
            ++knocked;
            EXPECT_FLOAT_EQ(dwarf->GetPushVelocity().y, 50.0f);
        }
    // The number of falling dwarves equals the number of targets taken, so no target was dropped
    // without a knock and no other dwarf was knocked.
    EXPECT_EQ(static_cast<size_t>(knocked), taken);
}

TEST_F(ScorpioSphinxBossTest, TheDeathRunsOnce)
{
    ScorpioSphinx* sphinx = Sphinx();
    // 1000 damage against 300 health: the health stops at 0 and does not go negative.
    sphinx->ApplyDamage(nullptr, 1000.0f, 0);
    EXPECT_FLOAT_EQ(sphinx->GetHealth(), 0.0f);
    Step(0.1f);
    EXPECT_TRUE(sphinx->IsDying());
    // The step that starts the death does not yet take its own 0.1 from the life time.
    EXPECT_FLOAT_EQ(sphinx->GetLifeTime(), ScorpioSphinx::kDeathLife);
    EXPECT_TRUE(Blackboard::GetValue(HashString(ScorpioSphinx::kTornadoOff)).AsBool(false));
    EXPECT_TRUE(StoreAchievements::IsAchieved(ScorpioSphinx::kAchievement));
    EXPECT_EQ(std::string(Beastiary::GetLastBossDeath().c_str()), "sphinx_entry");
    Step(0.1f);
    // Were the death to run again in the second step, the life time would be back at the full
    // kDeathLife instead of 0.1 below it.
    EXPECT_NEAR(sphinx->GetLifeTime(), ScorpioSphinx::kDeathLife - 0.1f, 1e-4f) << "not set again";
}

TEST_F(ScorpioSphinxBossTest, TheRecordAndTheProjectsOlderFiles)
{
    ScorpioSphinx* sphinx = Sphinx();
    sphinx->ApplyDamage(nullptr, 1.0f, 0);
    // 42 and the single hit differ from what a new sphinx holds, so finding them again shows that
    // they came through the record.
    sphinx->SetAssaultTimer(42.0f);
    testsupport::MemoryByteStream out;
    sphinx->SaveState(out);
    out.Rewind();
    // This one is built without a definition or a spawn, so its started flag can come from the
    // record alone.
    auto* again = new ScorpioSphinx();
    ASSERT_TRUE(again->LoadState(out));
    EXPECT_FLOAT_EQ(again->GetAssaultTimer(), 42.0f);
    EXPECT_EQ(again->GetHits(), 1);
    EXPECT_TRUE(again->IsStarted());

    // A file of the project's own before the species holds the plain mob's record only.
    testsupport::MemoryByteStream plain;
    // The qualified call goes round the virtual override and writes the base part without the
    // sphinx's own fields.
    sphinx->MobGameObject::SaveState(plain);
    plain.Rewind();
    {
        // The version just below kSkeletonRecords selects the older layout until the block ends.
        // The load succeeds and leaves the sphinx's fields at their starting values: not started
        // and no hits, although the saved one had a hit.
        FileUtils::LoadVersionScope scope(SaveVersion::kSkeletonRecords - 1);
        auto* old = new ScorpioSphinx();
        ASSERT_TRUE(old->LoadState(plain));
        EXPECT_FALSE(old->IsStarted());
        EXPECT_EQ(old->GetHits(), 0);
    }
    // Cut short, the record fails.
    std::vector<uint8_t> cut = out.Bytes();
    // Six bytes are the beginning of a valid record, so the load must report the end of the data
    // and not carry on with defaults.
    cut.resize(6);
    testsupport::MemoryByteStream shortIn(cut);
    auto* broken = new ScorpioSphinx();
    EXPECT_FALSE(broken->LoadState(shortIn));
}
} // namespace
