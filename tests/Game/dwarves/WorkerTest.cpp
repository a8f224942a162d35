// The dwarf as an object: its bases and defaults after construction, its creation and listing by
// the job system and what its destruction leaves there, the speed factor, the ammunition toggle and
// the own health its state message carries to its copies.
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/DynamicLighting.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"
#include "core/XmlLoader.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A game of the second network layer.
struct SecondLayerGame : GameSession::ISource
{
    // The other answers are empty or false, so the mode is all that sets this game apart.
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// Copies the four bytes instead of casting the pointer, because the offsets used here (21 and 25)
// are not aligned for a float. The caller must make sure that at + 4 does not pass the end of the
// bytes.
float FloatAt(const std::vector<uint8_t>& bytes, size_t at)
{
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Fixture with a small resource table, a 10 by 10 world and two creature definitions. Much of what
// the tests touch is global (job system, session source, network settings, shared dwarf tables),
// so TearDown puts it back for the next test.
class WorkerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The values are picked for the tests: speeds of 0.2 and 0.1 and a slowdown of 0.25 can be
        // told apart in a sum, and stray_arrow has the arrow property but is missing from the
        // bow's ammo list.
        Resources(R"(<resource name="stone"/>
            <resource name="boots" class="item" properties="speed=0.2"/>
            <resource name="ring" class="item" properties="speed=0.1"/>
            <resource name="plate" class="armor" properties="slowdown=0.25"/>
            <resource name="bow" class="weapon" properties="missile"><params><param name="ammo" value="arrow,fire_arrow"/></params></resource>
            <resource name="gun" class="weapon" properties="missile,pistol"/>
            <resource name="staff" class="weapon" properties="missile,magic_staff"/>
            <resource name="arrow" properties="arrow,infinity_count"/>
            <resource name="fire_arrow" properties="arrow"/>
            <resource name="stray_arrow" properties="arrow"/>
            <resource name="bullet" properties="bullet"/>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        world.Create(10, 10);
        // The female definition takes over the worker's and adds only the gender, so the health of
        // 40 is written once.
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="40"/>
            </params></creature><creature name="worker_female" from="worker"><params><gender value="female"/>
            </params></creature></creatures>)");
        // Dropped after the definitions are written, so that they are read through a fresh loader.
        XmlLoader::ReleaseInstance();
        manager = std::make_unique<GameObjectManager>();
    }
    void TearDown() override
    {
        manager.reset();
        AIManager::ReleaseInstance();
        // The source is a local variable of the test that set it and is gone by now, so the
        // session must not keep the pointer.
        GameSession::SetSource(nullptr);
        NetworkHelper::SetLocalPlayerIndex(0);
        DynamicLighting::ReleaseInstance();
        NetworkHelper::GetSentMessages().clear();
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    // The name must be one of the resources loaded in SetUp, because the result of the search is
    // dereferenced at once.
    static int32_t Index(const char* name) { return VoduvResource::FindByName(HashString(name))->index; }

    std::unique_ptr<GameObjectManager> manager;
};
} // namespace

TEST_F(WorkerTest, BothDefinitionsBuildTheSameDefaultDwarf)
{
    for (const char* name : {"worker", "worker_female"})
    {
        SCOPED_TRACE(name);
        Worker dwarf{String(name)};
        EXPECT_EQ(dwarf.GetCreatureName(), HashString(name));
        // -1 stands for no item, both for what a slot holds and for its default.
        for (int32_t slot = 0; slot < Worker::kSlotCount; ++slot)
        {
            EXPECT_EQ(dwarf.GetSlotItem(slot), -1);
            EXPECT_EQ(dwarf.GetSlotDefault(slot), -1);
        }
        EXPECT_EQ(dwarf.GetClickTarget(), (CellPos{0, 0}));
        EXPECT_EQ(dwarf.GetTask(), nullptr);
        EXPECT_EQ(dwarf.GetAssignment(), nullptr);
        EXPECT_TRUE(dwarf.GetCarried().empty());
        EXPECT_NE(dwarf.GetPathPlanner(), nullptr);
        EXPECT_EQ(dwarf.GetLayerMask(), 41);
        EXPECT_TRUE(dwarf.CanSwim());
        EXPECT_FALSE(dwarf.IsDiving());
        EXPECT_FLOAT_EQ(dwarf.GetThinkInterval(), 0.06f);
        EXPECT_EQ(dwarf.GetMonkKind(), -1);
        EXPECT_EQ(dwarf.GetSoulState(), 0);
        EXPECT_FLOAT_EQ(dwarf.GetChatCooldown(), 20.0f);
        EXPECT_FLOAT_EQ(dwarf.GetPlantingCooldown(0), -1.0f);
        EXPECT_FLOAT_EQ(dwarf.GetPlantingCooldown(1), -1.0f);
        EXPECT_EQ(dwarf.GetPlantingChoice(), -1);
        EXPECT_EQ(dwarf.GetHeldWeapon(), -1);
        EXPECT_EQ(dwarf.GetHeadgear(), -1);
        EXPECT_EQ(dwarf.GetAttachedWeapon(), -1);
        EXPECT_EQ(dwarf.GetRange(), 1) << "its light";
        EXPECT_EQ(dwarf.GetGender(), 0) << "nothing is read before LoadParams";
        // A dwarf is a creature of the combat layer: what finds creatures through it finds dwarves.
        GameObject* object = &dwarf;
        // The search starts from a plain GameObject pointer, so it has to find the combat layer
        // through the object's own bases and not through the static type.
        EXPECT_EQ(object->FindInParents<Battle>(), &dwarf);
    }
}

TEST_F(WorkerTest, TheJobSystemCreatesListsAndForgetsDwarves)
{
    AIManager* jobs = AIManager::Instance();
    // The flag picks the definition: false builds "worker", true "worker_female". The first call
    // also places the dwarf in a cell, the second does not.
    Worker* male = jobs->SpawnWorker(CellPos{3, 4}, false);
    Worker* female = jobs->CreateWorker(true);
    ASSERT_EQ(jobs->GetWorkers(), (std::vector<Worker*>{male, female}));
    EXPECT_EQ(male->GetCreatureName(), HashString("worker"));
    EXPECT_EQ(female->GetCreatureName(), HashString("worker_female"));
    EXPECT_EQ(female->GetGender(), 1) << "its definition was read";
    // The 40 comes from creatures.xml, so the job system has read the parameters, which the
    // constructor alone does not do.
    EXPECT_FLOAT_EQ(male->GetHealth(), 40.0f);
    EXPECT_EQ(male->GetOccupiedCell(), vec2i(3, 4));
    EXPECT_EQ(jobs->GetRecordedWorkerCount(), 2);
    EXPECT_GE(male->GetReactionTimer(), 3.0f) << "the colony grew: every dwarf dances";

    // Entries of the assignment pass that name a dwarf go with it; the others keep their order.
    for (Worker* dwarf : {male, female, male})
    {
        // The entries name male, female, male. Deleting the male must therefore take out the first
        // and the last and leave the middle one, which a removal that stops at the first match
        // would fail.
        Ref<AIManager::Candidate> entry(new AIManager::Candidate());
        entry->worker = dwarf;
        jobs->AddCandidate(entry);
    }
    // The destructor itself takes the dwarf out of the job system's lists; the test makes no other
    // call for it.
    delete male;
    EXPECT_EQ(jobs->GetWorkers(), (std::vector<Worker*>{female}));
    // Stops the test here if the count is wrong, since the next line reads entry 0.
    ASSERT_EQ(jobs->GetCandidates().size(), 1u);
    EXPECT_EQ(jobs->GetCandidates()[0]->worker, female);
    delete female;
    EXPECT_TRUE(jobs->GetCandidates().empty());
}

TEST_F(WorkerTest, TheSpeedFactorFollowsTheClickPathTheAccessoriesAndTheArmour)
{
    struct Case
    {
        const char* what;
        bool longPath;
        int32_t slot6;
        int32_t slot7;
        int32_t armour;
        // Bonuses add up first and the armour then scales the sum. Two accessories give 1 + 0.2 +
        // 0.1 = 1.3; a long path with boots and plate gives (1 + 0.3 + 0.2) * (1 - 0.25) = 1.125.
        float factor;
    };
    const int32_t boots = Index("boots"), ring = Index("ring"), plate = Index("plate");
    for (const Case& c : {Case{"plain", false, -1, -1, -1, 1.0f}, Case{"long click path", true, -1, -1, -1, 1.3f},
                          Case{"two accessories", false, boots, ring, -1, 1.3f},
                          Case{"accessory in another slot counts nothing", false, -1, -1, boots, 1.0f},
                          Case{"slowed by armour", true, boots, -1, plate, 1.5f * 0.75f}})
    {
        Worker dwarf;
        dwarf.SetLongClickPath(c.longPath);
        // Slots 6 and 7 are the ones whose speed counts. The boots put into slot 2 in the fourth
        // case leave the factor at 1.
        dwarf.SetSlotItem(6, c.slot6);
        dwarf.SetSlotItem(7, c.slot7);
        dwarf.SetSlotItem(2, c.armour);
        // Compared with a tolerance, because fractions such as 0.1 and 0.3 have no exact float
        // value and the sums may differ in the last digits.
        EXPECT_NEAR(dwarf.GetSpeedFactor(), c.factor, 1e-5f) << c.what;
    }
}

TEST_F(WorkerTest, AmmunitionBelongsToTheMissileWeaponsThatNameIt)
{
    const int32_t arrow = Index("arrow"), fire = Index("fire_arrow"), stray = Index("stray_arrow");
    EXPECT_EQ(Worker::GetAmmunitionGroup(Index("bow")), (std::vector<int32_t>{arrow, fire})) << "its \"ammo\" list";
    // The gun has no ammo list and still gets the bullet, while the staff, also a missile weapon
    // without a list, gets nothing. A resource that is no weapon and the index -1 give an empty
    // group as well.
    EXPECT_EQ(Worker::GetAmmunitionGroup(Index("gun")), (std::vector<int32_t>{Index("bullet")}));
    EXPECT_TRUE(Worker::GetAmmunitionGroup(Index("staff")).empty());
    EXPECT_TRUE(Worker::GetAmmunitionGroup(Index("boots")).empty());
    EXPECT_TRUE(Worker::GetAmmunitionGroup(-1).empty());

    Worker dwarf;
    EXPECT_FALSE(dwarf.ToggleAmmunition(fire)) << "nothing equipped takes it";
    EXPECT_TRUE(dwarf.GetChosenAmmunition().empty());
    dwarf.SetSlotItem(5, Index("bow"));
    EXPECT_FALSE(dwarf.ToggleAmmunition(stray)) << "the bow does not name it";
    // True means that the choice changed, whether the ammunition was added or taken out; false
    // means that no equipped weapon takes it and the list stays as it was.
    EXPECT_TRUE(dwarf.ToggleAmmunition(fire));
    EXPECT_TRUE(dwarf.ToggleAmmunition(arrow));
    // The list keeps the order of choosing: fire comes first here although the bow names the plain
    // arrow first.
    EXPECT_EQ(dwarf.GetChosenAmmunition(), (std::vector<int32_t>{fire, arrow}));
    EXPECT_TRUE(dwarf.ToggleAmmunition(fire));
    EXPECT_EQ(dwarf.GetChosenAmmunition(), (std::vector<int32_t>{arrow}));
    // The only one chosen: the list empties, and the group of an arrow (no weapon) gives nothing
    // back, so it stays empty.
    EXPECT_TRUE(dwarf.ToggleAmmunition(arrow));
    EXPECT_TRUE(dwarf.GetChosenAmmunition().empty());
    // Found through two slots: appended once per slot.
    dwarf.SetSlotItem(4, Index("bow"));
    EXPECT_TRUE(dwarf.ToggleAmmunition(fire));
    EXPECT_EQ(dwarf.GetChosenAmmunition(), (std::vector<int32_t>{fire, fire}));
}

TEST_F(WorkerTest, TheStateMessageCarriesTheDwarfsOwnHealthAndTheCopyFollowsItToItsDeath)
{
    SecondLayerGame game;
    GameSession::SetSource(&game);
    // The mode is set in the helper as well as in the session source above, so both give the same
    // answer.
    NetworkHelper::SetGameNetworkMode(GameSession::kNetworkSecondLayer);
    NetworkHelper::SetHlkClientExists(true);
    // The local player is 1. The dwarf owned by player 1 is therefore the original, and the one
    // owned by player 2 is a remote copy.
    NetworkHelper::SetLocalPlayerIndex(1);
    ASSERT_TRUE(NetNotifyFlag);
    AIManager* jobs = AIManager::Instance();
    constexpr uint64_t kId = 0x5151;
    Worker* owned = jobs->SpawnWorker(CellPos{3, 4}, false);
    owned->SetOwnerPlayerIndex(1);
    owned->SetIdentity(new BaseIdentifierItem(kId));
    // The copy is spawned with the id that the owned dwarf has just received, so the two stand for
    // one dwarf on two machines. This call can return null, hence the check that follows.
    Worker* copy = jobs->SpawnWorker(false, CellPos{3, 4}, kId, Color3i{}, 2, false, -1);
    ASSERT_NE(copy, nullptr);
    copy->SetOwnerPlayerIndex(2);
    ASSERT_FALSE(owned->IsRemoteReplica());
    ASSERT_TRUE(copy->IsRemoteReplica());
    // The copy plays the animation the owner names.
    for (Worker* dwarf : {owned, copy})
        if (dwarf->GetAnimations().empty())
            dwarf->GetAnimations().push_back(Ref<IAnimation>(new FakeAnimation()));

    // The owner's state messages, newest last.
    const auto states = []() {
        // Other messages can be in the sent list, so only those with the size and the first byte
        // of a state message count. The bytes are copied, so the result stays valid when more is
        // sent.
        std::vector<std::vector<uint8_t>> found;
        for (const NetworkHelper::SentMessage& sent : NetworkHelper::GetSentMessages())
            if (sent.bytes.size() == Battle::kStateMessageSize && sent.bytes[0] == Battle::kStateMessage)
                found.push_back(sent.bytes);
        return found;
    };
    // Drops what was sent while the dwarves were set up, so that the counts of 1 and 2 below cover
    // only the two explicit sends.
    NetworkHelper::GetSentMessages().clear();
    owned->SetHealth(25.0f, 40.0f);
    owned->SendNetState(1.0f);
    std::vector<std::vector<uint8_t>> sent = states();
    ASSERT_EQ(sent.size(), 1u);
    // Health and maximum are two floats in a row: bytes 21 to 24 hold the 25, bytes 25 to 28 the
    // 40.
    EXPECT_FLOAT_EQ(FloatAt(sent[0], 21), 25.0f) << "the dwarf's own health, not the creature base's";
    EXPECT_FLOAT_EQ(FloatAt(sent[0], 25), 40.0f);
    ASSERT_TRUE(copy->HandleNetMessage(sent[0].data(), sent[0].size()));
    EXPECT_FLOAT_EQ(copy->GetHealth(), 25.0f) << "the copy's health bar shows the owner's health";
    EXPECT_FLOAT_EQ(copy->GetMaxHealth(), 40.0f);

    // A blow the owner takes reaches the copy; at 0 the copy dies as its owner does.
    owned->SetHealth(0.0f, 40.0f);
    owned->SendNetState(1.0f);
    sent = states();
    // The list was not cleared in between, so the first message is still at index 0 and the new
    // one is at index 1.
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_TRUE(copy->HandleNetMessage(sent[1].data(), sent[1].size()));
    EXPECT_FLOAT_EQ(copy->GetHealth(), 0.0f);
    // The message brings the health down to 0; the death is checked only after the copy has had
    // one remote update, here a frame of a sixtieth of a second.
    copy->UpdateRemote(1.0f / 60.0f);
    EXPECT_FALSE(copy->IsAlive());

    // With local player 0 neither dwarf belongs to the local player while it is destroyed. Both
    // are deleted here, before TearDown releases the job system they are listed in.
    NetworkHelper::SetLocalPlayerIndex(0);
    delete copy;
    delete owned;
}
