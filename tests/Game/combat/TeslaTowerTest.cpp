// The tesla tower: stacking on top of and under a stack, levels that fall with full health, the
// search (rats of any side, no angle limit), the chain's falling powers, strikes near and far from
// the view, the light at the target and the record in its older forms.
#include "Source/Game/combat/CombatTypes.h"
#include "Source/Game/combat/DefenceRecordVersions.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/TeslaTowerEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// Tesla towers are run in a real 40 by 40 cell world whose templates, skeleton and resources the
// fixture writes as files first. Towers come in through the world's own item placement, where
// stacking is settled, and creatures through the object manager, whose layer the target search
// reads. Time passes only when a test updates the animator and then the tower by hand, so each
// strike falls on a known step. The record test instead loads byte strings into fresh towers under
// different file versions. The animator and both managers are singletons, so every test has to
// release them.
static_assert(Combat::kTypeTeslaTower == TeslaTowerEntity::kTowerType);

// A creature of the quadtree's creature layer at a cell's centre.
class Creature : public GameObject, public IEnemyBase
{
public:
    // Kind, side and type are the three values the search tells targets by, so each test picks
    // them freely. The layer mask is the tower's own creature layer.
    Creature(int32_t x, int32_t y, int32_t hostility, int32_t side, int32_t type) : GameObject(true, false)
    {
        SetLayerMask(TeslaTowerEntity::kCreatureLayer);
        GetTransform()->SetCell(x, y);
        // The box is built from the transform's position, so the cell has to be set before it.
        GetSizeRect() = BBox(GetTransform()->GetPosition(), vec2f(40.0f, 40.0f), vec2f(0.5f, 0.5f));
        SetKind(hostility);
        SetSide(side);
        SetTypeCode(type);
    }
};

// "attack" fires "attack" at 0.25 s of its 0.5 s.
const char* const kTeslaJson = R"({
  "bones": [{"name": "root"}, {"name": "barrel", "parent": "root", "x": 12, "y": 40}],
  "events": [{"name": "attack"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "attack", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}],
     "events": [{"time": 0.25, "name": "attack"}]}
  ]
})";

// Tesla(1, 40, true) gives the item "tesla1s" with the spine attributes, and Tesla(2, 60, false)
// gives "tesla2" without them. Radius 4, time 2 and the colour are the same at every level, so the
// tests can expect them of a stack of any height.
std::string Tesla(int level, int health, bool skeleton)
{
    return "<item name=\"tesla" + std::to_string(level) + (skeleton ? "s" : "") + "\" " +
           (skeleton ? R"(spine="tesla" spine_ani="idle" )" : "") +
           "properties=\"tesla_tower=" + std::to_string(level) + ",healt=" + std::to_string(health) +
           R"(,radius=4,time=2,color=255|128|0"><params><param name="idle" value="idle"/>)"
           R"(<param name="attack" value="attack"/></params></item>)";
}

class TeslaTowerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The animator is released before the files are written and made again below, so that the
        // new one starts with this test's skeleton list in place.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/tesla/tesla.json", kTeslaJson);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><tesla path="spine/tesla" json="tesla.json"/></animations>)");
        Resources("");
        SpineAnimator::Instance();
        std::string spark;
        // One spark template for each tower level, all with healt=-10; the strikes of 10 expected
        // below rest on this number.
        for (int level = 1; level <= 3; ++level)
            spark += "<item name=\"tesla_spark" + std::to_string(level) +
                     "\" properties=\"magic_spark,creature=creature,healt=-10\"/>";
        // The skeletal tower first: a stack takes the last template of its level.
        dir.Write("data/items.xml", "<items>" + Tesla(1, 40, true) + Tesla(1, 40, false) + Tesla(2, 60, false) +
                                        Tesla(3, 80, false) + spark + "</items>");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 40);
        // The creatures need a manager to be flushed into. TearDown deletes it through
        // InstanceIfExists and not through this pointer.
        manager = new GameObjectManager();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // The world's entities go first, while the managers they were made under still exist; the
        // base fixture goes last.
        world.ClearContents();
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // The result is null when the entity made is no tesla tower. A tower that joined a stack is
    // still returned, so a test can ask it for HasCrashed.
    TeslaTowerEntity* Place(const char* name, int32_t x, int32_t y)
    {
        return dynamic_cast<TeslaTowerEntity*>(
            world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{x, y}, nullptr, -1));
    }
    Creature* Spawn(int32_t x, int32_t y, int32_t hostility = IEnemyBase::kHostile,
                    int32_t side = IEnemyBase::kClanOther, int32_t type = IEnemyBase::kCategoryCreature)
    {
        auto* creature = new Creature(x, y, hostility, side, type);
        // No test here updates the manager, so the new creature is flushed in at once for the next
        // search to find it.
        manager->FlushPending();
        return creature;
    }
    // The animator moves before the tower, so the tower's update sees the events of the same
    // frame. Only this tower is updated; creatures stay where they were put.
    void Step(TeslaTowerEntity& tower, float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            SpineAnimator::Instance()->Update(dt);
            tower.Update(dt);
        }
    }
    GameObjectManager* manager = nullptr;
};

TEST_F(TeslaTowerTest, TowersMergeOnTopOfAStackAndUnderItsBaseUpToLevelThree)
{
    TeslaTowerEntity* base = Place("tesla1", 10, 20);
    ASSERT_NE(base, nullptr) << "the world makes a tesla tower for a \"tesla_tower\" template";
    EXPECT_EQ(base->GetLevel(), 1);
    // The stack check is already over when placing returns, with no frame run.
    EXPECT_FALSE(base->IsStackCheckPending());
    EXPECT_FLOAT_EQ(base->GetHealth(), 40.0f);

    TeslaTowerEntity* second = Place("tesla1", 10, 19);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->HasCrashed()) << "a tower that joins a stack goes";
    EXPECT_EQ(base->GetLevel(), 2);
    // The old entity lives on and changes its template; the new one only gives its level away.
    EXPECT_EQ(base->GetItem(), world.FindItem(HashString("tesla2")));
    // Joining gives the full health of level 2, which is 60, and not the sum of two towers of 40.
    EXPECT_FLOAT_EQ(base->GetHealth(), 60.0f);
    // Two levels of 60 make the height of 120. The stack covers rows 20 and 19, as y falls going
    // up, so row 18 is still outside.
    EXPECT_EQ(base->GetTargetSize(), vec2i(60, 120));
    EXPECT_TRUE(base->ContainsCell(vec2i(10, 19)));
    EXPECT_FALSE(base->ContainsCell(vec2i(10, 18)));

    TeslaTowerEntity* third = Place("tesla1", 10, 18);
    EXPECT_TRUE(third->HasCrashed());
    EXPECT_EQ(base->GetLevel(), 3);
    // Three levels from row 20 cover rows 20 to 18, so row 17 is the cell right on top and only
    // the level limit refuses it.
    TeslaTowerEntity* fourth = Place("tesla1", 10, 17);
    EXPECT_FALSE(fourth->HasCrashed()) << "a stack of three takes no more on top";
    EXPECT_EQ(base->GetLevel(), 3);
    TeslaTowerEntity* under = Place("tesla1", 10, 21);
    EXPECT_FALSE(under->HasCrashed()) << "nor under its base";
    EXPECT_EQ(base->GetLevel(), 3);

    // Under a stack of one: the stack grows downward onto the new tower's cell.
    TeslaTowerEntity* lone = Place("tesla1", 20, 20);
    TeslaTowerEntity* below = Place("tesla1", 20, 21);
    EXPECT_TRUE(below->HasCrashed());
    EXPECT_EQ(lone->GetLevel(), 2);
    // The older entity survives here too, but its base cell moves from row 20 to row 21.
    EXPECT_EQ(lone->GetCellPos(), vec2i(20, 21));
    // Beside a stack, or a row off: nothing.
    TeslaTowerEntity* beside = Place("tesla1", 21, 21);
    // The stack now covers rows 21 and 20, so a tower would have to stand in row 19 to join; row
    // 18 leaves one row free.
    TeslaTowerEntity* gap = Place("tesla1", 20, 18);
    EXPECT_FALSE(beside->HasCrashed());
    EXPECT_FALSE(gap->HasCrashed());
    EXPECT_EQ(lone->GetLevel(), 2);
}

TEST_F(TeslaTowerTest, ALevelFallsOffWithTheFullHealthOfTheLevelBelowAndTheLastDies)
{
    TeslaTowerEntity* stack = Place("tesla1", 10, 20);
    Place("tesla1", 10, 19);
    ASSERT_EQ(stack->GetLevel(), 2);
    // The damage of 100 is 40 more than the 60 health of level 2. The surplus is dropped: level 1
    // starts with its full 40.
    stack->ApplyDamage(nullptr, 100.0f, 0);
    EXPECT_EQ(stack->GetLevel(), 1);
    EXPECT_EQ(stack->GetItem(), world.FindItem(HashString("tesla1")));
    EXPECT_FLOAT_EQ(stack->GetHealth(), 40.0f);
    EXPECT_FLOAT_EQ(stack->GetMaxHealth(), 40.0f);
    EXPECT_FALSE(stack->HasCrashed());
    EXPECT_EQ(stack->GetAimState(), TeslaTowerEntity::kAimUnset) << "its looks are made again";
    // With no level left below, the same damage now ends the tower and marks it for removal.
    stack->ApplyDamage(nullptr, 100.0f, 0);
    EXPECT_TRUE(stack->HasCrashed());
    EXPECT_TRUE(stack->IsRemoveMarked());
}

TEST_F(TeslaTowerTest, TheSearchTakesRatsOfAnySideAndMonstersStraightAbove)
{
    TeslaTowerEntity* tower = Place("tesla1", 10, 20);
    ASSERT_NE(tower, nullptr);
    // The colony's creature and the harmless one stand one cell away, nearer than the monster
    // added next, so finding that monster proves both are passed over. The far one is five cells
    // off, beyond the radius of 4.
    Creature* friendly = Spawn(11, 20, IEnemyBase::kHostile, IEnemyBase::kClanColony);
    Creature* harmless = Spawn(9, 20, IEnemyBase::kHarmless);
    Creature* far = Spawn(15, 20);
    (void)friendly, (void)harmless, (void)far;
    Creature* above = Spawn(10, 17);
    EXPECT_EQ(tower->FindTarget(), above) << "no angle limit";
    // This rat is both harmless and of the colony, the two traits that ruled out the others, so
    // only its type can make it a target.
    Creature* rat = Spawn(10, 19, IEnemyBase::kHarmless, IEnemyBase::kClanColony, TeslaTowerEntity::kRatType);
    EXPECT_EQ(tower->FindTarget(), rat) << "a rat is a target whatever its side";
}

TEST_F(TeslaTowerTest, AStackOfThreeStrikesThreeMonstersAtFallingPowerOnItsTimer)
{
    TeslaTowerEntity* stack = Place("tesla1", 10, 20);
    Place("tesla1", 10, 19);
    Place("tesla1", 10, 18);
    ASSERT_EQ(stack->GetLevel(), 3);
    EXPECT_FLOAT_EQ(stack->GetReloadTime(), 2.0f);
    Creature* first = Spawn(12, 20);
    Creature* second = Spawn(14, 20);
    // This one stands six cells from the tower, beyond its radius of 4, so it can only be reached
    // through the chain.
    Creature* third = Spawn(16, 20);
    Step(*stack, 0.5f);
    EXPECT_EQ(stack->GetCurrentTarget(), first);
    EXPECT_EQ(stack->GetAimState(), TeslaTowerEntity::kAimAttack);
    // Far from the view: a strike once the timer passes "time" (2 s).
    Step(*stack, 0.5f, 3);
    // Four steps of 0.5 s make exactly 2 s, which is not yet past the reload time; the fifth step
    // brings the strike.
    EXPECT_FLOAT_EQ(first->GetDamageTaken(), 0.0f);
    Step(*stack, 0.5f);
    // Each further link keeps 0.8 of the power before it: 10, then 8, then 6.4.
    EXPECT_NEAR(first->GetDamageTaken(), 10.0f, 1e-4f);
    EXPECT_NEAR(second->GetDamageTaken(), 8.0f, 1e-4f);
    EXPECT_NEAR(third->GetDamageTaken(), 6.4f, 1e-4f);
    // The light stands at the target for 0.3 s, then goes back to (0, 0).
    EXPECT_EQ(stack->GetPosition(60), first->GetPosition());
    Step(*stack, 0.35f);
    EXPECT_EQ(stack->GetPosition(60), vec2f(0.0f, 0.0f));
    EXPECT_EQ(stack->DLight::GetColour(), Color3i(255, 128, 0));
    EXPECT_EQ(stack->GetRange(), 4);
}

TEST_F(TeslaTowerTest, NearTheViewItStrikesOnlyOnTheSkeletonsAttackEvent)
{
    // A screen this large brings the towers' cells near the view, which switches them from the
    // timer to the skeleton's event.
    world.SetScreenSize(40000, 30000);
    TeslaTowerEntity* plain = Place("tesla1", 10, 20);
    // The towers stand ten columns apart, so they do not stack, and each one's target is out of
    // the other's radius.
    TeslaTowerEntity* skeletal = Place("tesla1s", 20, 20);
    ASSERT_TRUE(plain->IsNearView());
    Creature* plainTarget = Spawn(12, 20);
    Creature* skeletalTarget = Spawn(22, 20);
    // Forty frames of 0.125 s make 5 s. The animator is updated once a frame for both towers;
    // calling Step for each would run it at double speed.
    for (int i = 0; i < 40; ++i)
    {
        SpineAnimator::Instance()->Update(0.125f);
        plain->Update(0.125f);
        skeletal->Update(0.125f);
    }
    // Five seconds are well past the reload time of 2 s, so the timer alone does not strike near
    // the view.
    EXPECT_FLOAT_EQ(plainTarget->GetDamageTaken(), 0.0f) << "no skeleton, no event";
    // Five seconds of an "attack" cycle of 0.5 s: about ten strikes of 10.
    EXPECT_GE(skeletalTarget->GetDamageTaken(), 90.0f);
    // Ten cycles give at most 100; a timer striking as well would go over it. The lower bound
    // leaves room for one cycle lost at the start.
    EXPECT_LE(skeletalTarget->GetDamageTaken(), 100.0f);
}

TEST_F(TeslaTowerTest, TheRecordIsReadInEachOfItsFormsAndTheMaximumIsTheTemplates)
{
    TeslaTowerEntity* saved = Place("tesla1", 10, 20);
    // A health of 25 differs from the template's 40, so the cases show whether it came from the
    // record or the template.
    saved->SetHealth(25.0f);
    MemoryByteStream out;
    saved->SaveState(out);
    const std::vector<uint8_t> battle = out.Bytes();
    // A plain item entity writes the placed entity's record alone, without the tower's own fields,
    // as some of the older forms hold it.
    Ref<ItemEntity> plain(new ItemEntity());
    plain->SetWorld(&world);
    plain->SetItem(world.FindItem(HashString("tesla1")));
    plain->SetCellXY(3, 4);
    MemoryByteStream plainOut;
    plain->SaveState(plainOut);
    const std::vector<uint8_t> entity = plainOut.Bytes();
    const auto join = [](std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        float health;
        // 0 means that the identifier is not checked.
        uint64_t id;
        // The placed entity's record written now reads to its end only in the current form.
        bool toTheEnd;
    };
    // The oldest forms hold an identifier, with or without a leading word, and give no health, so
    // the template's 40 is expected. In the last case the first eight bytes are replaced by a NaN
    // and 50: neither is taken over, and health and maximum both come out as 40.
    const Case cases[] = {
        {65, testsupport::Bytes().I32(7).I32(1234).v, 40.0f, 1234, true},
        {SaveVersion::kTeslaTowerNoLeadingWord, testsupport::Bytes().I32(99).v, 40.0f, 99, true},
        {67, join(testsupport::Bytes().I32(7).v, entity), 40.0f, 0, false},
        {68, join(testsupport::Bytes().I32(7).v, entity), 40.0f, 0, false},
        {SaveVersion::kTeslaTowerBattleRecord, battle, 25.0f, 0, false},
        {SaveVersion::kColonyTowersMissing, entity, 40.0f, 0, true},
        {SaveVersion::kCurrent, battle, 25.0f, 0, true},
        {SaveVersion::kCurrent,
         join(testsupport::Bytes().F32(std::nanf("")).F32(50.0f).v, {battle.begin() + 8, battle.end()}), 40.0f, 0,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The version holds until the end of this pass, so the shortened record below is read in
        // the same form.
        const FileUtils::LoadVersionScope scope(c.version);
        Ref<TeslaTowerEntity> loaded(new TeslaTowerEntity());
        loaded->SetWorld(&world);
        // The template is set before loading because the expected maximum of 40 comes from it.
        loaded->SetItem(world.FindItem(HashString("tesla1")));
        MemoryByteStream in(c.bytes);
        ASSERT_TRUE(loaded->LoadState(in));
        if (c.toTheEnd)
        {
            EXPECT_EQ(in.Position(), c.bytes.size());
        }
        EXPECT_FLOAT_EQ(loaded->GetHealth(), c.health);
        EXPECT_FLOAT_EQ(loaded->GetMaxHealth(), 40.0f);
        EXPECT_FALSE(loaded->IsStackCheckPending()) << "a loaded tower joins no stack";
        if (c.id != 0)
        {
            EXPECT_EQ(loaded->GetIdentifier(), c.id);
        }
        // The smallest record above has four bytes, so three cut every form short, and loading has
        // to report it.
        MemoryByteStream shortened(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + 3));
        Ref<TeslaTowerEntity> cut(new TeslaTowerEntity());
        cut->SetItem(world.FindItem(HashString("tesla1")));
        EXPECT_FALSE(cut->LoadState(shortened));
    }
}
} // namespace
