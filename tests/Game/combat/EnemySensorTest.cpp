// The enemy sensor: the owner's tag, the widened search whose final test is the meeting of the
// boxes, dead and out-of-reach attackables, attackables that are behaviours of their object, and
// the box or position matching of HasEnemyNear.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/EnemySensorBehaviour.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "core/HashString.h"
#include "core/QuadTree.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Place puts every object on this layer, so a search with another bit, such as 0x10, must come
// back empty.
constexpr int32_t kSensorLayer = 0x8;

class SensorBody : public GameObject, public IEnemyBase
{
public:
    SensorBody() : GameObject(true, false) {}
    bool IsOutOfReach() const override { return outOfReach; }
    bool outOfReach = false;
};

class SensorBodyPart : public GameBehaviour, public IEnemyBase
{
};

class EnemySensorTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(30, 30);
        manager = new GameObjectManager();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        // Attackables leave the registry when they are destroyed, so the registry is released only
        // after the object manager.
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    // An object at the point with a box of the side around it, on the layer.
    template <typename Object>
    Object* Place(Object* object, const vec2f& at, float side)
    {
        object->SetLayerMask(kSensorLayer);
        object->GetTransform()->SetPosition(at);
        // Here the box is centred on the point itself, so a side of 60 at x 600 covers 570 to 630.
        object->GetSizeRect() = BBox(at, vec2f(side, side), vec2f(0.5f, 0.5f));
        return object;
    }
    // The tests call this after placing their other objects, so the one flush takes in those and
    // the sensor's owner before Start runs.
    EnemySensorBehaviour* Sensor(const vec2f& at)
    {
        auto* owner = Place(new GameObject(true, false), at, 60.0f);
        auto* sensor = new EnemySensorBehaviour();
        owner->AddComponent(sensor);
        manager->FlushPending();
        sensor->Start();
        return sensor;
    }
    GameObjectManager* manager = nullptr;
};
} // namespace

TEST_F(EnemySensorTest, ALargeCreatureWhoseBoxReachesTheSensorIsFoundThoughItsPositionIsFar)
{
    // The large box covers x from 580 to 780 and meets the sensor's 570 to 630, although its
    // position at 680 lies outside. The small one begins at 770 and does not touch.
    SensorBody* large = Place(new SensorBody(), vec2f(680.0f, 600.0f), 200.0f);
    SensorBody* beyond = Place(new SensorBody(), vec2f(800.0f, 600.0f), 60.0f);
    EnemySensorBehaviour* sensor = Sensor(vec2f(600.0f, 600.0f));
    EXPECT_TRUE(sensor->GetOwner()->HasTag(HashString("sensor")));
    // The list starts with an object that must not be found, so its absence afterwards proves the
    // list was cleared.
    std::vector<IEnemyBase*> found{beyond};
    sensor->FindEnemiesNear(found, kSensorLayer);
    EXPECT_EQ(found, std::vector<IEnemyBase*>{large})
        << "the list is emptied first; the far small one is not in contact";
    EXPECT_FALSE(sensor->HasEnemyNear(kSensorLayer)) << "its position lies outside the sensor's box";
    sensor->SetMatchByBox(true);
    EXPECT_TRUE(sensor->HasEnemyNear(kSensorLayer)) << "by boxes it touches";
    // The switch is static and shared by all quad trees, so leaving it on would change other
    // queries.
    EXPECT_FALSE(QuadTrees::QuadTree::UseBoundsTest()) << "the matching is set for the query only";
    found.clear();
    sensor->FindEnemiesNear(found, 0x10);
    EXPECT_TRUE(found.empty()) << "another layer";
}

TEST_F(EnemySensorTest, DeadAndOutOfReachAttackablesAreNotFound)
{
    // All three boxes meet the sensor's, so only the state of each object can keep it out of the
    // result.
    SensorBody* dead = Place(new SensorBody(), vec2f(610.0f, 600.0f), 60.0f);
    SensorBody* away = Place(new SensorBody(), vec2f(590.0f, 600.0f), 60.0f);
    SensorBody* alive = Place(new SensorBody(), vec2f(600.0f, 610.0f), 60.0f);
    dead->MarkDead();
    away->outOfReach = true;
    EnemySensorBehaviour* sensor = Sensor(vec2f(600.0f, 600.0f));
    std::vector<IEnemyBase*> found;
    sensor->FindEnemiesNear(found, kSensorLayer);
    EXPECT_EQ(found, std::vector<IEnemyBase*>{alive});
    // Now only dead and out-of-reach objects are left near the sensor, which the quick check must
    // pass over as well.
    alive->MarkDead();
    EXPECT_FALSE(sensor->HasEnemyNear(kSensorLayer));
}

TEST_F(EnemySensorTest, AnAttackableBehaviourIsFoundByTheSearchButNotByHasEnemyNear)
{
    // The holder is a plain object and only its part is attackable. Its position at x 605 lies
    // inside the sensor's box, so distance is not why HasEnemyNear says no.
    auto* holder = Place(new GameObject(true, false), vec2f(605.0f, 600.0f), 60.0f);
    auto* part = new SensorBodyPart();
    holder->AddComponent(part);
    EnemySensorBehaviour* sensor = Sensor(vec2f(600.0f, 600.0f));
    std::vector<IEnemyBase*> found;
    sensor->FindEnemiesNear(found, kSensorLayer);
    EXPECT_EQ(found, std::vector<IEnemyBase*>{part});
    EXPECT_FALSE(sensor->HasEnemyNear(kSensorLayer));
}
