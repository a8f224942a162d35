// The dwarf's skills: values with the bonuses of equipment, affecting blocks and skill changers,
// efficiency, growth by work with its floating text, statistic and achievement, and message 76.
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/dwarves/IWorkerTexts.h"
#include "Source/Game/dwarves/SkillChanger.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/AffectBlock.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using testsupport::Bytes;

// The texts a dwarf shows, as the running game would show them.
class RecordedTexts : public IWorkerTexts
{
public:
    // One call to ShowRisingText, copied in full so a test can check the place, the words and the
    // colour after the call has returned.
    struct Shown
    {
        vec2f at;
        std::u16string text;
        Color4i colour;
    };
    // Hands back a new counted object for each text, never an empty reference, so that the dwarf
    // has something to hold and GetFloatingText can be tested as true.
    Ref<ReferenceCount> ShowRisingText(const vec2f& at, const std::u16string& text, const Color4i& colour) override
    {
        shown.push_back({at, text, colour});
        return Ref<ReferenceCount>(new ReferenceCount());
    }
    std::vector<Shown> shown;
};

// A source whose single true answer is the biome level. Network mode 0 and no peers keep every
// other condition of plain single play, so a skill that stays put can be put down to the biome
// level.
class BiomeLevel : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return 0; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return true; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// A game of the second network layer.
class NetworkLevel : public GameSession::ISource
{
public:
    // The network mode is the one answer that differs from a plain game; it is the setting in
    // which the owner of a dwarf is compared with the local player.
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

class WorkerSkillsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The numbers after the names are the skill parameters that efficiency multiplies by. The
        // swimmer is left without one on purpose, to have a skill with a value but no efficiency.
        dir.Write(Skills::kFile, R"(<skills>
            <skill name="miner" title="Miner" properties="miner=1.5"/>
            <skill name="swordsman" title="Swordsman" properties="swordsman=1"/>
            <skill name="archer" title="Archer" properties="archer=1"/>
            <skill name="swimmer" title="Swimmer" properties="swimmer"/>
            <skill name="cook" title="Cook" properties="cook=1"/>
        </skills>)");
        Skills::LoadDefinitions();
        // One item for each way a bonus can be written or fail to apply: a percentage for two
        // skills, a multiple, a plain number for a skill other than the miner, and a value with no
        // skill list at all.
        Resources(R"(<resource name="pick" class="pick" properties="skill=miner|cook,skill_value=10%"/>
            <resource name="ring" class="item" properties="skill=miner,skill_value=x0.5"/>
            <resource name="amulet" class="item" properties="skill=archer,skill_value=7"/>
            <resource name="helm" class="helmet" properties="skill_value=7"/>)");
        Blocks(R"(<block name="totem" properties="skill=miner,skill_value=3"/>
            <block name="shrine" properties="skill=cook,skill_value=3"/>)");
        LoadResourcesAndBlocks();
        world.Create(10, 10);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        // The dwarves' texts go to the fixture's own member, so each test starts with an empty
        // list. The pointer is global and has to be withdrawn again in TearDown.
        IWorkerTexts::Set(&texts);
        GameObjectManager::Instance();
    }
    void TearDown() override
    {
        IWorkerTexts::Set(nullptr);
        // The sources the tests install are locals of the test bodies, so the session must not
        // keep the pointer into the next test.
        GameSession::SetSource(nullptr);
        // The network settings and the list of sent messages are static and outlive a test. They
        // go back to single play here, or a later test would start networked or count old
        // messages.
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::SetLocalPlayerIndex(0);
        NetworkHelper::GetSentMessages().clear();
        // Taken back while the store is still running, so that a test expecting the achievement to
        // be locked does not depend on which test ran before it.
        Store::ClearAchievement("ACH_ALL_SKILLS");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        delete GameObjectManager::InstanceIfExists();
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) { return world.FindResourceIndex(HashString(name)); }
    // The assertion leaves only this helper, not the calling test; a skill that could not be added
    // is reported by name and the test runs on.
    static void Give(Worker& dwarf, const char* name, float value)
    {
        ASSERT_TRUE(dwarf.GetSkills().AddOrImproveByName(name, value)) << name;
    }
    // The raw stored number with its fraction and without bonuses, unlike GetSkillValue. The dwarf
    // must have the skill, since FindByFlag gives null for a missing one.
    static float Stored(const Worker& dwarf, int32_t id) { return dwarf.GetSkills().FindByFlag(id)->value.Get(); }
    // Raises the cap that work can grow a skill to: a bonus of 20 moves it from 100 to 120.
    static void LibraryBonus(float bonus)
    {
        GameObject* holder = new GameObject(String("board"), true, false);
        holder->AddComponent(new Blackboard());
        Blackboard::SetValue(HashString("library_skill"), SimpleVariant(bonus));
    }
    // Builds the changer by its registered name, as a component with a config text. The text is
    // set before Awake is called by hand, so the skill list is in place when the component wakes.
    static SkillChanger* Changer(GameObject& owner, const std::string& skills)
    {
        auto* changer = static_cast<SkillChanger*>(GameBehaviourFactory::Instance()->Create("SkillChanger"));
        changer->SetConfigText(String("<c><skills>" + skills + "</skills></c>"));
        owner.AddComponent(changer);
        changer->Awake();
        return changer;
    }

    RecordedTexts texts;
};

TEST_F(WorkerSkillsTest, ValuesAreWholeStoredPointsPlusEveryBonus)
{
    Worker dwarf;
    EXPECT_EQ(dwarf.GetSkills().GetMaximum(), 3);
    Give(dwarf, "miner", 57.9f);
    Give(dwarf, "swimmer", 20.0f);
    EXPECT_FLOAT_EQ(dwarf.GetSkillValue(Prop_miner), 57.0f);

    struct Case
    {
        const char* what;
        const char* item;
        float expected;
    };
    // Each bonus is read relative to the whole value 57.
    const Case cases[] = {
        {"a percentage", "pick", 57.0f + 5.7f},
        {"a multiple", "ring", 57.0f + 28.5f},
        {"an item for another skill", "amulet", 57.0f},
        {"an item without a skill list", "helm", 57.0f},
    };
    for (const Case& c : cases)
    {
        // The same slot is used for each case, so an item replaces the one before it and the
        // bonuses do not add up across cases.
        dwarf.SetSlotItem(6, Res(c.item));
        EXPECT_FLOAT_EQ(dwarf.GetSkillValue(Prop_miner), c.expected) << c.what;
    }
    dwarf.SetSlotItem(3, Res("pick"));
    dwarf.SetSlotItem(6, Res("ring"));
    // Both bonuses are taken from 57 and then added, giving 91.2. Applying the multiple on top of
    // the percentage would give 94.05.
    EXPECT_FLOAT_EQ(dwarf.GetSkillValue(Prop_miner), 57.0f + 5.7f + 28.5f) << "every slot counts";

    // Affecting blocks of the world that list the skill, and skill changers on the dwarf and on
    // objects below it.
    Ref<AffectBlock> totem(new AffectBlock(CellPos{1, 1}, Block("totem")));
    // Lists only the cook, so it must add nothing to the miner, while the totem adds its plain 3.
    Ref<AffectBlock> shrine(new AffectBlock(CellPos{2, 1}, Block("shrine")));
    Changer(dwarf, R"(<miner value="0.5"/><cook value="2"/>)");
    GameObject* held = new GameObject(String("held"), true, false);
    held->GetTransform()->SetParent(dwarf.GetTransform());
    // The unknown skill name is passed over and does not spoil the entry after it. A changer's
    // value is a fraction of the whole points: 0.25 of 57 is 14.25, and the dwarf's own 0.5 gives
    // 28.5.
    Changer(*held, R"(<nosuchskill value="9"/><miner value="0.25"/>)");
    // The sum is 136.95, so bonuses may carry a value beyond 100; the cap concerns growth of the
    // stored points.
    EXPECT_FLOAT_EQ(dwarf.GetSkillValue(Prop_miner), 57.0f + 5.7f + 28.5f + 3.0f + 28.5f + 14.25f);

    // Without the skill, no bonus makes a value.
    EXPECT_FLOAT_EQ(dwarf.GetSkillValue(Prop_cook), 0.0f);
    EXPECT_FLOAT_EQ(dwarf.GetSkillValue(Prop_archer), 0.0f);
    // Detached first, so that the dwarf, which is destroyed later at the end of the test, has no
    // deleted object below it.
    held->GetTransform()->SetParent(nullptr);
    delete held;
}

TEST_F(WorkerSkillsTest, EfficiencyNeedsAParameterOfTheSkill)
{
    Worker dwarf;
    EXPECT_FLOAT_EQ(dwarf.GetSkillEfficiency(Prop_miner), 0.0f);
    Give(dwarf, "miner", 40.0f);
    Give(dwarf, "swimmer", 80.0f);
    // The parameter of the definition times the value as a part of 100: 1.5 times 0.4 is 0.6.
    EXPECT_FLOAT_EQ(dwarf.GetSkillEfficiency(Prop_miner), 1.5f * 40.0f / 100.0f);
    EXPECT_FLOAT_EQ(dwarf.GetSkillEfficiency(Prop_swimmer), 0.0f) << "the definition has no value for its id";
    EXPECT_FLOAT_EQ(dwarf.GetSkillValue(Prop_swimmer), 80.0f);
}

TEST_F(WorkerSkillsTest, WorkGrowsASkillTowardsTheCapWithoutReachingIt)
{
    Worker dwarf;
    Give(dwarf, "miner", 50.0f);
    dwarf.GrowSkill(Prop_miner, 1.0f);
    // The distance is 100 less 50, and 0.002 of it times the amount 1 is 0.1. The whole part stays
    // 50, so no text may appear.
    EXPECT_FLOAT_EQ(Stored(dwarf, Prop_miner), 50.1f) << "0.2 % of the distance to the cap";
    EXPECT_TRUE(texts.shown.empty()) << "no whole point gained";
    for (int i = 0; i < 5000; ++i)
        dwarf.GrowSkill(Prop_miner, 3.0f);
    // An amount of 3 takes 0.6 % of the remaining distance each time, so the steps shrink as the
    // value nears the cap. Equality is allowed because float rounding may settle on the cap
    // itself.
    EXPECT_LE(Stored(dwarf, Prop_miner), 100.0f);
    EXPECT_GT(Stored(dwarf, Prop_miner), 99.0f);
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_ALL_SKILLS"));

    // Nothing without the skill, and nothing on a biome level.
    dwarf.GrowSkill(Prop_cook, 1.0f);
    // Work does not create a skill the dwarf lacks.
    EXPECT_EQ(dwarf.GetSkills().FindByFlag(Prop_cook), nullptr);
    BiomeLevel biome;
    GameSession::SetSource(&biome);
    Worker visitor;
    Give(visitor, "miner", 50.0f);
    visitor.GrowSkill(Prop_miner, 1.0f);
    EXPECT_FLOAT_EQ(Stored(visitor, Prop_miner), 50.0f);
}

TEST_F(WorkerSkillsTest, AWholePointShowsItsGainAndThreeMasteredSkillsUnlockTheAchievement)
{
    LibraryBonus(20.0f);
    Worker dwarf;
    dwarf.SetPosition(vec2f(30.0f, 40.0f));
    Give(dwarf, "archer", 100.0f);
    Give(dwarf, "cook", 100.0f);
    Give(dwarf, "miner", 99.9f);
    // 0.2 more: from 99.9 to 100.1, under the cap of 120.
    const float amount = 0.2f / ((120.0f - 99.9f) * 0.002f);
    // The distance is 20.1, so the amount comes to about 4.975 and the growth to 0.2. The whole
    // part goes from 99 to 100, which gives one text with +1 and makes the miner the third
    // mastered skill.
    dwarf.GrowSkill(Prop_miner, amount);
    EXPECT_NEAR(Stored(dwarf, Prop_miner), 100.1f, 1e-4f);
    ASSERT_EQ(texts.shown.size(), 1u);
    EXPECT_EQ(texts.shown[0].text, u"Miner +1");
    EXPECT_EQ(texts.shown[0].colour, Color4i(0, 255, 0, 255));
    EXPECT_EQ(texts.shown[0].at, vec2f(30.0f, 40.0f));
    EXPECT_TRUE(dwarf.GetFloatingText());
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_ALL_SKILLS"));
}

TEST_F(WorkerSkillsTest, AMasteredBattleSkillCountsInANetworkedGameOnlyAsTheOnlyMasteredOne)
{
    NetworkHelper::SetHlkClientExists(true);
    const int32_t before = StoreAchievements::GetStat(StoreAchievements::kStatGnomeKhird);
    struct Case
    {
        const char* what;
        const char* other;
        float otherValue;
        int32_t counted;
    };
    const Case cases[] = {
        {"the only mastered skill", "cook", 60.0f, 1},
        {"beside another mastered skill", "cook", 100.0f, 0},
    };
    int32_t expected = before;
    for (const Case& c : cases)
    {
        Worker dwarf;
        Give(dwarf, "swordsman", 99.0f);
        Give(dwarf, c.other, c.otherValue);
        // Set directly rather than by work, so that the call below is the only one that can raise
        // the statistic.
        dwarf.GetSkills().FindByFlag(Prop_swordsman)->value.Set(100.0f);
        dwarf.OnSkillRaised(Prop_swordsman);
        // The statistic is a running total, so the expectation is carried from case to case: one
        // more after the first, unchanged after the second.
        expected += c.counted;
        EXPECT_EQ(StoreAchievements::GetStat(StoreAchievements::kStatGnomeKhird), expected) << c.what;
    }
    // A skill that is no battle skill, and a game that is not networked, count nothing.
    Worker miner;
    Give(miner, "miner", 100.0f);
    miner.OnSkillRaised(Prop_miner);
    NetworkHelper::SetHlkClientExists(false);
    Worker fighter;
    Give(fighter, "swordsman", 100.0f);
    fighter.OnSkillRaised(Prop_swordsman);
    EXPECT_EQ(StoreAchievements::GetStat(StoreAchievements::kStatGnomeKhird), expected);
}

TEST_F(WorkerSkillsTest, SkillsMessageCarriesTheFirstThreeSkills)
{
    Worker dwarf;
    dwarf.SetIdentity(new BaseIdentifierItem(0x0102030405060708ull));
    Give(dwarf, "miner", 42.0f);
    dwarf.SendSkills();
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "single play sends nothing";

    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    dwarf.SendSkills();
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    // The three name hashes come first and then the three values, not in pairs. Unused places are
    // written as zeros, so the message has the same length however many skills the dwarf has.
    const Bytes expected = Bytes()
                               .U8(76)
                               .U64(0x0102030405060708ull)
                               .I32(static_cast<int32_t>(HashName("miner")))
                               .I32(0)
                               .I32(0)
                               .F32(42.0f)
                               .F32(0.0f)
                               .F32(0.0f);
    EXPECT_EQ(NetworkHelper::GetSentMessages()[0].bytes, expected.v);

    // A whole-point gain by work sends them too.
    dwarf.GrowSkill(Prop_miner, 20.0f);
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 2u);
}

TEST_F(WorkerSkillsTest, ARemoteCopyOfADwarfNeitherSendsItsSkillsNorCountsTheStatistic)
{
    NetworkLevel level;
    GameSession::SetSource(&level);
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    NetworkHelper::SetLocalPlayerIndex(1);
    struct Case
    {
        const char* what;
        int32_t owner;
        size_t messages;
        int32_t counted;
    } cases[] = {
        {"the dwarf of this machine", 1, 1, 1},
        {"another player's dwarf", 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NetworkHelper::GetSentMessages().clear();
        const int32_t before = StoreAchievements::GetStat(StoreAchievements::kStatGnomeKhird);
        Worker dwarf;
        dwarf.SetOwnerPlayerIndex(c.owner);
        // A lone mastered battle skill in a networked game, which would count by itself, so the
        // owner is the only thing that decides between the two cases.
        Give(dwarf, "swordsman", 100.0f);
        dwarf.OnSkillRaised(Prop_swordsman);
        EXPECT_EQ(NetworkHelper::GetSentMessages().size(), c.messages);
        EXPECT_EQ(StoreAchievements::GetStat(StoreAchievements::kStatGnomeKhird) - before, c.counted);
    }
}
} // namespace
