// The stay tower: its built-in states through hits and death, the standable cell two rows above
// it (free only while it dies), a second death, the state hash of its network state and its
// record, also in this project's files from before it was built.
#include "Source/Game/combat/StayTower.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/CollisionManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// Each animation lasts 0.5 s.
const char* const kStayJson = R"({
  "bones": [{"name": "root"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]},
    {"name": "on_attack", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]},
    {"name": "death", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]},
    {"name": "death_idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]}
  ]
})";

// Takes a stay tower through hits, death, network state and saved records. The fixture writes a
// skeleton with four animations of half a second and an item template, from which Place has the
// world make the tower. Step advances the shared animator and then the tower, and the end of an
// animation moves the tower on to its next state. Whether the tower carries bodies is asked of the
// CollisionManager by cell, not of the tower itself.
class StayTowerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // An animator left from before is dropped, so that the Instance call below makes a new one
        // once the skeleton and its list have been written.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/stay/stay.json", kStayJson);
        dir.Write("data/SpineAnimations.xml", R"(<animations><stay path="spine/stay" json="stay.json"/></animations>)");
        Resources("");
        SpineAnimator::Instance();
        // The fractional size is there to show the rounding to 60 by 120, and "healt=30" supplies
        // the health that the tests expect of a new tower.
        dir.Write("data/items.xml", R"(<items><item name="stay" spine="stay" spine_ani="idle" size="59.6,119.5" )"
                                    R"(properties="stay_tower,healt=30"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(20, 20);
        manager = new GameObjectManager();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // The entities go first, while the managers they were made under still exist.
        world.ClearContents();
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Gives null when the world makes another kind of entity for the template, so callers check
    // the result before using it. Each call uses the same cell, (5, 10).
    StayTower* Place()
    {
        return dynamic_cast<StayTower*>(
            world.CreateItemEntity(world.FindItem(HashString("stay")), CellPos{5, 10}, nullptr, -1));
    }
    void Step(StayTower& tower, float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The animator moves first, so the tower sees in the same frame that its animation has
            // ended.
            SpineAnimator::Instance()->Update(dt);
            tower.Update(dt);
        }
    }
    GameObjectManager* manager = nullptr;
};

TEST_F(StayTowerTest, HitsPlayTheirAnimationAndTheTopCellCarriesBodiesExceptDuringTheDeath)
{
    StayTower* tower = Place();
    ASSERT_NE(tower, nullptr) << "the world makes a stay tower for a \"stay_tower\" template";
    EXPECT_FLOAT_EQ(tower->GetHealth(), 30.0f);
    EXPECT_FLOAT_EQ(tower->GetMaxHealth(), 30.0f);
    EXPECT_EQ(tower->GetTargetSize(), vec2i(60, 120)) << "the template's size, rounded";
    EXPECT_EQ(tower->GetHostility(), IEnemyBase::kNeutral);
    EXPECT_EQ(tower->GetClan(), IEnemyBase::kClanIndependent);
    EXPECT_EQ(tower->GetType(), BattleEntity::kTypeCode);
    tower->Post(String("init"));
    Step(*tower, 0.1f);
    EXPECT_TRUE(tower->IsState(StayTower::kIdle));

    // The tower stands at (5, 10), so its floor is at (5, 8); the cells around that one and the
    // tower's own must not carry.
    const auto floorAt = [](int32_t x, int32_t y) {
        return CollisionManager::Query(vec2i(x, y)).code == CollisionHit::kFloor;
    };
    EXPECT_TRUE(floorAt(5, 8));
    for (const vec2i cell : {vec2i(5, 9), vec2i(5, 10), vec2i(5, 7), vec2i(4, 8), vec2i(6, 8)})
        EXPECT_FALSE(floorAt(cell.x, cell.y)) << cell.x << ", " << cell.y;

    tower->ApplyDamage(nullptr, 10.0f, 0);
    EXPECT_TRUE(tower->IsState(StayTower::kOnAttack));
    // Five steps of 0.125 s make 0.625 s, enough to run past the 0.5 s animation.
    Step(*tower, 0.125f, 5);
    EXPECT_TRUE(tower->IsState(StayTower::kIdle)) << "the hit's animation leads back to idle";

    tower->SetMarked(true);
    // The first hit left 30 - 10 = 20, so 25 is deadly. The short step that follows keeps the
    // tower inside its death animation, where the missing floor can be seen.
    tower->ApplyDamage(nullptr, 25.0f, 0);
    Step(*tower, 0.01f);
    EXPECT_TRUE(tower->IsState(StayTower::kDeath));
    EXPECT_FALSE(tower->IsMarked());
    EXPECT_FALSE(floorAt(5, 8)) << "the top gives way while the tower dies";
    Step(*tower, 0.125f, 5);
    EXPECT_TRUE(tower->IsState(StayTower::kDeathIdle));
    EXPECT_TRUE(floorAt(5, 8)) << "the wreck carries again";
    EXPECT_FALSE(tower->HasCrashed());
    EXPECT_FALSE(tower->IsRemoveMarked()) << "the wreck stays";

    // A second death changes nothing but the mark.
    tower->SetMarked(true);
    // Called on the wreck, this must not start the death again, which would take the floor away
    // once more.
    EXPECT_FALSE(tower->OnCrash());
    EXPECT_TRUE(tower->IsState(StayTower::kDeathIdle));
    EXPECT_FALSE(tower->IsMarked());
}

TEST_F(StayTowerTest, TheRegistryForgetsATowerThatIsGone)
{
    // Compared with the count from before, since other objects may be registered too. The
    // constructor adds the tower, and the end of the block drops its only reference and with it
    // the entry.
    const size_t before = CollisionManager::Objects.size();
    {
        Ref<StayTower> tower(new StayTower());
        EXPECT_EQ(CollisionManager::Objects.size(), before + 1);
    }
    EXPECT_EQ(CollisionManager::Objects.size(), before);
}

TEST_F(StayTowerTest, ACopyFollowsTheStateHashOfItsNetworkState)
{
    StayTower* owner = Place();
    StayTower* copy = Place();
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    owner->SetState(StayTower::kDeath);
    uint8_t state[8] = {};
    // The state takes four bytes; a smaller buffer gets nothing and the size returned is 0.
    EXPECT_EQ(owner->WriteNetState(state, 3), 0u);
    ASSERT_EQ(owner->WriteNetState(state, sizeof state), 4u);
    const uint32_t hash = StayTower::kDeath.Hash();
    // The hash is written with its lowest byte first. The top byte is widened to unsigned before
    // the shift, because shifting it as an int could run into the sign bit.
    EXPECT_EQ(state[0] | state[1] << 8 | state[2] << 16 | static_cast<uint32_t>(state[3]) << 24, hash);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    const std::vector<uint8_t> unknown{1, 2, 3, 4};
    // The accepted row comes last, so the state checked after the loop is the one it set.
    const Case cases[] = {
        {"three bytes", std::vector<uint8_t>(state, state + 3), false},
        {"a hash of no state", unknown, false},
        {"the death", std::vector<uint8_t>(state, state + 4), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(copy->ReadNetState(c.bytes.data(), c.bytes.size()), c.taken) << c.what;
    EXPECT_TRUE(copy->IsState(StayTower::kDeath));
    EXPECT_FALSE(copy->ReadNetState(nullptr, 4));
}

TEST_F(StayTowerTest, TheRecordKeepsTheStateAndHealthAndOlderOwnFilesLoadAsPlainEntities)
{
    StayTower* saved = Place();
    ASSERT_NE(saved, nullptr);
    saved->SetState(StayTower::kDeathIdle);
    // Differs from the template's 30, so the loaded 12 can only come from the record.
    saved->SetHealth(12.0f);
    MemoryByteStream out;
    {
        // The version holds until the end of this block, so it is over before the older one is set
        // further down.
        const FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        saved->SaveState(out);
        Ref<StayTower> loaded(new StayTower());
        loaded->SetWorld(&world);
        loaded->SetItem(world.FindItem(HashString("stay")));
        MemoryByteStream in(out.Bytes());
        ASSERT_TRUE(loaded->LoadState(in));
        // The record must be read to its last byte, or whatever follows it in a save would be read
        // from the wrong place.
        EXPECT_EQ(in.Position(), out.Bytes().size());
        EXPECT_FLOAT_EQ(loaded->GetHealth(), 12.0f);
        // Loading leaves the state pending and not yet entered, so the test asks for the pending
        // one.
        EXPECT_TRUE(loaded->GetPendingState().Hash() == StayTower::kDeathIdle.Hash());
        // Three bytes short, the record ends in the middle of its data and the load must report
        // failure.
        MemoryByteStream shortened(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().end() - 3));
        Ref<StayTower> cut(new StayTower());
        cut->SetItem(world.FindItem(HashString("stay")));
        EXPECT_FALSE(cut->LoadState(shortened));
    }
    // A file of this project from before the tower's record: a plain entity's record, fresh state.
    Ref<ItemEntity> plain(new ItemEntity());
    plain->SetWorld(&world);
    plain->SetItem(world.FindItem(HashString("stay")));
    plain->SetCellXY(7, 3);
    MemoryByteStream plainOut;
    plain->SaveState(plainOut);
    // The last version before the tower had its own record. With it the tower must read only the
    // plain entity's part, as the end position below confirms.
    const FileUtils::LoadVersionScope scope(SaveVersion::kColonyTowers - 1);
    Ref<StayTower> old(new StayTower());
    old->SetWorld(&world);
    old->SetItem(world.FindItem(HashString("stay")));
    MemoryByteStream in(plainOut.Bytes());
    ASSERT_TRUE(old->LoadState(in));
    EXPECT_EQ(in.Position(), plainOut.Bytes().size());
    EXPECT_EQ(old->GetCellPos(), vec2i(7, 3));
    // The old record holds no health for the tower, so this is the template's value.
    EXPECT_FLOAT_EQ(old->GetHealth(), 30.0f);
}
} // namespace
