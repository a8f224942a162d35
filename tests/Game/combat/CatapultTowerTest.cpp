// The catapult tower: the ring and the densest group, hidden cells, the arc test and its higher
// tries, the ball held in the cup and thrown on the skeleton's events, the death and break-up, the
// record, message 46, the aim point's network parameter and the codes a copy reports.
#include "Source/Game/combat/CatapultTowerEntity.h"
#include "Source/Game/combat/CombatTypes.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// A monster of the registry at a cell's centre.
class Monster : public GameObject, public IEnemyBase
{
public:
    // The cell has to be set before the rectangle is built, because the rectangle's centre is read
    // from the transform's position. Kind, side and type code together make it a hostile zombie of
    // another clan, so the tests vary just its place, its cell's flags or its type.
    Monster(int32_t x, int32_t y) : GameObject(true, false)
    {
        // Layer 0x8 is the same bit that an attackable behaviour puts on its owner's layer mask
        // when it starts.
        SetLayerMask(0x8);
        GetTransform()->SetCell(x, y);
        GetSizeRect() = BBox(GetTransform()->GetPosition(), vec2f(40.0f, 40.0f), vec2f(0.5f, 0.5f));
        SetKind(kHostile);
        SetSide(kClanOther);
        SetTypeCode(Combat::kTypeZombie);
    }
};

// "attack" (0.5 s) loads at 0.1 s and throws at 0.3 s; "death" lasts 0.5 s.
const char* const kCatapultJson = R"({
  "bones": [{"name": "root"}, {"name": "cup", "parent": "root", "x": 20, "y": 50}],
  "events": [{"name": "charge"}, {"name": "throw"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "attack", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}],
     "events": [{"time": 0.1, "name": "charge"}, {"time": 0.3, "name": "throw"}]},
    {"name": "death", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]}
  ]
})";

// Builds one item template whose parameters tie it to the skeleton above: the ball sits in the
// slot "cup", "charge" loads it and "throw" releases it. The count is passed as text so that a
// fraction such as "2.5" can be tried. The ring runs from radius 5 to radius2 10, in cells.
std::string Catapult(const std::string& name, const std::string& count)
{
    return R"(<item name=")" + name + R"(" spine="catapult" spine_ani="idle" properties="catapult_tower,healt=70,)" +
           R"(radius=5,radius2=10,time=1,count=)" + count +
           R"("><params><param name="core_slot" value="cup"/><param name="charge_event" value="charge"/>)"
           R"(<param name="attack_event" value="throw"/></params><states>)"
           R"(<state name="idle" ani="idle" loop="true"/><state name="attack" ani="attack" next_state="idle"/>)"
           R"(<state name="death" ani="death"/></states></item>)";
}

class CatapultTowerTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: the animator is released before the skeleton and its list are written and
    // made again after them, so no instance from an earlier test is in use. The item templates
    // name the spine "catapult", so they are loaded last, and the world is created once they are
    // known.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/catapult/catapult.json", kCatapultJson);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><catapult path="spine/catapult" json="catapult.json"/></animations>)");
        Resources("");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        SpineAnimator::Instance();
        dir.Write("data/items.xml", "<items>" + Catapult("catapult", "3") + Catapult("single", "1") +
                                        Catapult("fraction", "2.5") +
                                        R"(<item name="catapult_ball" properties="magic_fireball,healt=-5"/>)"
                                        "</items>");
        // Three catapults differ in "count" alone: "catapult" wants 3 monsters, "single" wants 1
        // and "fraction" wants 2.5. The fourth template, "catapult_ball", is the magic fireball
        // that the charge event loads.
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 40);
        rock = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
        // The colony has explored the whole world.
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                world.GetCell(x, y)->flags &= static_cast<uint16_t>(~0x2u);
        // The object manager is made after the world exists and before a test places or spawns
        // something; Spawn depends on it.
        manager = new GameObjectManager();
        EnemyManager::Instance();
    }
    // The world's entities go first, while both managers still exist, and the singletons follow,
    // so that the next test starts with fresh ones.
    void TearDown() override
    {
        world.ClearContents();
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        WorldDataTest::TearDown();
    }
    // Puts the catapult in cell (10, 20), the origin of the distances used in these tests. The
    // cast gives null when the template produced another class, which is why the callers assert on
    // the result.
    CatapultTowerEntity* Place(const char* name)
    {
        return dynamic_cast<CatapultTowerEntity*>(
            world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{10, 20}, nullptr, -1));
    }
    // The pending objects are flushed at once, so that a search made directly after the spawn can
    // see the monster without a frame passing in between.
    Monster* Spawn(int32_t x, int32_t y)
    {
        auto* monster = new Monster(x, y);
        manager->FlushPending();
        return monster;
    }
    // A cell is 60 units wide, so the centre of (17, 20) is (1050, 1230).
    vec2f Centre(int32_t x, int32_t y) const { return vec2f((x + 0.5f) * 60.0f, (y + 0.5f) * 60.0f); }
    // Advances the skeletons before the entities, so an entity's update sees the animation time of
    // the same frame.
    void Step(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            SpineAnimator::Instance()->Update(dt);
            const auto& entities = world.GetItemEntities();
            // The list is indexed and its size read again on every pass, because a throw puts the
            // ball into this same list while the frames run; an iterator could be left dangling by
            // that growth.
            for (size_t e = 0; e < entities.size(); ++e)
                entities[e]->Update(dt);
        }
    }
    // Compares addresses, so it tells whether this very entity is in the list, not whether an
    // equal one is.
    bool InWorld(const ItemEntity* entity) const
    {
        const auto& placed = world.GetItemEntities();
        return std::any_of(placed.begin(), placed.end(),
                           [entity](const Ref<ItemEntity>& held) { return held.Get() == entity; });
    }
    GameObjectManager* manager = nullptr;
    int16_t rock = -1;
};

TEST_F(CatapultTowerTest, OnlyMonstersInTheRingOnExploredCellsCount)
{
    // The template with a count of 1 is used so that a lone monster is enough to be aimed at, and
    // the result depends on its distance and its cell alone.
    CatapultTowerEntity* catapult = Place("single");
    ASSERT_NE(catapult, nullptr) << "the world makes a catapult for a \"catapult_tower\" template";
    ASSERT_TRUE(catapult->Precache());
    EXPECT_EQ(catapult->GetRadius(), 5);
    EXPECT_EQ(catapult->GetRadius2(), 10);
    EXPECT_FLOAT_EQ(catapult->GetHealth(), 70.0f);
    struct Case
    {
        int32_t dx;
        bool hidden;
        bool counted;
    };
    // With the ring from 5 to 10 cells, 4 is too near, 7 is inside, 10 lies on the outer edge and
    // still counts, and 11 is too far. The last case repeats 7 on a cell that is not explored.
    const Case cases[] = {{4, false, false}, {7, false, true}, {10, false, true}, {11, false, false}, {7, true, false}};
    int32_t row = 0;
    for (const Case& c : cases)
    {
        // Each case alone in the registry: the others are killed off.
        Monster* monster = Spawn(10 + c.dx, 20 + row);
        // Sets the bit 0x2 that SetUp cleared on the whole map, which makes this one cell
        // unexplored again.
        if (c.hidden)
            world.SetCellFlags(10 + c.dx, 20 + row, 0x2);
        // With no valid aim the search answers (0, 0), which is not the cell of a monster here, so
        // the comparison below fails as the uncounted cases expect.
        const vec2i aim = catapult->FindAimCell();
        EXPECT_EQ(aim == monster->GetCell(), c.counted) << c.dx << (c.hidden ? " hidden" : "");
        // The dead monster stays in the registry but drops out of the search, so the next case is
        // not disturbed by it.
        monster->SetAlive(false);
        // The row alternates between 20 and 21. The distances of 4 and 10 are therefore measured
        // straight along row 20, and the explored 7 at (17, 21) does not share its cell with the
        // hidden 7 at (17, 20).
        row = row == 0 ? 1 : 0;
    }
}

TEST_F(CatapultTowerTest, TheFirstOfTheDensestGroupIsTheAimOnceEnoughAreThere)
{
    CatapultTowerEntity* catapult = Place("catapult");
    CatapultTowerEntity* fraction = Place("fraction");
    ASSERT_TRUE(catapult->Precache());
    ASSERT_TRUE(fraction->Precache());
    // The lone monster is spawned before the group, so a search that simply took the first monster
    // in the ring would answer with the wrong cell. Both stand exactly 7 cells from the catapult.
    Monster* lone = Spawn(17, 20);
    Monster* first = Spawn(10, 27);
    (void)lone;
    EXPECT_EQ(catapult->FindAimCell(), vec2i(0, 0)) << "two are fewer than \"count\" 3";
    EXPECT_EQ(fraction->FindAimCell(), vec2i(0, 0)) << "a \"count\" of 2.5 asks for three";
    // The group is now (10, 27), (11, 27) and (11, 28), about 7, 7.1 and 8.1 cells away, so the
    // whole of it lies inside the ring.
    Spawn(11, 27);
    Spawn(11, 28);
    // The lone one counts itself; the first of the group counts the two after it.
    EXPECT_EQ(catapult->FindAimCell(), first->GetCell());
    EXPECT_EQ(fraction->FindAimCell(), first->GetCell());
}

TEST_F(CatapultTowerTest, TheArcTriesHigherTopsAndGivesUpUnderARoof)
{
    CatapultTowerEntity* catapult = Place("catapult");
    ASSERT_NE(catapult, nullptr);
    const vec2f target = Centre(17, 20);
    // The result is the height of the arc's top, negative because y grows downwards, and 0 stands
    // for no usable arc. A target 100 units away is less than two cells off.
    EXPECT_EQ(catapult->ComputeApex(catapult->GetTransform()->GetPosition() + vec2f(100.0f, 0.0f)), 0)
        << "too close for an arc";
    EXPECT_EQ(catapult->ComputeApex(target), -120) << "open sky";
    // A block where the lowest arc tops out, halfway between.
    world.GetCell(14, 18)->front = rock;
    // Measured from the centre of row 20, y 1230, the first top of 120 reaches 1110, inside row 18
    // (1080 to 1140) where the block is. The next try is one cell higher, at 1050 in row 17, and
    // passes over it.
    EXPECT_EQ(catapult->ComputeApex(target), -180);
    // A roof two rows above the catapult: no arc clears it.
    for (int32_t x = 5; x < 25; ++x)
        world.GetCell(x, 18)->front = rock;
    EXPECT_EQ(catapult->ComputeApex(target), 0);
}

TEST_F(CatapultTowerTest, TheChargeEventLoadsABallIntoTheCupAndTheAttackEventThrowsIt)
{
    CatapultTowerEntity* catapult = Place("catapult");
    ASSERT_NE(catapult, nullptr);
    // The three stand on the left, 6 to about 7.1 cells away. That satisfies the count of 3, and
    // (3, 20) comes first in the densest group, so it becomes the target.
    for (const vec2i cell : {vec2i(3, 20), vec2i(3, 21), vec2i(4, 20)})
        Spawn(cell.x, cell.y);
    // One frame is enough to find the target and enter the attack; the first search does not wait
    // for the template's time of 1 s.
    Step(0.05f);
    EXPECT_TRUE(catapult->IsState(CatapultTowerEntity::kAttack));
    EXPECT_EQ(catapult->GetTargetPoint(), Centre(3, 20));
    EXPECT_EQ(catapult->GetApex(), -120);
    // The charge at 0.1 s of the attack; the catapult turns to its target while it attacks.
    Step(0.05f, 3);
    EXPECT_TRUE(catapult->IsFacingLeft());
    // The test keeps its own reference, so the ball stays valid after the catapult lets go of it
    // at the throw.
    Ref<ItemEntity> ball = catapult->GetBall();
    ASSERT_NE(ball, nullptr);
    auto* fireball = dynamic_cast<MFireball*>(ball.Get());
    ASSERT_NE(fireball, nullptr);
    EXPECT_FALSE(InWorld(ball.Get())) << "the held ball waits out of the world's list";
    // The ball gets the arc height when it is loaded, before the throw, and it equals the top that
    // was computed for the target.
    EXPECT_FLOAT_EQ(fireball->GetArcHeight(), -120.0f);
    EXPECT_EQ(fireball->GetAttacker(), static_cast<IEnemyBase*>(catapult));
    // The throw at 0.3 s.
    Step(0.05f, 4);
    // The catapult gives up its reference at the throw, and the ball moves into the world's list,
    // where the normal entity updates reach it.
    EXPECT_EQ(catapult->GetBall(), nullptr);
    EXPECT_TRUE(InWorld(ball.Get()));
    EXPECT_TRUE(fireball->IsLaunched());
    EXPECT_EQ(fireball->GetTarget(), Centre(3, 20));
    // The attack ends and leads back to idle; no search ran meanwhile.
    Step(0.05f, 6);
    EXPECT_FALSE(catapult->IsState(CatapultTowerEntity::kAttack));
}

TEST_F(CatapultTowerTest, AtNoHealthItPlaysItsDeathAndThenBreaksUp)
{
    CatapultTowerEntity* catapult = Place("catapult");
    ASSERT_NE(catapult, nullptr);
    Step(0.05f);
    // A hit of 100 is more than the 70 health of the template, and the death state begins inside
    // this call, without waiting for an update.
    catapult->ApplyDamage(nullptr, 100.0f, 0);
    EXPECT_TRUE(catapult->IsState(CatapultTowerEntity::kDeath));
    EXPECT_FALSE(catapult->HasCrashed());
    EXPECT_FALSE(catapult->OnCrash()) << "a second death changes nothing";
    // After 0.2 s the 0.5 s death animation is still running; the four frames further down bring
    // it to 0.6 s, and then the catapult breaks up and is marked for removal.
    Step(0.1f, 2);
    EXPECT_FALSE(catapult->HasCrashed());
    Step(0.1f, 4);
    EXPECT_TRUE(catapult->HasCrashed());
    EXPECT_TRUE(catapult->IsRemoveMarked());
}

TEST_F(CatapultTowerTest, ALoadKeepsTheHealthTakesTheTemplatesMaximumAndStartsTheStatesAgain)
{
    CatapultTowerEntity* saved = Place("catapult");
    // Neither value equals the template's 70, so after the load it is plain which number came from
    // the record and which from the template.
    saved->SetHealth(30.0f);
    saved->SetMaxHealth(99.0f);
    MemoryByteStream out;
    saved->SaveState(out);
    // The record opens with two 32-bit floats in little-endian order, the health and then the
    // maximum.
    EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + 8),
              testsupport::Bytes().F32(30.0f).F32(99.0f).v);
    // This catapult is built by hand instead of through the world, so it needs its world and its
    // item before the load and before Precache.
    Ref<CatapultTowerEntity> loaded(new CatapultTowerEntity());
    loaded->SetWorld(&world);
    loaded->SetItem(world.FindItem(HashString("catapult")));
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(loaded->LoadState(in));
    // The load must use up the record exactly; a byte too many or too few would shift whatever
    // follows it in a save.
    EXPECT_EQ(in.Position(), out.Bytes().size());
    // Precache runs after the load and must leave the loaded health of 30 alone, while it replaces
    // the recorded maximum of 99 with the template's 70.
    ASSERT_TRUE(loaded->Precache());
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 30.0f);
    EXPECT_FLOAT_EQ(loaded->GetMaxHealth(), 70.0f);
    EXPECT_TRUE(loaded->IsState(HashString("idle")));

    // Five bytes hold the health and one byte of the maximum, so the stream ends in the middle of
    // a field and the load has to report failure.
    MemoryByteStream shortened(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + 5));
    Ref<CatapultTowerEntity> cut(new CatapultTowerEntity());
    cut->SetItem(world.FindItem(HashString("catapult")));
    EXPECT_FALSE(cut->LoadState(shortened));

    // This project's files from before the catapult's record hold a plain entity's.
    Ref<ItemEntity> plain(new ItemEntity());
    plain->SetWorld(&world);
    plain->SetItem(world.FindItem(HashString("catapult")));
    plain->SetCellXY(6, 7);
    MemoryByteStream plainOut;
    plain->SaveState(plainOut);
    // For the rest of the test, loads see this older save version, which makes the catapult read
    // the layout of a plain entity. The position check below shows that it reads no catapult
    // fields beyond it.
    const FileUtils::LoadVersionScope scope(SaveVersion::kColonyTowersMissing);
    Ref<CatapultTowerEntity> old(new CatapultTowerEntity());
    old->SetWorld(&world);
    old->SetItem(world.FindItem(HashString("catapult")));
    MemoryByteStream oldIn(plainOut.Bytes());
    ASSERT_TRUE(old->LoadState(oldIn));
    EXPECT_EQ(oldIn.Position(), plainOut.Bytes().size());
    EXPECT_EQ(old->GetCellPos(), vec2i(6, 7));
}

TEST_F(CatapultTowerTest, TheCopyTakesTheFacingOfMessage46AndTheAimPointOfItsParameter)
{
    CatapultTowerEntity* copy = Place("catapult");
    ASSERT_NE(copy, nullptr);
    // Flag 1 turns the entity into a copy, which shows at once in the type code it reports.
    copy->SetFlag(1);
    EXPECT_EQ(copy->GetType(), CatapultTowerEntity::kReplicaType);
    // A full message is 11 bytes: the id, the 8-byte identifier of the target entity, the facing
    // and one more byte. The resize cuts the message when a smaller size is asked for.
    const auto record = [&](uint8_t id, uint8_t facing, size_t size) {
        std::vector<uint8_t> bytes = testsupport::Bytes().U8(id).U64(copy->GetIdentifier()).U8(facing).U8(0).v;
        bytes.resize(size, 0);
        return bytes;
    };
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool handled;
        bool facingLeft;
    };
    // The cases build on one another because the facing persists. The first turns the copy left; a
    // wrong id and a message one byte short both ask for right and must leave it facing left; the
    // last is valid and turns it right.
    const Case cases[] = {
        {record(46, 1, 11), true, true},
        {record(47, 0, 11), false, true},
        {record(46, 0, 10), false, true},
        {record(46, 0, 11), true, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(copy->HandleNetMessage(c.bytes.data(), c.bytes.size()), c.handled);
        EXPECT_EQ(copy->IsFacingLeft(), c.facingLeft);
    }

    const uint32_t aim = HashString(CatapultTowerEntity::kAimParam).Hash();
    // Receiving the aim point also computes the arc for it, so the copy gets the same -120 under
    // open sky as the arc test, without the height being sent.
    copy->ReceiveParam(aim, NetParamValue::FloatPair(Centre(17, 20).x, Centre(17, 20).y));
    EXPECT_EQ(copy->GetTargetPoint(), Centre(17, 20));
    EXPECT_EQ(copy->GetApex(), -120);
    copy->ReceiveParam(aim, NetParamValue::FloatPair(std::numeric_limits<float>::quiet_NaN(), 0.0f));
    EXPECT_EQ(copy->GetTargetPoint(), Centre(17, 20)) << "a point that is no number is dropped";

    // The owner's setter marks the pair dirty only when it changes, or when forced.
    CatapultTowerEntity* owner = Place("catapult");
    owner->SetVec2Param(aim, 1.0f, 2.0f, false);
    EXPECT_TRUE(owner->IsParamDirty(aim));
    // Sending clears the dirty mark, so the next two calls show the difference between setting an
    // equal pair normally and setting it with force.
    owner->SendDirtyParams();
    owner->SetVec2Param(aim, 1.0f, 2.0f, false);
    EXPECT_FALSE(owner->IsParamDirty(aim));
    owner->SetVec2Param(aim, 1.0f, 2.0f, true);
    EXPECT_TRUE(owner->IsParamDirty(aim));
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(owner->GetVec2Param(aim, x, y));
    EXPECT_EQ(vec2f(x, y), vec2f(1.0f, 2.0f));
}

TEST_F(CatapultTowerTest, TheColonysTowersDwarvesAndPetsAreNeverAttacked)
{
    CatapultTowerEntity* catapult = Place("catapult");
    ASSERT_NE(catapult, nullptr);
    EXPECT_EQ(catapult->GetType(), CatapultTowerEntity::kTowerType);
    EXPECT_EQ(catapult->GetClan(), IEnemyBase::kClanColony);
    struct Case
    {
        int32_t type;
        bool attacked;
    };
    // Codes 1 and 4121 are a dwarf and the tesla tower (0x1019), both refused, while 41 (0x29) is
    // the friend kind and may be attacked.
    const Case cases[] = {{Combat::kTypeZombie, true},
                          {4123, false},
                          {1, false},
                          {4121, false},
                          {4146, false},
                          {1072, false},
                          {41, true}};
    for (const Case& c : cases)
    {
        // The monster is hostile and of another clan in each case, so the type code alone decides.
        // It stands in cell (0, 0), far outside the ring, which shows that CanAttack does not test
        // the distance.
        Monster other(0, 0);
        other.SetTypeCode(c.type);
        EXPECT_EQ(catapult->CanAttack(&other), c.attacked) << c.type;
    }
    EXPECT_FALSE(catapult->CanAttack(catapult));
    EXPECT_FALSE(catapult->CanAttack(nullptr));
}
} // namespace
