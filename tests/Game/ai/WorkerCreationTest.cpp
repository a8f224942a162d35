// New dwarves: the kind check, the starting kit and its helmet alternation, biome games, names from
// empty lists, the profession, the colony count and the replicas of other players' dwarves.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A game on one machine with no peers whose level is a biome; every other question is answered
// with no, so the biome answer alone sets it apart from a plain game.
struct BiomeSource : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkAlone; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return true; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// A game of the second network layer on this machine.
struct HostedGameSource : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// Message 28: the owner's clock, the dwarf's id and its position.
std::array<uint8_t, 21> PositionMessage(float clock, uint64_t id, float x, float y)
{
    // The layout is the type in byte 0, the clock in bytes 1 to 4, the id in 5 to 12, x in 13 to
    // 16 and y in 17 to 20, which makes 21 bytes. The floats are copied in the machine's own byte
    // order, while the id is written lowest byte first: 0x4242 puts 0x42 in bytes 5 and 6 and zero
    // in the six after them.
    std::array<uint8_t, 21> message{};
    message[0] = 28;
    std::memcpy(&message[1], &clock, 4);
    for (int i = 0; i < 8; ++i)
        message[5 + i] = static_cast<uint8_t>(id >> (8 * i));
    std::memcpy(&message[13], &x, 4);
    std::memcpy(&message[17], &y, 4);
    return message;
}

// The female kind names no ai of its own. It passes the kind check only because it takes the ai
// value from the worker it is derived from.
constexpr const char* kWorkers = R"(
    <creature name="worker"><params><ai value="worker"/><healt value="40"/></params></creature>
    <creature name="worker_female" from="worker"><params><gender value="female"/></params></creature>)";

class WorkerCreationTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: resources, blocks, skills, creatures and names are written and loaded
    // before any dwarf can ask for them. The random generator is seeded last, so that each test
    // starts its draws from the same point.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // One item for each class keeps the random kit predictable. Boots are the exception: a
        // plain pair and a female one, so a male dwarf has one choice and a female dwarf two.
        Resources(R"(<resource name="cap" class="helmet" properties="base_helmet"/>
            <resource name="boots" class="boots" properties="base_cloth"/>
            <resource name="skirt" class="boots" properties="base_cloth,female"/>
            <resource name="tunic" class="armor" properties="base_cloth"/>
            <resource name="dagger" class="weapon" properties="base_weapon"/>)");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        // With a single skill in the file, the random profession can only be the miner.
        dir.Write(Skills::kFile, R"(<skills><skill name="miner" title="Miner"/></skills>)");
        Skills::LoadDefinitions();
        Creatures(kWorkers);
        Names("Ori\nNori\n", "Dis\n");
        objects = std::make_unique<GameObjectManager>();
        Random::Seed(11);
    }
    void TearDown() override
    {
        // The sources are locals of the test bodies and are gone by now, so the session must let
        // go of the pointer before anything else is torn down.
        GameSession::SetSource(nullptr);
        objects.reset();
        // Dropping the manager gives the next test fresh lists, counters and helmet choice; the
        // alternation test relies on this when it expects -1 at its start.
        AIManager::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    // Replaces the whole creature file, so a caller that still needs the base kinds must pass them
    // again. The loader is released so that the next lookup does not answer from an earlier file.
    void Creatures(const std::string& inner)
    {
        dir.Write("data/creatures.xml", "<creatures>" + inner + "</creatures>");
        XmlLoader::ReleaseInstance();
    }
    // Writes both lists and loads them at once. Loading replaces the earlier names: an empty text
    // leaves that gender without names, even when SetUp had given it some.
    void Names(const std::string& male, const std::string& female)
    {
        dir.Write(AIManager::kMaleNamesFile, male);
        dir.Write(AIManager::kFemaleNamesFile, female);
        AIManager::Instance()->LoadNames();
    }
    // The result of the search is used without a check, so the name must be one of the resources
    // written in SetUp.
    static int32_t Index(const char* name) { return VoduvResource::FindByName(HashString(name))->index; }
    // Equipment is held as resource indices, so the name is turned into its index and compared
    // with each worn item.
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
    // The four ways to fail: a capital letter, a longer word that begins with "worker", a kind
    // without parameters, and a kind that is not in the file.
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
    // The four refused kinds came first, so a count of 1 also shows that a refusal uses up no
    // dwarf number.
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
        // Dwarves 0, 2 and 4 wear the cap and dwarves 1, 3 and 5 go without: having no helmet
        // takes its own turn in the rotation.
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
    // With no helmet to hand out the choice never moves on from -1, even after three dwarves.
    EXPECT_EQ(jobs->GetLastStartingHelmet(), -1);
}

TEST_F(WorkerCreationTest, ABiomeGameGivesOnlyTheWeaponAndSecondClothingAndDrawsNoName)
{
    BiomeSource biome;
    // The source has to be in place before the dwarf is created, because kit and name are settled
    // during creation.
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
    // The first two fields are the contents of the name files, the last two the names expected
    // from them. No list holds more than one name, so the random draw has one possible result.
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
        // The dwarves of the earlier cases still stand on these two cells; creation does not
        // refuse a cell that is taken.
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
    // With 1 recorded, the first dwarf makes one living against one recorded and changes nothing.
    // The second makes two against one: the record rises to 2 and both dwarves, the new one
    // included, get a reaction time of at least 3. A negative timer means that no reaction is
    // running.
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
    // The first argument makes the replica female, so the last one, 0, picks the first female
    // name, "Dis". The second replica below passes false and -1 at the end and stays without a
    // name.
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
    // Destroying a replica takes it out of the remote list and drops its owner record as well,
    // while the other replica keeps its place.
    delete replica;
    ASSERT_EQ(jobs->GetRemoteWorkers().size(), 1u);
    EXPECT_EQ(jobs->GetRemoteWorkers()[0], unnamed);
    EXPECT_EQ(jobs->FindRemoteInfo(replica), nullptr);
    delete unnamed;
}

TEST_F(WorkerCreationTest, AnotherPlayersDwarfFollowsItsOwnersPositionsAndNeverRunsTheColonysUpdate)
{
    HostedGameSource hosted;
    GameSession::SetSource(&hosted);
    NetworkHelper::SetGameNetworkMode(GameSession::kNetworkSecondLayer);
    NetworkHelper::SetHlkClientExists(true);
    // The local player is 1 and the dwarf's owner is 2, so this game holds only a copy of it.
    NetworkHelper::SetLocalPlayerIndex(1);
    AIManager* jobs = AIManager::Instance();
    constexpr uint64_t kId = 0x4242;
    Worker* copy = jobs->SpawnWorker(false, CellPos{2, 2}, kId, Color3i{}, 2, false, -1);
    ASSERT_NE(copy, nullptr);
    // The appearance record names the owner (message 31 carries it).
    copy->SetOwnerPlayerIndex(2);
    ASSERT_TRUE(copy->IsRemoteReplica());
    EXPECT_TRUE(copy->IsUpdatedByOwner()) << "the job manager updates the copy, not the object manager";
    EXPECT_EQ(jobs->FindIdleCreatureAt(CellPos{2, 2}, nullptr), copy) << "a colony dwarf steps around it";

    const float dt = 1.0f / 60.0f;
    // Both managers run in each frame, as the copy must be moved by exactly one of them. If both
    // moved it, the first step below would be 5 units instead of 2.5.
    const auto frame = [&]() {
        objects->Update(dt);
        jobs->Update(dt);
    };
    frame();
    const vec2f start = copy->GetExactPosition();
    // The owner walks 30 units to the right over 0.2 s of its clock, in two reports.
    ASSERT_TRUE(copy->HandleNetMessage(PositionMessage(5.0f, kId, start.x + 15.0f, start.y).data(), 21));
    // No frame runs between the two reports, so the copy still stands at its start when the second
    // arrives. Its speed is the whole distance left over the time between the reports, 30 / 0.2 =
    // 150 units a second, and not the 15 units between the reported points, which would give 1.25
    // a frame.
    ASSERT_TRUE(copy->HandleNetMessage(PositionMessage(5.2f, kId, start.x + 30.0f, start.y).data(), 21));
    frame();
    const float first = copy->GetExactPosition().x;
    // The 30 units at 30 / 0.2 units a second: 2.5 units in the first frame.
    EXPECT_NEAR(first, start.x + 2.5f, 1e-3f) << "the copy walks towards the owner's newest position";
    // The walk needs 0.2 s, about 12 frames. The rest of the 90 show that the copy stops at the
    // reported position and does not run past it.
    for (int n = 0; n < 90; ++n)
        frame();
    EXPECT_NEAR(copy->GetExactPosition().x, start.x + 30.0f, 0.1f);
    EXPECT_FLOAT_EQ(copy->GetExactPosition().y, start.y);
    // Sixty frames of the colony dwarf's own update would have aged it.
    EXPECT_EQ(copy->GetAge(), 0.0f);
    EXPECT_TRUE(jobs->GetWorkers().empty());

    // The owner's dwarf dies: the copy dies with it and leaves the list of copies.
    copy->SetHealth(0.0f, 40.0f);
    for (int n = 0; n < 5; ++n)
        frame();
    EXPECT_TRUE(copy->IsDead());
    EXPECT_TRUE(jobs->GetRemoteWorkers().empty());
    EXPECT_EQ(jobs->FindRemoteInfo(copy), nullptr);

    // These settings belong to no object of the fixture and TearDown does not touch them, so the
    // test puts them back itself for the tests that follow.
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetGameNetworkMode(0);
    NetworkHelper::SetLocalPlayerIndex(0);
    // Death took the copy off the remote list but did not free it, so the test has to.
    delete copy;
}
} // namespace
