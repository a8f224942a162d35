// The enemy building: made by the world for its flag, its health with and without "healt", the
// first frame's idle and random skin, hits and a death that removes it only once its animation has
// played unhit, the state message, its network state and its record, also in this project's files
// from before it was built.
#include "Source/Game/races/StandartEnemyBuilding.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// "idle" loops for 1 s; the hit and the death last 0.5 s.
const char* const kBuildingJson = R"({
  "bones": [{"name": "root"}],
  "skins": [{"name": "default", "attachments": []}, {"name": "red", "attachments": []},
            {"name": "blue", "attachments": []}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1.0, "angle": 0}]}]},
    {"name": "on_attack", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]},
    {"name": "death", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]}
  ]
})";

using Building = StandartEnemyBuilding;

// Gives each test a 20 by 20 world and three building templates, "hut", "shed" and "plain_hut",
// that share one skeleton and differ in their health property and skin list.
class StandartEnemyBuildingTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: skeleton and animation list go to disk before the animator is made, the
    // templates are loaded before a building can be placed, and the object manager exists before
    // the first placement.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Drops an animator left over from an earlier test, so that the instance made below
        // belongs to the files written here.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/hut/hut.json", kBuildingJson);
        dir.Write("data/SpineAnimations.xml", R"(<animations><hut path="spine/hut" json="hut.json"/></animations>)");
        Resources(R"(<resource name="plank"/>)");
        SpineAnimator::Instance();
        // "hut" has a health of 30 and a skin list with empty parts, "shed" has neither, and
        // "plain_hut" has a skin list whose value is empty.
        dir.Write(
            "data/items.xml",
            R"(<items><item name="hut" spine="hut" spine_ani="idle" size="89.6,70.4" )"
            R"(properties="std_building,healt=30"><params><param name="random_skin" value="red,,blue,"/></params></item>)"
            R"(<item name="shed" spine="hut" spine_ani="idle" properties="std_building"/>)"
            R"(<item name="plain_hut" spine="hut" spine_ani="idle" properties="std_building">)"
            R"(<params><param name="random_skin" value=""/></params></item></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(20, 20);
        manager = new GameObjectManager();
        EnemyManager::Instance();
        // A fixed seed makes the random skins fall the same way on each run.
        Random::Seed(3);
    }
    // Empties the world while the object manager and the animator still exist, then drops the
    // singletons so that the next test starts with fresh ones.
    void TearDown() override
    {
        world.ClearContents();
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Puts a building in cell (5, 10), the same cell on each call. The cast gives null if the
    // world made an entity of another class, so callers check the result first.
    Building* Place(const char* name = "hut")
    {
        return dynamic_cast<Building*>(
            world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{5, 10}, nullptr, -1));
    }
    // Advances the animator before the building in each frame, so the building sees animation
    // progress of the same frame. The time that passes is dt times frames.
    void Step(Building& building, float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            SpineAnimator::Instance()->Update(dt);
            building.Update(dt);
        }
    }
    // A skeleton on which no skin was set has a null skin, which is reported here as "default".
    static std::string Skin(Building& building)
    {
        const Skel::Skeleton* skeleton = building.GetSkeleton()->GetInstance()->GetSkeleton();
        return skeleton && skeleton->GetSkin() ? skeleton->GetSkin()->GetName() : std::string("default");
    }
    GameObjectManager* manager = nullptr;
};

TEST_F(StandartEnemyBuildingTest, TheWorldMakesOneForTheFlagWithTheTemplatesHealthOrTheDefault)
{
    Building* hut = Place();
    ASSERT_NE(hut, nullptr) << "the world makes an enemy building for a \"std_building\" template";
    EXPECT_FLOAT_EQ(hut->GetHealth(), 30.0f);
    EXPECT_FLOAT_EQ(hut->GetMaxHealth(), 30.0f);
    // 89.6 by 70.4 tells rounding to nearest from cutting off, which would give 89, and from
    // rounding up, which would give 71.
    EXPECT_EQ(hut->GetTargetSize(), vec2i(90, 70)) << "the template's size, rounded";
    EXPECT_EQ(hut->GetType(), BattleEntity::kTypeCode);
    EXPECT_EQ(hut->GetHostility(), 8);
    Building* shed = Place("shed");
    ASSERT_NE(shed, nullptr);
    EXPECT_FLOAT_EQ(shed->GetHealth(), Building::kDefaultHealth);
    EXPECT_FLOAT_EQ(shed->GetMaxHealth(), Building::kDefaultHealth);
    // Without a template the building still has a target size of its own.
    Ref<Building> bare(new Building());
    EXPECT_EQ(bare->GetTargetSize(), vec2i(60, 60));
}

TEST_F(StandartEnemyBuildingTest, TheFirstFrameIdlesInOneOfTheListedSkinsOrTheDefaultOne)
{
    // Collects the skins of twelve buildings; both listed names must turn up and no third one.
    std::set<std::string> worn;
    for (int i = 0; i < 12; ++i)
    {
        Building* hut = Place();
        ASSERT_NE(hut, nullptr);
        // The skin and the first state are set up by the first update, not by the placement, so
        // one short frame has to pass before they are read.
        Step(*hut, 0.01f);
        EXPECT_TRUE(hut->IsState(Building::kIdle));
        worn.insert(Skin(*hut));
    }
    EXPECT_EQ(worn, (std::set<std::string>{"red", "blue"})) << "empty parts of the list are dropped";
    // Covers a missing "random_skin" parameter as well as one with an empty value.
    for (const char* name : {"shed", "plain_hut"})
    {
        Building* plain = Place(name);
        ASSERT_NE(plain, nullptr);
        Step(*plain, 0.01f);
        EXPECT_TRUE(plain->IsState(Building::kIdle)) << name;
        EXPECT_EQ(Skin(*plain), "default") << name;
    }
}

TEST_F(StandartEnemyBuildingTest, HitsFlinchAndTheDeathRemovesItOnlyOnceItHasPlayedUnhit)
{
    Building* hut = Place();
    ASSERT_NE(hut, nullptr);
    Step(*hut, 0.01f);
    // Leaves 20 of the 30 health, so this hit shows the flinch without leading to death.
    hut->ApplyDamage(nullptr, 10.0f, 0);
    EXPECT_TRUE(hut->IsState(Building::kOnAttack));
    // Five frames of 0.125 s make 0.625 s, past the end of the 0.5 s flinch.
    Step(*hut, 0.125f, 5);
    EXPECT_TRUE(hut->IsState(Building::kIdle)) << "the flinch leads back to idle";

    // The hit that empties the health shows the flinch until the next frame turns it to death.
    hut->ApplyDamage(nullptr, 25.0f, 0);
    EXPECT_TRUE(hut->IsState(Building::kOnAttack));
    Step(*hut, 0.01f);
    EXPECT_TRUE(hut->IsState(Building::kDeath));
    // 0.3 s of the 0.5 s death have played, too little for the removal mark.
    Step(*hut, 0.1f, 3);
    EXPECT_FALSE(hut->IsRemoveMarked());
    // A hit late in the death starts it again.
    hut->ApplyDamage(nullptr, 1.0f, 0);
    // A hit switches to the flinch even when the health is already used up; the next frame finds
    // it empty and enters the death again.
    EXPECT_TRUE(hut->IsState(Building::kOnAttack));
    Step(*hut, 0.01f);
    EXPECT_TRUE(hut->IsState(Building::kDeath));
    // Both stretches together exceed 0.6 s, so a death that had gone on from where it was would be
    // over by now. Counted from the restart it stands at 0.3 s.
    Step(*hut, 0.1f, 3);
    EXPECT_FALSE(hut->IsRemoveMarked()) << "the death restarted with the hit";
    EXPECT_FALSE(hut->HasCrashed());
    // Another 0.4 s bring the restarted death to 0.7 s, past its end.
    Step(*hut, 0.1f, 4);
    EXPECT_TRUE(hut->HasCrashed());
    EXPECT_TRUE(hut->IsRemoveMarked()) << "removed once the death has played";
}

TEST_F(StandartEnemyBuildingTest, TheStateMessageSwitchesByName)
{
    Building* hut = Place();
    ASSERT_NE(hut, nullptr);
    // The first frame sets the building up in idle, so the change seen below comes from the
    // message.
    Step(*hut, 0.01f);
    hut->OnMessage(String("state"), SimpleVariant("on_attack"));
    EXPECT_TRUE(hut->IsState(Building::kOnAttack));
    hut->OnMessage(String("state"), SimpleVariant(3));
    EXPECT_TRUE(hut->IsState(Building::kOnAttack)) << "not a text";
    // "idle" is a valid state name, so the building would leave the flinch here if the message's
    // own name were not checked.
    hut->OnMessage(String("other"), SimpleVariant("idle"));
    EXPECT_TRUE(hut->IsState(Building::kOnAttack));
}

// Only the owner gets a frame. The copy is never updated, so whatever set-up it shows must come
// from reading the network state.
TEST_F(StandartEnemyBuildingTest, ACopyIsSetUpBeforeItTakesItsFirstStateAndShortStatesAreIgnored)
{
    Building* owner = Place();
    Building* copy = Place();
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    Step(*owner, 0.01f);
    owner->SetState(Building::kOnAttack);
    uint8_t state[8] = {};
    // A buffer below four bytes gets nothing at all, not a part of the hash.
    EXPECT_EQ(owner->WriteNetState(state, 3), 0u);
    ASSERT_EQ(owner->WriteNetState(state, sizeof state), 4u);
    const uint32_t hash = Building::kOnAttack.Hash();
    // The hash travels lowest byte first. The top byte is cast to unsigned before its shift,
    // because shifting it as an int could reach the sign bit.
    EXPECT_EQ(state[0] | state[1] << 8 | state[2] << 16 | static_cast<uint32_t>(state[3]) << 24, hash);

    EXPECT_FALSE(copy->ReadNetState(state, 3));
    EXPECT_TRUE(copy->GetCurrentState().Text().empty()) << "three bytes are ignored, even the set-up";
    EXPECT_FALSE(copy->ReadNetState(nullptr, 4));
    // Long enough to be read but naming no state: the call returns false, yet the copy has been
    // set up by it, as its idle state and skin show.
    const uint8_t unknown[4] = {1, 2, 3, 4};
    EXPECT_FALSE(copy->ReadNetState(unknown, sizeof unknown));
    EXPECT_TRUE(copy->IsState(Building::kIdle)) << "set up first; a hash of no state then changes nothing";
    const std::string skin = Skin(*copy);
    EXPECT_TRUE(skin == "red" || skin == "blue") << skin;
    // The same four bytes the owner wrote are taken now, and the copy follows into the owner's
    // state.
    EXPECT_TRUE(copy->ReadNetState(state, 4));
    EXPECT_TRUE(copy->IsState(Building::kOnAttack));
}

TEST_F(StandartEnemyBuildingTest, TheRecordKeepsStateAndHealthAndOlderOwnFilesLoadAsPlainEntities)
{
    // The saved health of 12 differs from the template's 30, so the loaded value can only have
    // come from the record.
    Building* saved = Place();
    ASSERT_NE(saved, nullptr);
    Step(*saved, 0.01f);
    saved->SetState(Building::kDeath);
    saved->SetHealth(12.0f);
    MemoryByteStream out;
    {
        // The inner block ends this version scope before the older version is set further down.
        const FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        saved->SaveState(out);
        // Made outside the world's own factory, so it is given its world and template by hand
        // before the load.
        Ref<Building> loaded(new Building());
        loaded->SetWorld(&world);
        loaded->SetItem(world.FindItem(HashString("hut")));
        MemoryByteStream in(out.Bytes());
        ASSERT_TRUE(loaded->LoadState(in));
        // The load must use up the record exactly; in a save with more data behind it, a wrong
        // length would shift what is read next.
        EXPECT_EQ(in.Position(), out.Bytes().size());
        EXPECT_FLOAT_EQ(loaded->GetHealth(), 12.0f);
        // No frame has run on the loaded building, so the state is still pending and not yet the
        // current one.
        EXPECT_EQ(loaded->GetPendingState().Hash(), Building::kDeath.Hash());
        MemoryByteStream again;
        loaded->SaveState(again);
        // Saving before the first frame must write the pending state, or a building loaded and
        // saved again at once would lose its death.
        EXPECT_EQ(again.Bytes(), out.Bytes());
        // One cut falls right at the start and one three bytes before the end; both must fail the
        // load instead of leaving values half read.
        for (size_t cut : {size_t{2}, out.Bytes().size() - 3})
        {
            MemoryByteStream shortened(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + cut));
            Ref<Building> broken(new Building());
            broken->SetItem(world.FindItem(HashString("hut")));
            EXPECT_FALSE(broken->LoadState(shortened)) << cut;
        }
    }
    // A file of this project from before the building's record: a plain entity's record.
    Ref<ItemEntity> plain(new ItemEntity());
    plain->SetWorld(&world);
    plain->SetItem(world.FindItem(HashString("hut")));
    plain->SetCellXY(7, 3);
    MemoryByteStream plainOut;
    plain->SaveState(plainOut);
    // One version below the building's own record makes the load expect a plain entity's data.
    const FileUtils::LoadVersionScope scope(SaveVersion::kEnemyBuildingRecord - 1);
    Ref<Building> old(new Building());
    old->SetWorld(&world);
    old->SetItem(world.FindItem(HashString("hut")));
    MemoryByteStream in(plainOut.Bytes());
    ASSERT_TRUE(old->LoadState(in));
    // Nothing is read past the plain record, so no building fields are expected in a file this
    // old.
    EXPECT_EQ(in.Position(), plainOut.Bytes().size());
    EXPECT_EQ(old->GetCellPos(), vec2i(7, 3));
    // The old record holds no health, so the value is the template's 30.
    EXPECT_FLOAT_EQ(old->GetHealth(), 30.0f);
}
} // namespace
