// The rigid-body test object: made by its name, its body's settings (a body it has already is
// kept), the velocity for each pair of held keys, the camera that follows it, and no per-frame
// step for its behaviours.
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/tools/Debug_TestRigidbody.h"
#include "framework/engInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class RecordingCamera : public IGameCamera
{
public:
    AnimationContainer& GetCameraAnimation() override { return animation; }
    void ScrollCameraTo(const vec2f& point, bool force) override
    {
        points.push_back(point);
        forced.push_back(force);
    }
    AnimationContainer animation;
    std::vector<vec2f> points;
    std::vector<bool> forced;
};

// Counts the per-frame steps it is given.
class CountingBehaviour : public GameBehaviour
{
public:
    void Update(float) override { ++updates; }
    int updates = 0;
};

class DebugTestRigidbodyTest : public ::testing::Test
{
protected:
    void SetUp() override { IGameCamera::Set(&camera); }
    void TearDown() override
    {
        IGameCamera::Set(nullptr);
        Hold({});
    }
    static void Hold(std::initializer_list<int32_t> keys)
    {
        engInput* input = engInput::Instance();
        for (int32_t key : {Debug_TestRigidbody::kKeyPadLeft, Debug_TestRigidbody::kKeyPadRight,
                            Debug_TestRigidbody::kKeyPadUp, Debug_TestRigidbody::kKeyPadDown})
            input->keys[key] = 0;
        for (int32_t key : keys)
            input->keys[key] = 1;
    }
    static std::unique_ptr<GameObject> Make()
    {
        return std::unique_ptr<GameObject>(GameObjectFactory::Instance()->Create("Debug_TestRigidbody"));
    }

    RecordingCamera camera;
};
} // namespace

TEST_F(DebugTestRigidbodyTest, MadeByNameWithATestBody)
{
    std::unique_ptr<GameObject> object = Make();
    ASSERT_NE(dynamic_cast<Debug_TestRigidbody*>(object.get()), nullptr);
    EXPECT_TRUE(object->IsUpdatable());
    EXPECT_FALSE(object->IsSaveable());
    object->Instantiate();
    auto* body = object->GetComponent<RigidBodySimplyfied>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetBounceRatio(), vec2f(0, 0));
    EXPECT_EQ(body->GetVelocityDamping(), vec2f(5000, 5000));
    EXPECT_EQ(body->GetGravity(), vec2f(0, 0));
    EXPECT_EQ(body->GetBounceVelocityClamp(), vec2f(80, 80));
    EXPECT_FLOAT_EQ(body->GetMaxVelocity(), 999.0f);
    EXPECT_EQ(object->GetSizeRect().GetSize(), vec2f(120, 120));

    // A body it has already is kept and set up; no second one is added.
    std::unique_ptr<GameObject> other = Make();
    auto* own = new RigidBodySimplyfied();
    other->AddComponent(own);
    other->Instantiate();
    EXPECT_EQ(other->GetComponents<RigidBodySimplyfied>().size(), 1u);
    EXPECT_EQ(other->GetComponent<RigidBodySimplyfied>(), own);
    EXPECT_EQ(own->GetGravity(), vec2f(0, 0));
}

TEST_F(DebugTestRigidbodyTest, HeldKeysSetTheVelocityAndTheCameraFollows)
{
    std::unique_ptr<GameObject> object = Make();
    object->Instantiate();
    object->GetTransform()->SetPosition(vec2f(300, 200));
    auto* body = object->GetComponent<RigidBodySimplyfied>();
    struct Case
    {
        std::initializer_list<int32_t> keys;
        vec2f velocity;
    };
    const Case cases[] = {
        {{}, {0, 0}},          {{100}, {-50, 0}},     {{102}, {50, 0}},
        {{104}, {0, -50}},     {{98}, {0, 50}},       {{100, 102}, {-50, 0}},
        {{104, 98}, {0, -50}}, {{102, 98}, {50, 50}}, {{100, 102, 104, 98}, {-50, -50}},
    };
    for (const Case& c : cases)
    {
        body->m_velocity = vec2f(7, 7);
        Hold(c.keys);
        object->Update(0.016f);
        EXPECT_EQ(body->m_velocity, c.velocity);
    }
    ASSERT_EQ(camera.points.size(), std::size(cases));
    EXPECT_EQ(camera.points.back(), vec2f(300, 200));
    EXPECT_FALSE(camera.forced.back());

    // Without a running game's camera the update still sets the velocity.
    IGameCamera::Set(nullptr);
    Hold({102});
    object->Update(0.016f);
    EXPECT_EQ(body->m_velocity, vec2f(50, 0));
}

TEST_F(DebugTestRigidbodyTest, BehavioursGetNoPerFrameStep)
{
    // Objects of a scene, awoken and started by its manager, which owns them.
    auto* manager = new GameObjectManager();
    GameObject* object = GameObjectFactory::Instance()->Create("Debug_TestRigidbody");
    auto* counting = new CountingBehaviour();
    object->AddComponent(counting);
    auto* plain = new GameObject(true, false);
    auto* stepped = new CountingBehaviour();
    plain->AddComponent(stepped);
    for (int i = 0; i < 3; ++i)
        manager->Update(0.016f);
    EXPECT_EQ(counting->updates, 0);
    // An ordinary object steps it.
    EXPECT_GT(stepped->updates, 0);
    delete manager;
}
