// The projectile behaviours: the cannon ball's launch, its damage only while fast, the knock-back
// reduced for creatures of much health, its rest and end; the chain bolt's falling damage per
// jump, its next target and its ends; the blast's cells, thresholds and broken blocks.
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/combat/CannonBall.h"
#include "Source/Game/combat/ChainProjectileBehaviour.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/ExplodeOnCollide.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The tests treat this code as one that the "monster" target filter accepts; the code 0x0001
// stands for one it rejects.
constexpr int32_t kProjectileMonster = 0x8C03;

class ProjectileTarget : public GameObject, public IEnemyBase
{
public:
    ProjectileTarget() : GameObject(true, false) { SetTypeCode(kProjectileMonster); }
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override
    {
        (void)attacker;
        (void)kind;
        // The amounts are kept one by one, so a test can check the number of hits and how the
        // damage changes between them.
        hits.push_back(amount);
    }
    std::vector<float> hits;
};

class ProjectileTest : public worldtest::GridTableTest
{
protected:
    // The block size is set before anything is built, since the tests place objects in units and
    // reason in cells of 60. The extract values 4, 6, 9 and 12 are chosen to lie on different
    // sides of the blast's thresholds. The world, the manager and the enemy manager then exist
    // before the first object is made.
    void SetUp() override
    {
        GridTableTest::SetUp();
        Config::Instance()->blocksize = 60;
        Blocks(std::string(worldtest::kGridBlocks) +
               R"(<block name="soft" extract="4"/><block name="firm" extract="6"/>)" +
               R"(<block name="hard" extract="9"/><block name="iron" extract="12"/>)");
        LoadResourcesAndBlocks();
        Paint(std::vector<std::string>(12, std::string(20, '.')));
        CurrentWorld = &world;
        manager = new GameObjectManager();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // The manager goes first, while the enemy manager, the world and the configuration are
        // still there for the objects it handles. It is fetched through its instance, so nothing
        // is deleted twice if it is already gone.
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        Config::ReleaseInstance();
        world.ClearContents();
        GridTableTest::TearDown();
    }
    ProjectileTarget* Victim(const vec2f& at)
    {
        auto* target = new ProjectileTarget();
        target->SetWorld(&world);
        target->SetLayerMask(0x8);
        target->GetTransform()->SetPosition(at);
        // The pivot of one half centres the box on the point, so a victim reaches 15 units to each
        // side.
        target->GetSizeRect() = BBox(at, vec2f(30.0f, 30.0f), vec2f(0.5f, 0.5f));
        return target;
    }
    // An object at the point with a rigid body and the behaviour, configured and awake.
    template <typename Behaviour>
    Behaviour* Projectile(const vec2f& at, const std::string& keys, bool body = true)
    {
        // Every call replaces the holder, so the holder and Body() refer to the latest projectile
        // only. A test that makes a second one loses this access to the first.
        holder = new GameObject(true, false);
        holder->SetWorld(&world);
        holder->GetTransform()->SetPosition(at);
        holder->GetSizeRect() = BBox(at, vec2f(20.0f, 20.0f), vec2f(0.5f, 0.5f));
        if (body)
            holder->AddComponent(new RigidBodySimplyfied());
        auto* behaviour = new Behaviour();
        // The keys are wrapped in a root element, so an empty text is still a valid document that
        // leaves the defaults. The configuration is loaded before the behaviour is added and
        // awakened, so Awake already works with the configured values.
        behaviour->SetConfigText(String(("<c>" + keys + "</c>").c_str()));
        behaviour->LoadConfig();
        holder->AddComponent(behaviour);
        behaviour->Awake();
        // Flushes what is still pending, victims placed before this call included, so that the
        // behaviour can find them.
        manager->FlushPending();
        return behaviour;
    }
    // Looks for exactly this class; a derived one would not match. Gives null for a projectile
    // made without a body, so only tests with a body may use the result unchecked.
    RigidBodySimplyfied* Body() const
    {
        for (GameBehaviour* behaviour : holder->GetBehaviours())
            if (typeid(*behaviour) == typeid(RigidBodySimplyfied))
                return static_cast<RigidBodySimplyfied*>(behaviour);
        return nullptr;
    }
    GameObjectManager* manager = nullptr;
    GameObject* holder = nullptr;
};
} // namespace

TEST_F(ProjectileTest, TheBallLeavesAlongItsDirectionAndItsImpactSetsItsGravity)
{
    CannonBall* ball =
        Projectile<CannonBall>(vec2f(300.0f, 300.0f), R"(<start_velocity value="500"/><ball_size value="24"/>)");
    EXPECT_FLOAT_EQ(holder->GetSizeRect().GetSize().x, 24.0f);
    // The direction has length 1 (0.36 + 0.64), so the start velocity of 500 splits into 300 and
    // -400. It has to be set before Start, which gives the body its velocity.
    ball->SetDirection(vec2f(0.6f, -0.8f));
    ball->Start();
    EXPECT_FLOAT_EQ(Body()->m_velocity.x, 300.0f);
    EXPECT_FLOAT_EQ(Body()->m_velocity.y, -400.0f);
    // A gravity different from the ball's own is set first, so the 400 afterwards can only come
    // from the impact.
    Body()->SetGravity(vec2f(0.0f, 50.0f));
    ASSERT_EQ(Body()->m_firstCollisionCallbacks.size(), 1u);
    // The collision is played by calling the registered callback with a surface normal, without
    // any physics step.
    Body()->m_firstCollisionCallbacks[0](vec2f(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(Body()->GetGravity().y, 400.0f);
}

TEST_F(ProjectileTest, TheKnockBackFallsForCreaturesOfMuchHealth)
{
    CannonBall* ball = Projectile<CannonBall>(vec2f(300.0f, 300.0f), "");
    const struct
    {
        float vx;
        float health;
        float push;
    } cases[] = {{500.0f, 1000.0f, 0.8f},
                 {500.0f, 10.0f, 80.0f},
                 {500.0f, 4.0f, 80.0f},
                 {-500.0f, 1000.0f, -0.8f},
                 {500.0f, 20.0f, 40.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ball->PushFor(c.vx, c.health), c.push, 1e-4f) << c.vx << " " << c.health;
    CannonBall* half = Projectile<CannonBall>(vec2f(300.0f, 300.0f), R"(<push_decrease_ratio value="0.5"/>)");
    // The ratio weakens the reduction. At a health of 20 the push would lose half; with 0.5 it
    // loses a quarter, 80 * (1 - 0.5 * 0.5) = 60.
    EXPECT_NEAR(half->PushFor(500.0f, 20.0f), 60.0f, 1e-4f);
}

TEST_F(ProjectileTest, OnlyAFastBallHurtsAndItHurtsANonCreatureAgainWhileItPassesIt)
{
    const struct
    {
        const char* what;
        float speed;
        size_t hits;
    } cases[] = {{"slow", 90.0f, 0}, {"fast", 600.0f, 2}};
    for (const auto& c : cases)
    {
        ProjectileTarget* target = Victim(vec2f(330.0f, 300.0f));
        CannonBall* ball =
            Projectile<CannonBall>(vec2f(300.0f, 300.0f), R"(<ball_damage value="3"/><targets value="monster"/>)");
        ball->SetDirection(vec2f(1.0f, 0.0f));
        ball->Start();
        // Start has just set the ball's own launch speed, so the speed of the row must be written
        // after it.
        Body()->m_velocity = vec2f(c.speed, 0.0f);
        ball->Update(0.016f);
        // No physics step runs here, so the ball is moved on by hand. The second update strikes
        // the same target again, which makes two hits for the fast ball.
        holder->GetTransform()->SetPosition(vec2f(310.0f, 300.0f));
        ball->Update(0.016f);
        EXPECT_EQ(target->hits.size(), c.hits) << c.what;
        if (!target->hits.empty())
        {
            EXPECT_FLOAT_EQ(target->hits[0], 3.0f);
        }
        // Both objects are destroyed and the manager is run once to carry it out. Otherwise the
        // next row's ball could meet this row's target.
        GameObject::Destroy(target);
        GameObject::Destroy(holder);
        manager->Update(0.0f);
    }
    ProjectileTarget* other = Victim(vec2f(330.0f, 300.0f));
    other->SetTypeCode(0x0001);
    CannonBall* ball = Projectile<CannonBall>(vec2f(300.0f, 300.0f), R"(<targets value="monster"/>)");
    ball->Start();
    ball->Update(0.016f);
    EXPECT_TRUE(other->hits.empty()) << "another kind";
}

TEST_F(ProjectileTest, ARestingBallFadesForTwoSecondsAndGoes)
{
    CannonBall* ball = Projectile<CannonBall>(vec2f(300.0f, 300.0f), "");
    ball->Start();
    // A speed of 3 counts as lying still, so the rest timer starts to run from 2 s.
    Body()->m_velocity = vec2f(3.0f, 0.0f);
    ball->Update(0.5f);
    EXPECT_FLOAT_EQ(ball->GetRestTimer(), 1.5f);
    ball->Update(1.0f);
    // The timer is now at exactly 0 (2 - 0.5 - 1 - 0.5), and the ball is still there. It goes only
    // when the timer drops below zero.
    ball->Update(0.5f);
    EXPECT_FALSE(holder->IsDestroyed());
    ball->Update(0.1f);
    EXPECT_TRUE(holder->IsDestroyed());
}

TEST_F(ProjectileTest, TheChainBoltLosesDamageWithEveryJumpAndEndsWithItsChain)
{
    std::vector<ProjectileTarget*> targets;
    for (float x : {360.0f, 480.0f, 600.0f})
        targets.push_back(Victim(vec2f(x, 300.0f)));
    // The bolt is made without a body, as it carries its own velocity. Body() would give null
    // here.
    auto* bolt = Projectile<ChainProjectileBehaviour>(vec2f(300.0f, 300.0f), R"(<targets value="monster"/>)", false);
    bolt->SetTarget(vec2f(360.0f, 300.0f));
    manager->FlushPending();
    bolt->Start();
    manager->FlushPending();
    EXPECT_NEAR(bolt->m_velocity.x, 900.0f, 1e-3f);
    for (size_t i = 0; i < targets.size(); ++i)
    {
        // The bolt is put onto each victim by hand and its box is moved along. The step of zero
        // seconds adds no flight of its own, so only the hit and the choice of the next target
        // take place.
        holder->GetTransform()->SetPosition(targets[i]->GetTransform()->GetPosition());
        holder->SyncSizeToTransform();
        bolt->FixedUpdate(0.0f);
        ASSERT_EQ(targets[i]->hits.size(), 1u) << i;
        // Only the last victim is passed over: a struck one that lives may be chosen again.
        targets[i]->SetAlive(false);
        if (i + 1 < targets.size())
        {
            EXPECT_FALSE(holder->IsDestroyed()) << i;
            EXPECT_FLOAT_EQ(bolt->GetAim().x, targets[i + 1]->GetTransform()->GetPosition().x) << "the next one";
        }
    }
    // Each jump keeps nine tenths of the damage: 0.5, then 0.5 * 0.9 = 0.45, then 0.45 * 0.9 =
    // 0.405.
    EXPECT_NEAR(targets[0]->hits[0], 0.5f, 1e-6f);
    EXPECT_NEAR(targets[1]->hits[0], 0.45f, 1e-6f);
    EXPECT_NEAR(targets[2]->hits[0], 0.405f, 1e-6f);
    EXPECT_TRUE(holder->IsDestroyed()) << "the chain is used up";
}

TEST_F(ProjectileTest, TheChainBoltEndsWithoutANextTargetOrAfterItsDuration)
{
    ProjectileTarget* alone = Victim(vec2f(360.0f, 300.0f));
    Victim(vec2f(1000.0f, 300.0f));
    auto* bolt = Projectile<ChainProjectileBehaviour>(vec2f(360.0f, 300.0f), R"(<targets value="monster"/>)", false);
    bolt->SetTarget(vec2f(400.0f, 300.0f));
    bolt->Start();
    manager->FlushPending();
    // The bolt already stands on the first victim and strikes at once. The other is 640 units
    // away, while five cells of 60 reach only 300.
    bolt->FixedUpdate(0.0f);
    EXPECT_EQ(alone->hits.size(), 1u);
    EXPECT_TRUE(holder->IsDestroyed()) << "the other one is beyond the 5 cells of range";

    auto* idle = Projectile<ChainProjectileBehaviour>(vec2f(60.0f, 60.0f), R"(<duration value="1"/>)", false);
    idle->SetTarget(vec2f(120.0f, 60.0f));
    idle->Start();
    // The duration is counted in Update. After 0.6 s the bolt is within its 1 s, after 1.2 s it is
    // past it.
    idle->Update(0.6f);
    EXPECT_FALSE(holder->IsDestroyed());
    idle->Update(0.6f);
    EXPECT_TRUE(holder->IsDestroyed());
}

TEST_F(ProjectileTest, TheBlastVisitsTheFilledDiscColumnFirst)
{
    std::vector<CellPos> cells;
    // A radius of 1 means the centre cell alone; its direct neighbours at distance 1 are not
    // included.
    ExplodeOnCollide::BlastCells(CellPos{10, 10}, 1, cells);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0], (CellPos{10, 10}));

    // The same vector is passed again, and the call replaces its contents: the first entry below
    // is (10, 7), not the centre left from before.
    ExplodeOnCollide::BlastCells(CellPos{10, 10}, 3, cells);
    ASSERT_GE(cells.size(), 7u);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(cells[static_cast<size_t>(i)], (CellPos{10, 7 + i})) << "the column first";
    // The picture covers the cells 7 to 13 in both directions, shifted to 0 to 6. The edge is
    // rounded generously: one column aside at three rows (distance 3.16) is in, two columns aside
    // (3.61) is out. A cell visited twice would not show here.
    std::vector<std::string> picture(7, std::string(7, '.'));
    for (const CellPos& cell : cells)
        picture[static_cast<size_t>(cell.y - 7)][static_cast<size_t>(cell.x - 7)] = '#';
    const std::vector<std::string> disc = {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."};
    EXPECT_EQ(picture, disc);
}

TEST_F(ProjectileTest, TheBlastThresholdFallsFromTheCentreToDampingAtTheEdge)
{
    const struct
    {
        float distance;
        float threshold;
    } cases[] = {{0.0f, 10.0f}, {1.0f, 10.0f}, {1.5f, 10.0f}, {2.0f, 10.0f - 5.0f * 2.0f / 3.0f}, {3.0f, 5.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ExplodeOnCollide::Threshold(c.distance, 3, 10.0f, 0.5f), c.threshold, 1e-4f) << c.distance;
}

TEST_F(ProjectileTest, AFastImpactBreaksTheHiddenBlocksBelowTheThresholdOnce)
{
    // Around iron at the centre (10, 5), which holds (12): hard beside it breaks (9 < 10) but not
    // at two cells (6.67); at three cells soft breaks (4 < 5) and firm does not (6).
    legendFront['s'] = Index("soft");
    legendFront['f'] = Index("firm");
    legendFront['h'] = Index("hard");
    legendFront['i'] = Index("iron");
    std::vector<std::string> rows(12, std::string(20, '.'));
    std::vector<std::string> flags(12, std::string(20, 'H'));
    // The columns count from 0: soft at 7, hard at 9, iron at 10, hard at 12 and firm at 13. The
    // blast stands at (630, 330), the middle of the cell (10, 5).
    rows[5] = ".......s.hi.hf......";
    Paint(rows, flags);
    auto* blast = Projectile<ExplodeOnCollide>(vec2f(630.0f, 330.0f), "");
    Body()->m_velocity = vec2f(0.0f, 300.0f);
    ASSERT_EQ(Body()->m_firstCollisionCallbacks.size(), 1u);
    blast->OnImpact();
    EXPECT_EQ(world.GetCell(9, 5)->front, Index("hard")) << "too slow: nothing breaks";
    // The first impact was too slow but has spent the blast all the same, so a faster one on the
    // same object changes nothing. The breaking itself needs the new projectile below.
    Body()->m_velocity = vec2f(0.0f, 500.0f);
    blast->OnImpact();
    EXPECT_EQ(world.GetCell(9, 5)->front, Index("hard")) << "one blast only, and it was used";

    auto* second = Projectile<ExplodeOnCollide>(vec2f(630.0f, 330.0f), "");
    Body()->m_velocity = vec2f(0.0f, 500.0f);
    second->OnImpact();
    const std::pair<int32_t, bool> expected[] = {{7, true}, {9, true}, {10, false}, {12, false}, {13, false}};
    for (const auto& [x, broken] : expected)
    {
        const char c = rows[5][static_cast<size_t>(x)];
        // The block that stood there is read back from the drawing, so the table needs only the
        // column. Broken means that the front differs from it, whatever took its place.
        const int16_t before = legendFront[c];
        EXPECT_EQ(world.GetCell(x, 5)->front != before, broken) << x << " " << c;
    }
}
