// The library: its technologies from the configuration, the research step along the counts, the
// tree entries it fills and unlocks, a completion that starts over and raises the bonus, the
// sandbox mode, and its record with the counts that restore the bonuses.
#include "Source/Game/buildings/LibraryBehaviour.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/items/TechNode.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/SimpleVariant.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/Game/items/RecipeTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// The five entries use p0 to p4 in order, so entry n belongs to recipe rn. The levels 1, 2, 3 and
// 9 lie on both sides of the fixture's colony level 2, and the fifth entry is one more than the
// library keeps.
const char* const kFiveTechnologies = R"(<config>
    <k1 value="0"/>
    <technologies>
      <library_mana level="1" step="5" resource="p0"/>
      <library_voduv level="2" step="2.5" resource="p1"/>
      <library_skill level="3" step="1" resource="p2"/>
      <library_healt level="9" step="10" resource="p3"/>
      <library_extra level="1" step="7" resource="p4"/>
    </technologies></config>)";

class LibraryBehaviourTest : public recipetest::RecipeBookTest
{
protected:
    void SetUp() override
    {
        RecipeBookTest::SetUp();
        // The house host is global, so the previous one is kept and put back in TearDown.
        m_previousHost = IHouseHost::Get();
        IHouseHost::Set(&host);
        host.colonyLevel = 2;
        GameObjectManager::Instance();
        // The library publishes its bonuses by name on the blackboard, so one has to exist before
        // a library is made.
        board = new GameObject(String("board"), true, false);
        board->AddComponent(new Blackboard());
    }
    void TearDown() override
    {
        // The manager goes first, while the recording host is still set, so anything that asks for
        // a host during its destruction finds this one.
        delete GameObjectManager::InstanceIfExists();
        IHouseHost::Set(m_previousHost);
        RecipeBookTest::TearDown();
    }
    // A tree of the four library entries and the recipes r0..r9 of p0..p9, then a library.
    LibraryBehaviour* Make(const char* config = kFiveTechnologies, int32_t mode = RecipeServices::kTechTree)
    {
        services.mode = mode;
        Load(SimpleRecipes(10));
        book->Init();
        auto* object = new GameObject(String("library"), true, true);
        auto* library = new LibraryBehaviour();
        library->SetConfigText(String(config));
        object->AddComponent(library);
        GameObjectManager::Instance()->Update(0.0f);
        return library;
    }
    // The fallback of -1 keeps a value that is not there apart from a real bonus of 0.
    static float Bonus(const char* name) { return Blackboard::GetValue(HashString(name)).AsFloat(-1.0f); }
    // The index counts from 0 while required levels count from 1: Entry(1) is the technology of
    // level 2. It needs the tree that Make builds.
    TechNode& Entry(int32_t level) { return *book->GetTechNode(0, level); }

    roomtest::RecordingHost host;
    GameObject* board = nullptr;

private:
    IHouseHost* m_previousHost = nullptr;
};

TEST_F(LibraryBehaviourTest, KeepsTheFirstFourTechnologiesAndItsDefaults)
{
    LibraryBehaviour* library = Make();
    const auto& technologies = library->GetTechnologies();
    EXPECT_EQ(technologies[0].name.Text(), String("library_mana"));
    EXPECT_EQ(technologies[1].level, 2);
    EXPECT_EQ(technologies[1].step, 2.5f);
    EXPECT_EQ(technologies[3].name.Text(), String("library_healt"));
    EXPECT_EQ(technologies[3].resource, String("p3"));
    EXPECT_EQ(library->IndexOf(HashString("library_extra")), -1) << "a fifth technology is dropped";
    EXPECT_EQ(library->IndexOf(HashString("library_skill")), 2);
    // Counts start at 1, not 0. The bonus is the technology's step times the count less one, so a
    // fresh library gives 0.
    EXPECT_EQ(library->GetCounts(), (std::array<int32_t, 4>{1, 1, 1, 1}));
    // "k1" 0 and the missing values take the defaults.
    EXPECT_EQ(library->GetK1(), 0.1f);
    EXPECT_EQ(library->GetK2(), 55.0f);
    EXPECT_EQ(library->GetMinProgress(), 0.5f);
    EXPECT_EQ(Bonus("library_mana"), 0.0f);
    EXPECT_EQ(library->GetBonus(HashString("library_mana")), 0.0f);
    EXPECT_EQ(library->GetCount(HashString("nothing")), 0);
    EXPECT_EQ(library->GetProgressStep(HashString("nothing")), 0.0f);
}

TEST_F(LibraryBehaviourTest, TheStepFollowsTheTangentOfTheCount)
{
    LibraryBehaviour* library = Make();
    struct Case
    {
        int32_t count;
        float step;
    };
    // The step shrinks from 0.0915 at count 1 to 0.0161 at 10 and is held at 0.005 from 21 to 31.
    // At 32 it jumps to 0.134 and falls again, so a higher count does not always mean slower
    // research.
    const Case cases[] = {{1, 0.0915f}, {10, 0.0161f}, {21, 0.005f}, {26, 0.005f},
                          {31, 0.005f}, {32, 0.134f},  {40, 0.0183f}};
    const HashString mana("library_mana");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        // Loading a record sets the count directly, without the many completions it would
        // otherwise take. Only the first of the four counts varies, the one of library_mana.
        MemoryByteStream record(Bytes().U8(1).I32(4).I32(c.count).I32(1).I32(1).I32(1).v);
        ASSERT_TRUE(library->LoadState(record));
        EXPECT_NEAR(library->GetProgressStep(mana), c.step, 0.0005f);
    }
}

TEST_F(LibraryBehaviourTest, FillsAndUnlocksItsTreeEntriesUpToTheColonyLevel)
{
    Make();
    for (int32_t level = 0; level < 4; ++level)
        EXPECT_TRUE(Entry(level).library);
    EXPECT_EQ(Entry(0).key.Text(), String("library_mana"));
    EXPECT_EQ(Entry(1).requiredLevel, 2);
    ASSERT_EQ(Entry(0).recipes.size(), 1u);
    // Recipes are found through the technology's resource: library_mana names p0, and r0 is the
    // recipe that makes it.
    EXPECT_EQ(Entry(0).recipes[0], &Named("r0"));
    EXPECT_EQ(Named("r1").group, 0);
    EXPECT_EQ(Named("r1").techIndex, 1);
    // Colony level 2: the first two open for research, the others wait.
    EXPECT_EQ(Entry(0).state, TechNode::kAvailable);
    EXPECT_EQ(Entry(1).state, TechNode::kAvailable);
    EXPECT_EQ(Entry(2).state, TechNode::kClosed);
    EXPECT_EQ(Entry(3).state, TechNode::kClosed);
    EXPECT_TRUE(Named("r0").enabled);
}

TEST_F(LibraryBehaviourTest, ACompletionRaisesTheCountAndStartsOver)
{
    LibraryBehaviour* library = Make();
    const HashString voduv("library_voduv");
    int32_t steps = 0;
    // The limit of 100 steps ends the loop if the count never rises, so the test fails instead of
    // hanging.
    while (library->GetCount(voduv) == 1 && steps < 100)
    {
        library->AddProgress(voduv);
        ++steps;
    }
    // 0.0915 a step: the eleventh passes 0.96.
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(library->GetCount(voduv), 2);
    EXPECT_EQ(Entry(1).progress, 0.0f);
    EXPECT_EQ(Entry(1).state, TechNode::kAvailable) << "the same technology is researched again";
    EXPECT_EQ(library->GetBonus(voduv), 2.5f);
    EXPECT_EQ(Bonus("library_voduv"), 2.5f);
    // The whole list is compared, so the ten steps before the completion must not have sent an
    // event.
    EXPECT_EQ(host.quests, (std::vector<std::vector<int32_t>>{{LibraryBehaviour::kCompletedEvent, 0, 1}}));

    // A closed entry takes no research.
    library->AddProgress(HashString("library_skill"));
    EXPECT_EQ(Entry(2).progress, 0.0f);
}

// The recipe book hands a library entry's research to the library of the scene: one step of the
// entry's technology, and its step as the rate of a queued craft; nothing without a library.
TEST_F(LibraryBehaviourTest, TheRecipeBookHandsItsLibraryEntriesToTheLibraryOfTheScene)
{
    LibraryBehaviour* library = Make();
    const float step = library->GetProgressStep(HashString("library_voduv"));
    ASSERT_GT(step, 0.0f);
    EXPECT_EQ(LibraryBehaviour::RateFor(Entry(1)), step);
    LibraryBehaviour::ResearchNode(Entry(1));
    EXPECT_FLOAT_EQ(Entry(1).progress, step);
    GameObject::Destroy(library->GetOwner());
    // The update lets the manager carry out the destruction; only after it is Find expected to
    // return nothing. The library pointer must not be used from here on, but the entry belongs to
    // the book and remains valid.
    GameObjectManager::Instance()->Update(0.0f);
    ASSERT_EQ(LibraryBehaviour::Find(), nullptr);
    LibraryBehaviour::ResearchNode(Entry(1));
    EXPECT_FLOAT_EQ(Entry(1).progress, step) << "no library, no research";
    EXPECT_EQ(LibraryBehaviour::RateFor(Entry(1)), 0.0f);
}

// In this mode the four resources are switched off, but the tree entries are left unfilled, which
// the empty key shows.
TEST_F(LibraryBehaviourTest, TheSandboxModeOnlyTakesTheResourcesOutOfUse)
{
    Make(kFiveTechnologies, RecipeServices::kSandbox);
    EXPECT_EQ(Res("p0").enabled, 0);
    EXPECT_EQ(Res("p3").enabled, 0);
    EXPECT_EQ(Res("p4").enabled, 1) << "the fifth technology is not the library's";
    EXPECT_TRUE(Entry(0).key.Text().empty());
}

TEST_F(LibraryBehaviourTest, TheRecordKeepsTheCountsAndRestoresTheBonuses)
{
    LibraryBehaviour* library = Make();
    MemoryByteStream fresh;
    library->SaveState(fresh);
    // A record is one byte, the number of counts and then the counts, 21 bytes for four of them.
    EXPECT_EQ(fresh.Bytes(), Bytes().U8(1).I32(4).I32(1).I32(1).I32(1).I32(1).v);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> record;
        bool ok;
        std::array<int32_t, 4> counts;
        // The position expected after a load. Like the counts, it is compared only in the cases
        // that succeed.
        size_t read;
    };
    const std::vector<uint8_t> four = Bytes().U8(1).I32(4).I32(3).I32(2).I32(5).I32(1).v;
    // The closing 42 is not part of the library's record. Of the 33 bytes the load must read 29
    // and leave the last four to whoever reads next.
    const std::vector<uint8_t> six = Bytes().U8(1).I32(6).I32(3).I32(2).I32(5).I32(1).I32(9).I32(9).I32(42).v;
    const Case cases[] = {
        {"four counts", four, true, {3, 2, 5, 1}, four.size()},
        {"six counts: the last two are read and dropped", six, true, {3, 2, 5, 1}, six.size() - 4},
        {"two counts", Bytes().U8(1).I32(2).I32(4).I32(6).v, true, {4, 6, 1, 1}, 13},
        {"a count beyond the record", Bytes().U8(1).I32(1000000).I32(3).v, false, {1, 1, 1, 1}, 5},
        {"a negative count", Bytes().U8(1).I32(-1).v, false, {1, 1, 1, 1}, 5},
        {"cut short", Bytes().U8(1).I32(4).I32(3).v, false, {1, 1, 1, 1}, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // This library has no game object, so the test itself makes the calls that prepare it: the
        // text, LoadConfig, Awake and only then LoadState. Each case gets a new one, so no counts
        // carry over.
        LibraryBehaviour loaded;
        loaded.SetConfigText(String(kFiveTechnologies));
        loaded.LoadConfig();
        loaded.Awake();
        MemoryByteStream in(c.record);
        EXPECT_EQ(loaded.LoadState(in), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(loaded.GetCounts(), c.counts);
            EXPECT_EQ(in.Position(), c.read);
        }
    }

    // The bonuses come back from the counts without any research.
    LibraryBehaviour loaded;
    loaded.SetConfigText(String(kFiveTechnologies));
    loaded.LoadConfig();
    loaded.Awake();
    // Read before the load, so the 4 expected below can only come from the record.
    EXPECT_EQ(Bonus("library_skill"), 0.0f);
    MemoryByteStream in(four);
    ASSERT_TRUE(loaded.LoadState(in));
    // The counts are 3, 2, 5 and 1 and the steps 5, 2.5, 1 and 10. That makes 2 * 5 = 10, 1 * 2.5
    // = 2.5, 4 * 1 = 4 and 0 * 10 = 0.
    EXPECT_EQ(Bonus("library_mana"), 10.0f);
    EXPECT_EQ(Bonus("library_voduv"), 2.5f);
    EXPECT_EQ(Bonus("library_skill"), 4.0f);
    EXPECT_EQ(Bonus("library_healt"), 0.0f);
    MemoryByteStream again;
    loaded.SaveState(again);
    EXPECT_EQ(again.Bytes(), four);
}
} // namespace
