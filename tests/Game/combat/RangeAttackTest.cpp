// The range attack and its burner: the collider row along the aim (centres, sides, directions,
// an aim at the object itself), the one damage pass with its max count and the victims it skips,
// the line of sight, the timing of damage, lights and removal, and the cells set on fire.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/RangeAttackBehaviour.h"
#include "Source/Game/combat/RangeAttackConstructBurner.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/Effecter.h"
#include "core/Config.h"
#include "core/Random.h"
#include "framework/engParticleManager.h"
#include "tests/Game/world/GridTable.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Fires range attacks across a painted grid and checks their colliders, victims, lights and fires.
// Attack builds a holder object, loads the keys, sets the aim and starts the behaviour, which lays
// out the collider row. The tests then call Update or DealDamage on the behaviour directly, so
// time passes only by the steps they give. Victims carry this type code, which the "monster"
// target key accepts, and must be made before Attack is called. The world, the object manager and
// the enemy manager are set up afresh for each test.
constexpr int32_t kRangeMonster = 0x8C03;

// A target that adds up the damage it gets instead of losing health, so a second pass would show
// as a doubled sum. It stays in the world whatever the damage, and outOfReach lets a test switch
// it off as a target.
class RangeVictim : public GameObject, public IEnemyBase
{
public:
    RangeVictim() : GameObject(true, false) { SetTypeCode(kRangeMonster); }
    bool IsOutOfReach() const override { return outOfReach; }
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override
    {
        (void)attacker;
        (void)kind;
        taken += amount;
    }
    bool outOfReach = false;
    float taken = 0.0f;
};

class RangeAttackTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="straw" through="true" properties="fire=fire"/>)");
        LoadResourcesAndBlocks();
        // Index needs the loaded blocks and Paint needs the legend, so this line has to stay
        // between the two.
        legendFront['s'] = Index("straw");
        // The game's cells of 60 units, which the attack's keys count in.
        Config::Instance()->blocksize = 60;
        Paint(std::vector<std::string>(12, std::string(20, 's')));
        CurrentWorld = &world;
        manager = new GameObjectManager();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // The burner test has already released these two by the time this runs, so a second
        // release has to be harmless.
        FireManager::ReleaseInstance();
        Effecter::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        Config::ReleaseInstance();
        world.ClearContents();
        GridTableTest::TearDown();
    }
    RangeVictim* Victim(const vec2f& at)
    {
        auto* victim = new RangeVictim();
        victim->SetWorld(&world);
        victim->SetLayerMask(0x8);
        victim->GetTransform()->SetPosition(at);
        // The size box is built around the same point as the transform, so the two agree on where
        // the victim is.
        victim->GetSizeRect() = BBox(at, vec2f(20.0f, 20.0f), vec2f(0.5f, 0.5f));
        return victim;
    }
    // A range attack at the point aimed at the aim, its keys set, started.
    RangeAttackBehaviour* Attack(const vec2f& at, const vec2f& aim, const std::string& keys = "",
                                 RangeAttackConstructBurner* burner = nullptr)
    {
        // Each call replaces the holder, so the member refers to the newest attack only.
        holder = new GameObject(true, false);
        holder->SetWorld(&world);
        holder->GetTransform()->SetPosition(at);
        auto* attack = new RangeAttackBehaviour();
        attack->SetConfigText(String(("<c>" + keys + "</c>").c_str()));
        attack->LoadConfig();
        holder->AddComponent(attack);
        if (burner)
            holder->AddComponent(burner);
        // The aim has to be set before Start, because Start lays the colliders along it.
        attack->Awake();
        attack->SetTarget(aim);
        // The tests drive the attack directly and not through the manager, so this flush is the
        // one that takes in the holder and the victims made before it.
        manager->FlushPending();
        attack->Start();
        return attack;
    }
    GameObjectManager* manager = nullptr;
    GameObject* holder = nullptr;
};
} // namespace

TEST_F(RangeAttackTest, TheCollidersRunAlongTheAimGrowingBySizeRatio)
{
    struct Case
    {
        const char* what;
        vec2f aim;
        float angle;
        vec2f unit;
    };
    const vec2f o(600.0f, 300.0f);
    // The y axis points down while the angle counts upwards as positive, so an aim at a smaller y
    // gives 90 degrees. An aim at the object itself has no direction and falls back to the right.
    for (const Case& c : {Case{"right", vec2f(900.0f, 300.0f), 0.0f, vec2f(1.0f, 0.0f)},
                          Case{"left", vec2f(100.0f, 300.0f), 180.0f, vec2f(-1.0f, 0.0f)},
                          Case{"up", vec2f(600.0f, 0.0f), 90.0f, vec2f(0.0f, -1.0f)},
                          Case{"down", vec2f(600.0f, 500.0f), -90.0f, vec2f(0.0f, 1.0f)},
                          Case{"at itself", o, 0.0f, vec2f(1.0f, 0.0f)}})
    {
        RangeAttackBehaviour* attack = Attack(o, c.aim);
        EXPECT_NEAR(attack->GetAngle(), c.angle, 1e-3f) << c.what;
        const std::vector<BBox>& colliders = attack->GetColliders();
        ASSERT_EQ(colliders.size(), 3u) << c.what;
        // With the default keys each side is 1.2 times the one before: 60, 60 x 1.2 = 72, 72 x 1.2
        // = 86.4.
        const float sides[] = {60.0f, 72.0f, 86.4f};
        for (size_t i = 0; i < 3; ++i)
        {
            // The centres lie at 30, 90 and 150 units, half a cell out and then one cell apart.
            // The spacing does not grow with the sides, so neighbours overlap: to the right the
            // first ends at 660 and the second begins at 690 - 36 = 654.
            const float along = 30.0f + 60.0f * static_cast<float>(i);
            EXPECT_NEAR(colliders[i].GetPosition().x, o.x + c.unit.x * along, 1e-3f) << c.what << " " << i;
            EXPECT_NEAR(colliders[i].GetPosition().y, o.y + c.unit.y * along, 1e-3f) << c.what << " " << i;
            EXPECT_NEAR(colliders[i].GetSize().x, sides[i], 1e-3f) << c.what << " " << i;
            EXPECT_NEAR(colliders[i].GetSize().y, sides[i], 1e-3f) << c.what << " " << i;
        }
    }
}

TEST_F(RangeAttackTest, TheDamageComesOnceAtAQuarterOfTheDurationAndTheObjectGoesAtItsEnd)
{
    // At x = 660 the victim touches both the first and the second collider, yet it must be hit
    // once.
    RangeVictim* victim = Victim(vec2f(660.0f, 300.0f));
    victim->SetMissCount(4);
    RangeAttackBehaviour* attack = Attack(vec2f(600.0f, 300.0f), vec2f(900.0f, 300.0f),
                                          R"(<damage value="7"/><duration value="2"/><targets value="monster"/>)");
    // A quarter of the 2 s is 0.5 s: 0.49 s is just short of it, and the next step reaches 0.51 s.
    attack->Update(0.49f);
    EXPECT_FLOAT_EQ(victim->taken, 0.0f);
    attack->Update(0.02f);
    EXPECT_FLOAT_EQ(victim->taken, 7.0f);
    EXPECT_EQ(victim->GetMissCount(), 0);
    attack->Update(1.0f);
    EXPECT_FLOAT_EQ(victim->taken, 7.0f) << "one pass only";
    EXPECT_FALSE(holder->IsDestroyed());
    // The steps now add up to 2.01 s, just past the duration; after the step before they stood at
    // 1.51 s.
    attack->Update(0.5f);
    EXPECT_TRUE(holder->IsDestroyed());
}

TEST_F(RangeAttackTest, TheMaxCountCountsOnlyTheVictimsThatWereDamaged)
{
    struct Case
    {
        const char* what;
        const char* keys;
        bool wall;
        int32_t damaged;
    };
    // Seven monsters in the row, three of them behind a wall when there is one, and
    // before them three that never count: dead, out of reach, of another kind.
    for (const Case& c :
         {Case{"seven of five", "", false, 5}, Case{"max count 9", R"(<max_count value="9"/>)", false, 7},
          Case{"behind a wall, no raycast", "", true, 5},
          Case{"behind a wall, raycast", R"(<use_raycast value="true"/><max_count value="9"/>)", true, 4}})
    {
        // A wall in column 11 covers x from 660 to 720 in the row of the aim. Four monsters stand
        // before it and three behind it, which gives the 4 of the raycast case. Painting anew for
        // each case also clears the wall of the one before.
        std::vector<std::string> rows(12, std::string(20, 's'));
        if (c.wall)
            rows[5][11] = '#';
        Paint(rows);
        // These three are made first and stand nearest to the attack. If they used up the default
        // count of 5, only 2 monsters would be hit in the first case.
        Victim(vec2f(620.0f, 330.0f))->SetAlive(false);
        Victim(vec2f(625.0f, 330.0f))->outOfReach = true;
        Victim(vec2f(630.0f, 330.0f))->SetTypeCode(0x0001);
        std::vector<RangeVictim*> victims;
        for (float x : {640.0f, 645.0f, 650.0f, 655.0f, 730.0f, 750.0f, 770.0f})
            victims.push_back(Victim(vec2f(x, 330.0f)));
        RangeAttackBehaviour* attack =
            Attack(vec2f(600.0f, 330.0f), vec2f(900.0f, 330.0f), std::string(R"(<targets value="monster"/>)") + c.keys);
        // Called directly, so the result does not depend on when the duration would bring the
        // damage.
        attack->DealDamage();
        int32_t damaged = 0;
        for (RangeVictim* victim : victims)
            damaged += victim->taken > 0.0f ? 1 : 0;
        EXPECT_EQ(damaged, c.damaged) << c.what;
        // The list is copied because destroying objects may change it during the loop. The update
        // after it clears the objects away, so that no victim is left for the next case.
        for (GameObject* object : std::vector<GameObject*>(manager->GetObjects().begin(), manager->GetObjects().end()))
            GameObject::Destroy(object);
        manager->Update(0.0f);
    }
}

TEST_F(RangeAttackTest, ALightComesOnAtEachColliderInTurn)
{
    // The duration of 9 s keeps the end of the attack far from the 1.13 s that the updates add up
    // to.
    RangeAttackBehaviour* attack = Attack(vec2f(600.0f, 300.0f), vec2f(900.0f, 300.0f),
                                          R"(<light value="0.8"/><light_on_delay value="0.2"/><duration value="9"/>)");
    ASSERT_EQ(attack->GetLights().size(), 3u);
    for (const auto& light : attack->GetLights())
        EXPECT_FALSE(light->IsActive());
    for (size_t lit = 1; lit <= 3; ++lit)
    {
        // The steps reach 0.21, 0.42 and 0.63 s, each just past a multiple of the 0.2 s delay, so
        // each lights exactly one more.
        attack->Update(0.21f);
        EXPECT_EQ(attack->GetLitCount(), lit);
        EXPECT_TRUE(attack->GetLights()[lit - 1]->IsActive());
        if (lit < 3)
        {
            EXPECT_FALSE(attack->GetLights()[lit]->IsActive());
        }
    }
    attack->Update(0.5f);
    EXPECT_EQ(attack->GetLitCount(), 3u);
    EXPECT_TRUE(Attack(vec2f(600.0f, 300.0f), vec2f(900.0f, 300.0f))->GetLights().empty()) << "no light by default";
}

TEST_F(RangeAttackTest, TheBurnerSetsTheCellsUnderTheCollidersOnFire)
{
    // The fires need their effect to start.
    engine.AddPicture(u"gfx/particles/dot", 16, 16);
    engine.existing.insert(u"gfx/particles/dot.png");
    particletest::EffectText effect;
    effect.systems[0].number = 2;
    dir.Write("gfx/particles/fire.xml", effect.Text());
    auto catalogue = std::make_unique<engParticleManager>();
    new Effecter();
    Effecter::Instance()->SetCatalogue(catalogue.get());
    new FireManager();
    auto* burner = new RangeAttackConstructBurner();
    // A chance of 1 takes the luck out of the test: each covered cell has to burn.
    burner->SetConfigText(String(R"(<c><chance value="1"/></c>)"));
    burner->LoadConfig();
    burner->Awake();
    RangeAttackBehaviour* attack = Attack(vec2f(630.0f, 330.0f), vec2f(930.0f, 330.0f), "", burner);
    // The burner reads the colliders of the attack on the same object, so it starts after Attack
    // has started that one.
    burner->Start();
    std::vector<vec2i> cells;
    for (const BBox& collider : attack->GetColliders())
        collider.GetCells(cells);
    ASSERT_FALSE(cells.empty());
    for (const vec2i& cell : cells)
        EXPECT_TRUE(FireManager::Instance()->IsBurning(cell)) << cell.x << "," << cell.y;
    EXPECT_FALSE(FireManager::Instance()->IsBurning(vec2i(2, 2)));
    // This cell is in the row of the aim but past the last collider, which ends at 780 + 43.2 =
    // 823.2, in column 13.
    EXPECT_FALSE(FireManager::Instance()->IsBurning(vec2i(18, 5)));

    // A burner before the attack's own start finds no colliders.
    auto* early = new RangeAttackConstructBurner();
    auto* holderEarly = new GameObject(true, false);
    holderEarly->SetWorld(&world);
    auto* idle = new RangeAttackBehaviour();
    holderEarly->AddComponent(idle);
    holderEarly->AddComponent(early);
    early->Awake();
    // No keys were loaded into this burner, so it shows the default chance.
    EXPECT_FLOAT_EQ(early->GetChance(), 0.3f);
    early->Start();
    EXPECT_TRUE(idle->GetColliders().empty());
    // The catalogue belongs to this test and dies with it while the effecter holds a plain pointer
    // to it, so both instances go here and not in TearDown.
    FireManager::ReleaseInstance();
    Effecter::ReleaseInstance();
}
