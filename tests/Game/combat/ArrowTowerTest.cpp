// The arrow tower: the cone and the pose angles, the search in the object quadtree (nearest first,
// the first found on ties, only visible hostiles of the other side), shots far from the view on
// its timer and near it only on the skeleton's event, the health ratio at load, message 46 and
// the codes a copy reports.
#include "Source/Game/combat/ArrowTowerEntity.h"
#include "Source/Game/combat/CombatTypes.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/NetNotifyFlag.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// The shared type table and the tower class each declare this code, and the tests use them
// interchangeably. If the two drift apart, the build stops here instead of a target filter failing
// at run time.
static_assert(Combat::kTypeArrowTower == ArrowTowerEntity::kTowerType);

// Pi divided by 180: multiplying by it turns degrees into the radians that std::sin and std::cos
// take, so 30 becomes about 0.5236.
constexpr float kDegree = 0.017453292f;

// A monster of the quadtree: an object with the attackable interface of the given hostility and
// side.
class Monster : public GameObject, public IEnemyBase
{
public:
    // The type is set to a zombie because the target filter looks at the type as well as at
    // hostility and side. A test that needs another kind calls SetTypeCode afterwards.
    Monster(int32_t hostility, int32_t side) : GameObject(true, false)
    {
        SetKind(hostility);
        SetSide(side);
        SetTypeCode(Combat::kTypeZombie);
    }
    bool IsAlive() const override { return alive; }
    // Public so that a test can kill the monster by clearing it. The object itself stays where it
    // was, so a search still meets it and has to ask IsAlive.
    bool alive = true;
};

// "attack" fires "shoot" at 0.25 s of its 0.5 s.
const char* const kTowerJson = R"({
  "bones": [{"name": "root"}, {"name": "barrel", "parent": "root", "x": 10, "y": 20}],
  "events": [{"name": "shoot"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "attack", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}],
     "events": [{"time": 0.25, "name": "shoot"}]}
  ]
})";

// Builds one item element. Without a skeleton just the two spine attributes are left out; the
// params stay the same. All the aim params name the same "attack" animation, so the event comes at
// the same time whatever the pose.
std::string Tower(const std::string& name, const std::string& properties, bool skeleton,
                  const std::string& bullet = "arrow")
{
    // A raw literal ends at the first parenthesis followed by a quote. The attribute's opening
    // quote is therefore the last character of one literal and its closing quote the first
    // character of the next; keep both when editing the pieces.
    return R"(<item name=")" + name + R"(" )" + (skeleton ? R"(spine="tower" spine_ani="idle" )" : "") +
           R"(properties=")" + properties + R"("><params>
             <param name="idle" value="idle"/><param name="attack" value="attack"/>
             <param name="attack_up_30" value="attack"/><param name="attack_up_60" value="attack"/>
             <param name="attack_down_30" value="attack"/><param name="attack_down_60" value="attack"/>
             <param name="event_attack" value="shoot"/><param name="bullet" value=")" +
           bullet + R"("/>
             <param name="damage" value="7.5"/><param name="barrel_bone" value="barrel"/></params></item>)";
}

// Gives each test a small world with real templates, an object manager with its quadtree, and
// empty launch records. Place and Spawn put towers and monsters into it and Step drives the
// frames. Much of the state is static, so SetUp and TearDown both reset it.
class ArrowTowerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Dropped before the skeleton files are written and made again by Instance below, so the
        // animator of this test starts with its own files in place and keeps nothing from an
        // earlier test.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/tower/tower.json", kTowerJson);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><tower path="spine/tower" json="tower.json"/></animations>)");
        // "arrow" carries no light and "glow" does. Its 3 and 0.5 are the range and intensity that
        // the light test reads back from the missile.
        Resources(R"(<resource name="arrow"/><resource name="glow" properties="light=3,intensity=0.5"/>)");
        SpineAnimator::Instance();
        // Four templates: "tower" is the plain one, "strong" has 80 health for the load ratio,
        // "skeletal" adds the skeleton and so the attack event, and "lit" differs from "tower" in
        // its ammunition and in having no health entry. The key is spelled "healt" and must stay
        // so.
        dir.Write("data/items.xml", "<items>" + Tower("tower", "arrow_tower,healt=50,radius=5,time=2", false) +
                                        Tower("strong", "arrow_tower,healt=80", false) +
                                        Tower("skeletal", "arrow_tower,radius=5,time=2", true) +
                                        Tower("lit", "arrow_tower,radius=5,time=2", false, "glow") + "</items>");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 40);
        // The fixture keeps this pointer for flushing but does not delete it; TearDown deletes the
        // manager through InstanceIfExists.
        manager = new GameObjectManager();
        EnemyManager::Instance();
        // The list of launches is static and outlives a test. The tests count its entries and read
        // the first one, so it has to start empty.
        MissileWeapon::Launches().clear();
    }
    void TearDown() override
    {
        MissileWeapon::Launches().clear();
        // The world's contents go before the object manager is deleted, so the entities are
        // destroyed while the manager they live under still exists.
        world.ClearContents();
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        // Tests leave the role at JoinedClient when they finish. It is static, so without this
        // reset the next test's towers could report foreign codes.
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        WorldDataTest::TearDown();
    }
    // Towers always go to cell (10, 20), so two calls give two towers at the same spot that see
    // the same targets. The result is null when the template does not yield an arrow tower, which
    // is why callers assert on it.
    ArrowTowerEntity* Place(const char* name)
    {
        auto* tower = dynamic_cast<ArrowTowerEntity*>(
            world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{10, 20}, nullptr, -1));
        return tower;
    }
    // The centre of the tower's cell (10, 20).
    vec2f Centre() const { return vec2f(10.5f * 60.0f, 20.5f * 60.0f); }
    // The defaults make a monster that the tower may attack; a test changes one argument to spoil
    // one condition. The position is in world units, at 60 to a cell.
    Monster* Spawn(const vec2f& at, int32_t hostility = IEnemyBase::kHostile, int32_t side = IEnemyBase::kClanOther)
    {
        auto* monster = new Monster(hostility, side);
        monster->SetLayerMask(0x8);
        monster->GetTransform()->SetPosition(at);
        monster->GetSizeRect() = BBox(at, vec2f(40.0f, 40.0f), vec2f(0.5f, 0.5f));
        // New objects wait in a pending list. Without the flush a search right after Spawn would
        // not find the monster in the quadtree.
        manager->FlushPending();
        return monster;
    }
    // One frame advances the skeletons first and the entities second, so a tower's update comes
    // after the animation step of the same frame. The size is read again on each turn and entries
    // are reached by index, so entities added during an update do not break the loop.
    void Step(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            SpineAnimator::Instance()->Update(dt);
            const auto& entities = world.GetItemEntities();
            for (size_t e = 0; e < entities.size(); ++e)
                entities[e]->Update(dt);
        }
    }
    GameObjectManager* manager = nullptr;
};

TEST(ArrowTowerAngles, TheConeEndsAt55DegreesAndNeverHoldsTheColumn)
{
    struct Case
    {
        float dx;
        float dy;
        bool inside;
    };
    // The distance is the same on both sides of the border, so the angle alone decides. At 54
    // degrees the offsets are about 117.6 and 161.8, a ratio of 1.38; at 56 degrees 111.8 and
    // 165.8, a ratio of 1.48. The tangent of 55 degrees, 1.43, lies between.
    const float r = 200.0f;
    const Case cases[] = {
        {r, 0.0f, true},
        {-r, 0.0f, true},
        {r * std::cos(54.0f * kDegree), -r * std::sin(54.0f * kDegree), true},
        {-r * std::cos(54.0f * kDegree), r * std::sin(54.0f * kDegree), true},
        {r * std::cos(56.0f * kDegree), -r * std::sin(56.0f * kDegree), false},
        {0.0f, -r, false},
        {0.0f, r, false},
        {0.0f, 0.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArrowTowerEntity::InCone(c.dx, c.dy), c.inside) << c.dx << ", " << c.dy;
}

TEST(ArrowTowerAngles, ThePoseFollowsTheAngleAboveAndBelow)
{
    struct Case
    {
        float degrees;
        bool above;
        int32_t pose;
    };
    // The borders are at 20 and 40 degrees, and the rows sit 0.1 degree to either side of them,
    // because rounding could tip an exact value either way.
    const Case cases[] = {
        {0.0f, false, ArrowTowerEntity::kAimLevel},   {10.0f, true, ArrowTowerEntity::kAimLevel},
        {19.9f, true, ArrowTowerEntity::kAimLevel},   {20.1f, true, ArrowTowerEntity::kAimUp30},
        {30.0f, true, ArrowTowerEntity::kAimUp30},    {39.9f, true, ArrowTowerEntity::kAimUp30},
        {40.1f, true, ArrowTowerEntity::kAimUp60},    {80.0f, true, ArrowTowerEntity::kAimUp60},
        {30.0f, false, ArrowTowerEntity::kAimDown30}, {60.0f, false, ArrowTowerEntity::kAimDown60},
        {90.0f, false, ArrowTowerEntity::kAimDown60},
    };
    for (const Case& c : cases)
        for (float side : {1.0f, -1.0f})
        {
            // Each angle is tried to the right and to the left; mirroring dx must not change the
            // pose, as left and right are kept in the facing flag.
            const float dx = side * 300.0f * std::cos(c.degrees * kDegree);
            // World y grows downward, so a target above has a negative dy. For 30 degrees above,
            // dx is about 259.8 or -259.8 and dy is -150.
            const float dy = (c.above ? -1.0f : 1.0f) * 300.0f * std::sin(c.degrees * kDegree);
            EXPECT_EQ(ArrowTowerEntity::PoseFor(dx, dy), c.pose) << c.degrees << (c.above ? " above" : " below");
        }
    // Whole-number triangles of exactly 20 and 40 degrees are out of reach of floats; the borders
    // are compared as the angle computes: 3-4-5 gives 36.87 degrees, 4-3-5 gives 53.13.
    EXPECT_EQ(ArrowTowerEntity::PoseFor(4.0f, -3.0f), ArrowTowerEntity::kAimUp30);
    EXPECT_EQ(ArrowTowerEntity::PoseFor(3.0f, -4.0f), ArrowTowerEntity::kAimUp60);
    EXPECT_EQ(ArrowTowerEntity::PoseFor(0.0f, 0.0f), ArrowTowerEntity::kAimLevel) << "no angle at the aim point";
}

TEST_F(ArrowTowerTest, TheSearchTakesTheNearestVisibleHostileOfTheOtherSide)
{
    ArrowTowerEntity* tower = Place("tower");
    ASSERT_NE(tower, nullptr) << "the world makes an arrow tower for an \"arrow_tower\" template";
    EXPECT_EQ(tower->GetRadius(), 5);
    EXPECT_FLOAT_EQ(tower->GetReloadTime(), 2.0f);
    EXPECT_FLOAT_EQ(tower->GetHealth(), 50.0f);
    const vec2f c = Centre();
    // The monster in the column, the friendly, the harmless and the dead one all stand closer than
    // the expected target, at 60 to 70 units against about 124. If one filter failed, the search
    // would return its decoy.
    Monster* column = Spawn(c + vec2f(0.0f, -60.0f));
    Monster* friendly = Spawn(c + vec2f(60.0f, 0.0f), IEnemyBase::kHostile, IEnemyBase::kClanColony);
    Monster* harmless = Spawn(c + vec2f(-60.0f, 0.0f), IEnemyBase::kHarmless);
    Monster* dead = Spawn(c + vec2f(70.0f, 0.0f));
    dead->alive = false;
    // Outside the cone whichever point it is measured from: about 63 degrees from the cell's
    // centre and 56 from the aim point 30 units higher.
    Monster* steep = Spawn(c + vec2f(60.0f, -120.0f));
    Monster* far = Spawn(c + vec2f(240.0f, 0.0f));
    Monster* near = Spawn(c + vec2f(-120.0f, 30.0f));
    (void)column, (void)friendly, (void)harmless, (void)steep, (void)far;
    EXPECT_EQ(tower->FindTarget(), near)
        << "the column, the colony's side, the harmless, the dead and the steep are passed over";

    // With this one dead the steep monster, about 134 units from the centre, is still closer than
    // the one at 240. Getting the far one therefore shows that the cone is applied and not just
    // the distance.
    near->alive = false;
    EXPECT_EQ(tower->FindTarget(), far);
    Monster* ghost = Spawn(c + vec2f(180.0f, 10.0f), 16);
    EXPECT_EQ(tower->FindTarget(), ghost) << "ghosts are hostile to the tower";
}

TEST_F(ArrowTowerTest, OnEqualDistancesTheFirstFoundStays)
{
    ArrowTowerEntity* tower = Place("tower");
    ASSERT_NE(tower, nullptr);
    const vec2f c = Centre();
    // Both stand 120 units away at the same height, so their distances are equal and the order of
    // the quadtree query decides.
    Monster* first = Spawn(c + vec2f(120.0f, 0.0f));
    Monster* second = Spawn(c + vec2f(-120.0f, 0.0f));
    QuadTrees::QuadTree::PointList order;
    // Asks for the same cell and the template's radius of 5, on all layers, to learn the order in
    // which the two are met. That order belongs to the tree and need not be the order of spawning.
    GameObjectManager::GetQuadTree()->QueryCellRadius(tower->GetCellPos(), 5.0f, order, ~0u);
    const Monster* firstFound = nullptr;
    for (QuadTrees::IQuadTreePoint* point : order)
        if (auto* transform = dynamic_cast<Transform*>(point))
            if (auto* monster = dynamic_cast<Monster*>(transform->GetOwner()); monster && !firstFound)
                firstFound = monster;
    // Also fails when the query found neither monster; otherwise a null here could match a null
    // from FindTarget and the test would prove nothing.
    ASSERT_TRUE(firstFound == first || firstFound == second);
    EXPECT_EQ(tower->FindTarget(), firstFound);
}

TEST_F(ArrowTowerTest, FarFromTheViewItShootsOnItsTimerAtTheTarget)
{
    ArrowTowerEntity* tower = Place("tower");
    ASSERT_NE(tower, nullptr);
    // 30 degrees above the aim point, half a cell over the cell's centre.
    Monster* target = Spawn(Centre() + vec2f(-180.0f, -30.0f - 180.0f * std::tan(30.0f * kDegree)));
    Step(0.5f);
    EXPECT_EQ(tower->GetCurrentTarget(), target);
    EXPECT_EQ(tower->GetAimState(), ArrowTowerEntity::kAimUp30);
    EXPECT_EQ(tower->GetState(), ArrowTowerEntity::kAttackingState);
    // "time" 2: a shot once the timer passes 2 s, at frames of 0.5 s every 2.5 s.
    Step(0.5f, 19);
    // 20 frames of 0.5 s have run. After the fourth the timer stands at exactly 2 s, which is not
    // past it, so the shots fall on frames 5, 10, 15 and 20.
    ASSERT_EQ(MissileWeapon::Launches().size(), 4u);
    const MissileWeapon::Launch& shot = MissileWeapon::Launches().front();
    EXPECT_EQ(shot.shooter, static_cast<IEnemyBase*>(tower));
    EXPECT_EQ(shot.ammunition, world.FindResourceIndex(HashString("arrow")));
    EXPECT_FLOAT_EQ(shot.damage, 7.5f);
    EXPECT_EQ(shot.size, 50);
    EXPECT_FLOAT_EQ(shot.elevation, -0.02f);
    EXPECT_FLOAT_EQ(shot.hitChance, 1.0f);
    EXPECT_EQ(shot.fullAccuracyCells, 5);
    EXPECT_FLOAT_EQ(shot.to.x, target->GetPosition().x);
    EXPECT_FLOAT_EQ(shot.from.y, tower->GetTransform()->GetPosition().y + 30.0f) << "no skeleton: no barrel bone";
    EXPECT_TRUE(tower->IsFacingLeft());

    // Without a target the tower stands idle and its timer rests.
    target->alive = false;
    // Five frames make 2.5 s, enough for another shot if the timer were still running.
    Step(0.5f, 5);
    EXPECT_EQ(tower->GetCurrentTarget(), nullptr);
    EXPECT_EQ(tower->GetAimState(), ArrowTowerEntity::kAimIdle);
    EXPECT_EQ(tower->GetShotTimer(), 0.0f);
}

TEST_F(ArrowTowerTest, AShiningAmmunitionLightsItsMissile)
{
    ArrowTowerEntity* plain = Place("tower");
    ArrowTowerEntity* lit = Place("lit");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(lit, nullptr);
    Spawn(Centre() + vec2f(180.0f, 0.0f));
    // Six frames make 3 s. Both towers reload in 2 s and shoot once, at 2.5 s; their next shots
    // would come at 5 s, so two missiles are expected.
    Step(0.5f, 6);
    std::vector<const MissileWeapon*> missiles(MissileWeapon::InFlight().begin(), MissileWeapon::InFlight().end());
    ASSERT_EQ(missiles.size(), 2u);
    size_t litMissiles = 0;
    for (const MissileWeapon* missile : missiles)
    {
        const DLightPos* light = missile->GetLight();
        if (missile->GetShooter() != static_cast<IEnemyBase*>(lit))
        {
            EXPECT_EQ(light, nullptr) << "a plain arrow has no light";
            continue;
        }
        ++litMissiles;
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->GetRange(), 3);
        EXPECT_FLOAT_EQ(light->GetIntensity(), 0.5f);
        // The resource gives a range and an intensity but no colour, so white is what a light gets
        // by default.
        EXPECT_EQ(light->GetColour(), Color3i(255, 255, 255));
        EXPECT_TRUE(light->IsActive());
        EXPECT_EQ(light->GetPosition(60), missile->GetTransform()->GetPosition());
    }
    EXPECT_EQ(litMissiles, 1u);
}

TEST_F(ArrowTowerTest, NearTheViewItShootsOnlyOnTheAttackEvent)
{
    // A screen wider than the whole world: every tower is near the view.
    world.SetScreenSize(40000, 30000);
    ArrowTowerEntity* plain = Place("tower");
    ArrowTowerEntity* skeletal = Place("skeletal");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(skeletal, nullptr);
    // A precondition: were the tower far from the view, its timer would fire and the count of zero
    // below would mean something else.
    ASSERT_TRUE(plain->IsNearView());
    Spawn(Centre() + vec2f(180.0f, 0.0f));
    // Ten seconds: the plain tower, without a skeleton, never sees the event; the skeletal one
    // shoots once per "attack" cycle of 0.5 s.
    Step(0.125f, 80);
    size_t plainShots = 0;
    size_t skeletalShots = 0;
    for (const MissileWeapon::Launch& shot : MissileWeapon::Launches())
        (shot.shooter == static_cast<IEnemyBase*>(plain) ? plainShots : skeletalShots) += 1;
    // On its timer this tower would have fired four times in the ten seconds, so zero shows that
    // the timer does not shoot near the view.
    EXPECT_EQ(plainShots, 0u);
    // A cycle is four frames of 0.125 s, so 80 frames hold 20 cycles and at most 20 shots. The
    // lower bound leaves room for the frames in which the tower turns from idle to attacking.
    EXPECT_GE(skeletalShots, 18u);
    EXPECT_LE(skeletalShots, 20u);
    EXPECT_FALSE(skeletal->IsFacingLeft());
}

// The record is the attackable entity's; the health keeps its ratio against the template's
// "healt"; a maximum of 0 or one that is no finite number keeps the full "healt".
TEST_F(ArrowTowerTest, TheLoadedHealthKeepsItsRatioToTheTemplatesHealth)
{
    ArrowTowerEntity* saved = Place("tower");
    ASSERT_NE(saved, nullptr);
    saved->SetHealth(25.0f);
    MemoryByteStream out;
    saved->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 8u);
    // The record opens with the current health and then the maximum, as two floats of four bytes.
    // The cases below replace just these eight bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), testsupport::Bytes().F32(25.0f).F32(50.0f).v);

    struct Case
    {
        float health;
        float maximum;
        float loaded;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The ratio is applied to the new template's 80: 25 of 50 is half and loads as 40. A health
    // that is not a number also falls back to the full 80, like an unusable maximum.
    const Case cases[] = {
        {25.0f, 50.0f, 40.0f}, {50.0f, 50.0f, 80.0f}, {10.0f, 0.0f, 80.0f},
        {10.0f, nan, 80.0f},   {10.0f, inf, 80.0f},   {nan, 50.0f, 80.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> record = testsupport::Bytes().F32(c.health).F32(c.maximum).v;
        // The rest comes from a real save, so the part after the two floats parses as it would in
        // a game.
        record.insert(record.end(), bytes.begin() + 8, bytes.end());
        Ref<ArrowTowerEntity> loaded(new ArrowTowerEntity());
        loaded->SetWorld(&world);
        // The template must be set before loading, because its health is what the saved ratio is
        // multiplied by.
        loaded->SetItem(world.FindItem(HashString("strong")));
        MemoryByteStream in(record);
        ASSERT_TRUE(loaded->LoadState(in)) << c.health << " of " << c.maximum;
        // The record has to be read to its last byte; whatever follows it in a stream would
        // otherwise start at the wrong place.
        EXPECT_EQ(in.Position(), record.size());
        EXPECT_FLOAT_EQ(loaded->GetHealth(), c.loaded) << c.health << " of " << c.maximum;
        EXPECT_FLOAT_EQ(loaded->GetMaxHealth(), 80.0f);
    }
    Ref<ArrowTowerEntity> cut(new ArrowTowerEntity());
    cut->SetItem(world.FindItem(HashString("strong")));
    // Six bytes hold the whole health but half of the maximum, so the load fails inside the second
    // float.
    MemoryByteStream shortened(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6));
    EXPECT_FALSE(cut->LoadState(shortened));
}

TEST_F(ArrowTowerTest, Message46SetsTheCopysFacingAndPoseAndOtherRecordsAreDropped)
{
    ArrowTowerEntity* tower = Place("skeletal");
    ASSERT_NE(tower, nullptr);
    tower->SetFlag(1);
    Step(0.125f);
    ASSERT_EQ(tower->GetAimState(), ArrowTowerEntity::kAimIdle);
    // A full record is 1 byte of id, 8 of identifier, 1 of facing and 1 of pose, 11 in all. The
    // resize then cuts it or pads it with zeros to give the wrong lengths.
    const auto record = [&](uint8_t id, uint8_t facing, uint8_t pose, size_t size) {
        std::vector<uint8_t> bytes = testsupport::Bytes().U8(id).U64(tower->GetIdentifier()).U8(facing).U8(pose).v;
        bytes.resize(size, 0);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool handled;
        bool facingLeft;
        int32_t pose;
    };
    // The rows run in order on one tower and each builds on the state left before it. The dropped
    // records expect the left facing and pose 4 of the first row, so rows cannot be reordered. An
    // unknown pose still lets the facing through.
    const Case cases[] = {
        {"pose 4 facing left", record(46, 1, 4, 11), true, true, 4},
        {"another id", record(50, 0, 2, 11), false, true, 4},
        {"one byte short", record(46, 0, 2, 10), false, true, 4},
        {"one byte long", record(46, 0, 2, 12), false, true, 4},
        {"a pose the tower lacks keeps the pose", record(46, 0, 9, 11), true, false, 4},
        {"pose 0 too", record(46, 1, 0, 11), true, true, 4},
        {"pose 6 facing right", record(46, 0, 6, 11), true, false, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tower->HandleNetMessage(c.bytes.data(), c.bytes.size()), c.handled);
        EXPECT_EQ(tower->IsFacingLeft(), c.facingLeft);
        EXPECT_EQ(tower->GetAimState(), c.pose);
    }
    EXPECT_FALSE(tower->HandleNetMessage(nullptr, 11));
}

// A session source that reports a network game and answers no or empty to the rest, so that the
// towers have someone to send to.
struct NetworkGame : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

TEST_F(ArrowTowerTest, TheOwnerSendsItsPoseAndACopyNeverSearches)
{
    NetworkGame game;
    // The session is given the address of a local object, so the source must be set back to null
    // before this test returns.
    GameSession::SetSource(&game);
    NetworkHelper::GetSentMessages().clear();
    ArrowTowerEntity* owner = Place("tower");
    ArrowTowerEntity* copy = Place("tower");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    copy->SetFlag(1);
    Spawn(Centre() + vec2f(-180.0f, 0.0f));
    Step(0.5f);
    EXPECT_EQ(copy->GetCurrentTarget(), nullptr);
    EXPECT_EQ(owner->GetAimState(), ArrowTowerEntity::kAimLevel);
    std::vector<std::vector<uint8_t>> sent;
    // Other messages may be in the list, so the first byte picks out the tower's state messages.
    for (const NetworkHelper::SentMessage& message : NetworkHelper::GetSentMessages())
        if (!message.bytes.empty() && message.bytes[0] == ArrowTowerEntity::kStateMessage)
        {
            EXPECT_FALSE(message.reliable);
            sent.push_back(message.bytes);
        }
    ASSERT_EQ(sent.size(), 1u) << "the owner only";
    uint64_t id = 0;
    // Starts at a value that is neither 0 nor 1, so the check for 0 below fails if the reader
    // leaves it untouched.
    uint8_t facing = 9;
    uint8_t pose = 0;
    ASSERT_TRUE(ArrowTowerEntity::ReadStateMessage(sent[0].data(), sent[0].size(), id, facing, pose));
    EXPECT_EQ(id, owner->GetIdentifier());
    EXPECT_EQ(facing, 0);
    EXPECT_EQ(pose, ArrowTowerEntity::kAimLevel);

    // Once dirty the pose goes out with every update; with sending switched off nothing goes.
    NetworkHelper::GetSentMessages().clear();
    Step(0.1f);
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    // The list is not cleared before this step, so a count that stays at 1 means that nothing was
    // added. The flag is global and is switched back on at once for the tests that follow.
    NetNotifyFlag = false;
    Step(0.1f);
    NetNotifyFlag = true;
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    GameSession::SetSource(nullptr);
}

TEST_F(ArrowTowerTest, ACopyWithoutAuthorityIsAnEnemyTowerOfTheOtherSide)
{
    ArrowTowerEntity* tower = Place("tower");
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->GetType(), ArrowTowerEntity::kTowerType);
    EXPECT_EQ(tower->GetClan(), IEnemyBase::kClanColony);
    EXPECT_EQ(tower->GetHostility(), IEnemyBase::kHostile);
    tower->SetFlag(1);
    EXPECT_EQ(tower->GetType(), ArrowTowerEntity::kTowerType) << "a copy on the host keeps its codes";
    // Both conditions are needed for the foreign codes: the flag that marks a copy and the role of
    // a joined client. The flag alone changed nothing above.
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    EXPECT_EQ(tower->GetType(), ArrowTowerEntity::kForeignTowerType);
    EXPECT_EQ(tower->GetClan(), IEnemyBase::kClanOther);

    // The local tower then takes it for a target.
    NetworkHelper::SetRole(NetworkHelper::Role::Alone);
    tower->SetFlag(0);
    // Three cells to the right, 180 units at the same height: within the radius of 5 cells and
    // inside the cone.
    auto* foreign = dynamic_cast<ArrowTowerEntity*>(
        world.CreateItemEntity(world.FindItem(HashString("tower")), CellPos{13, 20}, nullptr, -1));
    ASSERT_NE(foreign, nullptr);
    // Spawn flushes on its own, but no monster is spawned here, so the test has to bring the new
    // tower into the quadtree itself.
    manager->FlushPending();
    // The flag is set on this tower only. Under the joined role it turns foreign while the first
    // one, with its flag at 0, keeps the colony's side and goes on searching.
    foreign->SetFlag(1);
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    EXPECT_EQ(tower->FindTarget(), static_cast<IEnemyBase*>(foreign));
    EXPECT_TRUE(tower->CanAttack(foreign)) << "its type is no longer the colony's tower";
}

TEST_F(ArrowTowerTest, TheColonysOwnKindsAreNeverAttacked)
{
    ArrowTowerEntity* tower = Place("tower");
    ASSERT_NE(tower, nullptr);
    struct Case
    {
        int32_t type;
        int32_t side;
        bool attacked;
    };
    // The second row is refused for its side. The rows after it are hostile and of the other side,
    // so their type alone must refuse them.
    const Case cases[] = {
        {Combat::kTypeZombie, IEnemyBase::kClanOther, true},
        {Combat::kTypeZombie, IEnemyBase::kClanColony, false},
        {4123, IEnemyBase::kClanOther, false},
        {1, IEnemyBase::kClanOther, false},
        {41, IEnemyBase::kClanOther, false},
        {4121, IEnemyBase::kClanOther, false},
        {1072, IEnemyBase::kClanOther, false},
        {4146, IEnemyBase::kClanOther, false},
        {1062, IEnemyBase::kClanOther, false},
        {4153, IEnemyBase::kClanOther, false},
    };
    for (const Case& c : cases)
    {
        // Made on the stack for one row and never flushed: CanAttack judges the object it is given
        // and needs no search.
        Monster other(IEnemyBase::kHostile, c.side);
        other.SetTypeCode(c.type);
        EXPECT_EQ(tower->CanAttack(&other), c.attacked) << c.type << " of side " << c.side;
    }
    // The tower meets itself in its own search area and must not pick itself.
    EXPECT_FALSE(tower->CanAttack(tower));
}
} // namespace
