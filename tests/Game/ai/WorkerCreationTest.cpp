// New dwarves: the kind check, the starting kit and its helmet alternation, biome games, names from
// empty lists, the profession, the colony count and the replicas of other players' dwarves.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct BiomeSource : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkAlone; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return true; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

constexpr const char* kWorkers = R"(
    <creature name="worker"><params><ai value="worker"/><healt value="40"/></params></creature>
    <creature name="worker_female" from="worker"><params><gender value="female"/></params></creature>)";

class WorkerCreationTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="cap" class="helmet" properties="base_helmet"/>
            <resource name="boots" class="boots" properties="base_cloth"/>
            <resource name="skirt" class="boots" properties="base_cloth,female"/>
            <resource name="tunic" class="armor" properties="base_cloth"/>
            <resource name="dagger" class="weapon" properties="base_weapon"/>)");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        dir.Write(Skills::kFile, R"(<skills><skill name="miner" title="Miner"/></skills>)");
        Skills::LoadDefinitions();
        Creatures(kWorkers);
        Names("Ori\nNori\n", "Dis\n");
        objects = std::make_unique<GameObjectManager>();
        Random::Seed(11);
    }
    void TearDown() override
    {
        GameSession::SetSource(nullptr);
        objects.reset();
        AIManager::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    void Creatures(const std::string& inner)
    {
        dir.Write("data/creatures.xml", "<creatures>" + inner + "</creatures>");
        XmlLoader::ReleaseInstance();
    }
    void Names(const std::string& male, const std::string& female)
    {
        dir.Write(AIManager::kMaleNamesFile, male);
        dir.Write(AIManager::kFemaleNamesFile, female);
        AIManager::Instance()->LoadNames();
    }
    static int32_t Index(const char* name) { return VoduvResource::FindByName(HashString(name))->index; }
    static bool Wears(const Worker& dwarf, const char* name)
    {
        for (int32_t item : dwarf.GetEquipped())
            if (item == Index(name))
                return true;
        return false;
    }

    std::unique_ptr<GameObjectManager> objects;
};

TEST_F(WorkerCreationTest, OnlyAKindWhoseAiIsExactlyWorkerIsCreated)
{
    Creatures(std::string(kWorkers) + R"(
        <creature name="upper"><params><ai value="Worker"/></params></creature>
        <creature name="longer"><params><ai value="workers"/></params></creature>
        <creature name="none"/>)");
    AIManager* jobs = AIManager::Instance();
    for (const char* kind : {"upper", "longer", "none", "missing"})
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(jobs->CreateWorker(String(kind), CellPos{3, 3}, true), nullptr);
    }
    EXPECT_TRUE(jobs->GetWorkers().empty());
    Worker* dwarf = jobs->CreateWorker(String("worker"), CellPos{3, 4}, true);
    ASSERT_NE(dwarf, nullptr);
    EXPECT_EQ(dwarf->GetOccupiedCell(), vec2i(3, 4));
    ASSERT_EQ(jobs->GetWorkers().size(), 1u);
    EXPECT_EQ(jobs->GetRecordCounters().dwarfNumberCounter, 1);
    // The random profession: the only skill, at 10.
    ASSERT_EQ(dwarf->GetSkills().GetEntries().size(), 1u);
    EXPECT_EQ(dwarf->GetSkills().GetEntries()[0].definition->name, "miner");
    EXPECT_FLOAT_EQ(dwarf->GetSkills().GetEntries()[0].value.Get(), 10.0f);
}

TEST_F(WorkerCreationTest, WithOneHelmetDwarvesAlternateBetweenItAndNoneStartingWithTheHelmet)
{
    AIManager* jobs = AIManager::Instance();
    EXPECT_EQ(jobs->GetLastStartingHelmet(), -1);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        Worker* dwarf = jobs->CreateWorker(String("worker"), CellPos{2 + i, 4}, false);
        ASSERT_NE(dwarf, nullptr);
        EXPECT_EQ(Wears(*dwarf, "cap"), i % 2 == 0);
        // The rest of the kit: a male dwarf never gets the female clothes.
        EXPECT_TRUE(Wears(*dwarf, "boots"));
        EXPECT_FALSE(Wears(*dwarf, "skirt"));
        EXPECT_TRUE(Wears(*dwarf, "tunic"));
        EXPECT_TRUE(Wears(*dwarf, "dagger"));
    }
}

TEST_F(WorkerCreationTest, DisabledItemsAreNotHandedOutAndWithoutHelmetsNoneIsChosen)
{
    VoduvResource::Get(Index("cap"))->enabled = 0;
    VoduvResource::Get(Index("boots"))->enabled = 0;
    AIManager* jobs = AIManager::Instance();
    for (int i = 0; i < 3; ++i)
    {
        Worker* dwarf = jobs->CreateWorker(String("worker"), CellPos{2 + i, 4}, false);
        ASSERT_NE(dwarf, nullptr);
        EXPECT_FALSE(Wears(*dwarf, "cap"));
        EXPECT_FALSE(Wears(*dwarf, "boots"));
        EXPECT_TRUE(Wears(*dwarf, "tunic"));
    }
    EXPECT_EQ(jobs->GetLastStartingHelmet(), -1);
}

TEST_F(WorkerCreationTest, ABiomeGameGivesOnlyTheWeaponAndSecondClothingAndDrawsNoName)
{
    BiomeSource biome;
    GameSession::SetSource(&biome);
    Worker* dwarf = AIManager::Instance()->CreateWorker(String("worker"), CellPos{3, 4}, false);
    ASSERT_NE(dwarf, nullptr);
    EXPECT_FALSE(Wears(*dwarf, "cap"));
    EXPECT_FALSE(Wears(*dwarf, "boots"));
    EXPECT_TRUE(Wears(*dwarf, "tunic"));
    EXPECT_TRUE(Wears(*dwarf, "dagger"));
    EXPECT_EQ(dwarf->GetDisplayName(), u"");
}

TEST_F(WorkerCreationTest, NamesComeFromTheListOfTheGenderAndEmptyListsGiveTheNamelessText)
{
    struct Case
    {
        const char* male;
        const char* female;
        std::u16string maleName;
        std::u16string femaleName;
    };
    const Case cases[] = {
        {"Ori\n", "Dis\n", u"Ori", u"Dis"},
        // No male names: everyone asks who they are.
        {"", "Dis\n", u"Who am I?", u"Who am I?"},
        // No female names while male names exist: the female dwarf takes the nameless text rather
        // than an index into an empty list.
        {"Ori\n", "", u"Ori", u"Who am I?"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.male);
        Names(c.male, c.female);
        AIManager* jobs = AIManager::Instance();
        Worker* male = jobs->CreateWorker(String("worker"), CellPos{3, 4}, false);
        Worker* female = jobs->CreateWorker(String("worker_female"), CellPos{4, 4}, false);
        ASSERT_NE(male, nullptr);
        ASSERT_NE(female, nullptr);
        EXPECT_EQ(male->GetDisplayName(), c.maleName);
        EXPECT_EQ(female->GetDisplayName(), c.femaleName);
        // A female dwarf may get the female clothes too.
        EXPECT_TRUE(Wears(*female, "boots") || Wears(*female, "skirt"));
    }
}

TEST_F(WorkerCreationTest, ANewDwarfBeyondTheRecordedCountRaisesItAndAlarmsTheAvailableDwarves)
{
    AIManager* jobs = AIManager::Instance();
    jobs->SetRecordedWorkerCount(1);
    Worker* first = jobs->CreateWorker(String("worker"), CellPos{3, 4}, false);
    ASSERT_NE(first, nullptr);
    // One living dwarf does not outnumber the recorded one: nobody reacts.
    EXPECT_EQ(jobs->GetRecordedWorkerCount(), 1);
    EXPECT_LT(first->GetReactionTimer(), 0.0f);
    Worker* second = jobs->CreateWorker(String("worker"), CellPos{4, 4}, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(jobs->GetRecordedWorkerCount(), 2);
    EXPECT_GE(first->GetReactionTimer(), 3.0f);
    EXPECT_GE(second->GetReactionTimer(), 3.0f);
}

TEST_F(WorkerCreationTest, AReplicaJoinsTheRemoteListWithItsIdentityAndLeavesItWhenDestroyed)
{
    AIManager* jobs = AIManager::Instance();
    Worker* replica = jobs->SpawnWorker(true, CellPos{5, 6}, 0x1122334455667788ull, Color3i{10, 20, 30}, 3, true, 0);
    ASSERT_NE(replica, nullptr);
    EXPECT_TRUE(jobs->GetWorkers().empty());
    ASSERT_EQ(jobs->GetRemoteWorkers().size(), 1u);
    EXPECT_EQ(replica->GetGender(), 1);
    EXPECT_EQ(replica->GetOccupiedCell(), vec2i(5, 6));
    ASSERT_NE(replica->GetIdentity(), nullptr);
    EXPECT_EQ(replica->GetIdentity()->GetIdentifier(), 0x1122334455667788ull);
    EXPECT_EQ(replica->GetDisplayName(), u"Dis");
    const AIManager::RemoteWorkerInfo* info = jobs->FindRemoteInfo(replica);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->owner, 3);
    EXPECT_EQ(info->colour, (Color3i{10, 20, 30}));
    // No starting kit for a replica: its owner's game sends what it wears.
    EXPECT_FALSE(Wears(*replica, "dagger"));

    Worker* unnamed = jobs->SpawnWorker(false, CellPos{6, 6}, 7, Color3i{}, 1, false, -1);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetDisplayName(), u"");
    delete replica;
    ASSERT_EQ(jobs->GetRemoteWorkers().size(), 1u);
    EXPECT_EQ(jobs->GetRemoteWorkers()[0], unnamed);
    EXPECT_EQ(jobs->FindRemoteInfo(replica), nullptr);
    delete unnamed;
}
} // namespace
