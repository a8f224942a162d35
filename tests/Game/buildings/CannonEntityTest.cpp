// The cannon building: the densest group with its ties, diagonals and search order, the angle and
// the least number of monsters, the refill job asked for once,
// the refill by the right item only, and the panel's line and alert.
#include "Source/Game/buildings/CannonEntity.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/combat/CannonBehaviour.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "core/Config.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// These tests run a real cannon on an open grid of 40 by 30 cells, each 60 units wide, against
// monsters that have a position and a type but no behaviour. The fixture first sets up the world
// pointer and the object, enemy and job managers, because aiming and asking for refills go through
// these shared objects. Cannons and monsters are made after that, and the managers are torn down
// once the test body has dropped its references. Aiming runs through FindAim and supply through
// Service and Refill, which the tests call by hand instead of running frames.
class CannonMonster : public GameObject, public IEnemyBase
{
public:
    CannonMonster() : GameObject(true, false) { SetTypeCode(0x8C03); }
};

class CannonEntityTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="cannon_ball"/>)");
        LoadResourcesAndBlocks();
        // Must agree with the 60.0f written out in Monster and MonstersAt, which turn cells into
        // positions without asking the configuration.
        Config::Instance()->blocksize = 60;
        Paint(std::vector<std::string>(30, std::string(40, '.')));
        CurrentWorld = &world;
        objects = new GameObjectManager();
        EnemyManager::Instance();
        jobs = AIManager::Instance();
    }
    void TearDown() override
    {
        AIManager::ReleaseInstance();
        // The manager is deleted through its registered instance, so the fixture's objects pointer
        // is stale from here on.
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        Config::ReleaseInstance();
        world.ClearContents();
        GridTableTest::TearDown();
    }
    // A cannon at the cell with the template's params, its cannon behaviour full of balls.
    Ref<CannonEntity> Cannon(const std::map<std::string, std::string>& params, const vec2i& cell = vec2i(20, 15))
    {
        Ref<Item> item(new Item());
        for (const auto& [key, value] : params)
            item->params[HashString(key)] = String(value);
        // The cannon is handed a bare pointer to its template, so the fixture keeps a reference
        // that outlives the test body.
        items.push_back(item);
        Ref<CannonEntity> cannon(new CannonEntity());
        cannon->SetItem(item.Get());
        cannon->SetWorld(&world);
        cannon->SetCellXY(cell.x, cell.y);
        auto* behaviour = new CannonBehaviour();
        cannon->AddComponent(behaviour);
        behaviour->Awake();
        // Tests start with a full cannon; the refill test empties it explicitly.
        behaviour->SetAmmunition(behaviour->GetMaxAmmunition());
        cannon->Awake();
        cannon->Start();
        // No frame runs in these tests, so new objects are moved out of the pending list by hand,
        // here and after each monster.
        objects->FlushPending();
        return cannon;
    }
    // dx is the distance from the cell's left edge, 30 being its middle. Cell (30, 14) with dx 10
    // gives x = 30 * 60 + 10 = 1810 and y = 14 * 60 + 30 = 870.
    CannonMonster* Monster(const vec2i& cell, float dx = 30.0f)
    {
        auto* monster = new CannonMonster();
        monster->SetWorld(&world);
        monster->GetTransform()->SetPosition(vec2f(static_cast<float>(cell.x) * 60.0f + dx, cell.y * 60.0f + 30.0f));
        objects->FlushPending();
        return monster;
    }

    GameObjectManager* objects = nullptr;
    AIManager* jobs = nullptr;
    std::vector<Ref<Item>> items;
};

std::vector<IEnemyBase*> MonstersAt(const std::vector<vec2i>& cells)
{
    static std::vector<std::unique_ptr<CannonMonster>> kept;
    // Destroys the monsters of the previous call, so the returned pointers are good only until
    // MonstersAt is called again.
    kept.clear();
    std::vector<IEnemyBase*> out;
    for (const vec2i& cell : cells)
    {
        kept.push_back(std::make_unique<CannonMonster>());
        kept.back()->GetTransform()->SetPosition(vec2f(cell.x * 60.0f + 30.0f, cell.y * 60.0f + 30.0f));
        out.push_back(kept.back().get());
    }
    return out;
}
} // namespace

TEST_F(CannonEntityTest, TheDensestGroupCountsOnlyTheCandidatesAfterEachOneAndNotDiagonals)
{
    struct Case
    {
        const char* what;
        std::vector<vec2i> cells;
        int32_t best;
    };
    // In the row case the monster at 7 counts the later one at 6, the one at 5 also counts it, and
    // the middle one, listed last, counts nothing. Both leaders have one, and the first of them
    // wins. In the first case index 1 has two followers on its cell while index 3 has one.
    for (const Case& c : {Case{"three on one cell", {{1, 1}, {5, 5}, {9, 9}, {5, 5}, {5, 5}}, 1},
                          Case{"a row listed right, left, middle", {{7, 3}, {5, 3}, {6, 3}}, 0},
                          Case{"diagonal neighbours", {{3, 3}, {4, 4}, {8, 8}}, 0},
                          Case{"above and below count", {{9, 9}, {3, 3}, {3, 4}, {3, 2}}, 1}, Case{"none", {}, -1}})
        EXPECT_EQ(CannonEntity::DensestIndex(MonstersAt(c.cells)), c.best) << c.what;
}

TEST_F(CannonEntityTest, AMonsterMustStandWithinTheAngleOfTheHorizontal)
{
    const float kRadians = 0.017453292f;
    struct Case
    {
        float degrees;
        float maxAngle;
        bool within;
    };
    // The angle is taken from the nearer horizontal direction, so 160.1 degrees is 19.9 from
    // pointing left and passes a limit of 20. At 90 degrees the float cosine is tiny but not zero,
    // which keeps that case apart from the exact zero below.
    for (const Case& c : {Case{25.0f, 20.0f, false}, Case{19.9f, 20.0f, true}, Case{-19.9f, 20.0f, true},
                          Case{160.1f, 20.0f, true}, Case{25.0f, 30.0f, true}, Case{90.0f, 89.0f, false}})
        EXPECT_EQ(CannonEntity::WithinAngle(100.0f * std::cos(c.degrees * kRadians),
                                            100.0f * std::sin(c.degrees * kRadians), c.maxAngle),
                  c.within)
            << c.degrees << " with " << c.maxAngle;
    EXPECT_FALSE(CannonEntity::WithinAngle(0.0f, -50.0f, 90.0f)) << "straight above has no angle";
}

TEST_F(CannonEntityTest, TheCannonAimsAtTheDensestVisibleGroupInRangeAndAngle)
{
    Ref<CannonEntity> cannon = Cannon({});
    EXPECT_FLOAT_EQ(cannon->GetMaxAngle(), 20.0f);
    EXPECT_FLOAT_EQ(cannon->GetMinEnemyCount(), 1.0f);
    Monster(vec2i(25, 15));
    CannonMonster* first = Monster(vec2i(30, 14), 10.0f);
    Monster(vec2i(30, 14), 20.0f);
    Monster(vec2i(30, 14), 40.0f);
    Monster(vec2i(20, 5));
    // This dead monster stands 10 cells left and 5 up, about 27 degrees. That is inside the 60
    // degrees of the second cannon below, where counting it would make five and give that cannon a
    // target.
    Monster(vec2i(10, 10))->SetAlive(false);
    cannon->FindAim();
    // One of the three on the cell, the first the search lists.
    const vec2f target = cannon->GetCannon()->GetTarget();
    // Column 30 spans x from 1800 to 1860, while the lone monster in column 25 stands at 1530, so
    // the range tells the group from the single one.
    EXPECT_GE(target.x, 1800.0f);
    EXPECT_LT(target.x, 1860.0f);
    EXPECT_FLOAT_EQ(target.y, first->GetPosition().y);

    Ref<CannonEntity> choosy = Cannon({{"min_enemy_count", "5"}, {"max_angle", "60"}});
    choosy->FindAim();
    EXPECT_FALSE(choosy->GetCannon()->HasTarget()) << "four in sight, five wanted";
}

TEST_F(CannonEntityTest, AWallHidesAMonsterFromTheCannon)
{
    std::vector<std::string> rows(30, std::string(40, '.'));
    // Row 15, column 24 lies between the cannon at column 20 and the monster at column 28.
    rows[15][24] = '#';
    Paint(rows);
    Ref<CannonEntity> cannon = Cannon({});
    Monster(vec2i(28, 15));
    cannon->FindAim();
    EXPECT_FALSE(cannon->GetCannon()->HasTarget());
    // Eight cells to the left, as far as the hidden one is to the right, so the wall alone makes
    // the difference.
    CannonMonster* open = Monster(vec2i(12, 15));
    cannon->FindAim();
    EXPECT_FLOAT_EQ(cannon->GetCannon()->GetTarget().x, open->GetPosition().x);
}

TEST_F(CannonEntityTest, WithoutAmmunitionItAsksForOneRefillJobAndTakesOnlyItsItem)
{
    Ref<CannonEntity> cannon = Cannon({{"ammunition_refil_item", "cannon_ball"}, {"panel", "panel_cannon"}});
    const int32_t balls = world.FindResourceIndex(HashString("cannon_ball"));
    ASSERT_EQ(cannon->GetRefillItem(), balls);
    ASSERT_NE(cannon->GetInfoPanel(), nullptr);
    EXPECT_FLOAT_EQ(cannon->GetInfoPanel()->GetMaximum("ammo"), 10.0f);

    cannon->GetCannon()->SetAmmunition(0.0f);
    cannon->FindAim();
    const std::vector<CharTask*> none = jobs->TasksAt(CellPos{20, 15}, CharTask::kServeDevice);
    EXPECT_TRUE(none.empty()) << "the aim asks for nothing";
    cannon->Service();
    cannon->Service();
    const std::vector<CharTask*> asked = jobs->TasksAt(CellPos{20, 15}, CharTask::kServeDevice);
    ASSERT_EQ(asked.size(), 1u) << "once, not again while it stands";
    EXPECT_EQ(asked[0]->placeResource, balls);
    EXPECT_TRUE(cannon->GetInfoPanel()->HasAlert("ammo"));
    // A standing request is kept, but the next Service sets its hold time back to 5.
    asked[0]->holdTime = 40.0f;
    cannon->Service();
    EXPECT_FLOAT_EQ(asked[0]->holdTime, 5.0f);

    EXPECT_FALSE(cannon->Refill(world.FindResourceIndex(HashString("stone"))));
    EXPECT_FLOAT_EQ(cannon->GetCannon()->GetAmmunition(), 0.0f) << "a wrong refill changes nothing";
    // The result counts the units used, not the balls gained: one of the three offered takes the
    // cannon from 0 to 10.
    EXPECT_EQ(cannon->Refill(balls, 3), 1) << "one unit fills it";
    EXPECT_FLOAT_EQ(cannon->GetCannon()->GetAmmunition(), 10.0f);
    cannon->Service();
    EXPECT_FALSE(cannon->GetInfoPanel()->HasAlert("ammo"));
    EXPECT_EQ(IRefilObject::FindAt(CellPos{20, 15}), cannon.Get());
    EXPECT_TRUE(cannon->HasTag(HashString("dig_obstacle")));
}

TEST_F(CannonEntityTest, AnUnknownAmmunitionItemLeavesTheRefillItemAtNone)
{
    Ref<CannonEntity> cannon = Cannon({{"ammunition_refil_item", "nothing_such"}});
    EXPECT_EQ(cannon->GetRefillItem(), -1);
    // The unknown name left the refill item at -1, so -1 counts as a match here and index 0 does
    // not.
    EXPECT_TRUE(cannon->Refill(-1));
    EXPECT_FALSE(cannon->Refill(0));
}
