// Objects that remove themselves: after a time, and when they leave the view.
#include "Source/Game/objects/DestroyDurationBehaviour.h"
#include "Source/Game/objects/DestroyOutFrustumBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
// Both behaviours are driven only through the manager's Update, so the tests see the object
// flagged by IsDestroyed after one pass and deleted in the next. An object pointer may therefore
// be read after the pass that flags it, but not after a further one.
class SelfDestructionTest : public objtest::ObjectTest
{
protected:
    void TearDown() override
    {
        // The view test creates its Frustum with a bare new and keeps no pointer, so the instance
        // is let go here, before the next test sets up its own.
        Frustum::ReleaseInstance();
        Scale::ReleaseInstance();
        ObjectTest::TearDown();
    }
    // Frames of the given length until the object is destroyed; the seconds it took, or -1.
    float SecondsUntilDestroyed(GameObject* object, float frame, float limit)
    {
        // The frame is added after the update, so the result includes the frame that destroyed the
        // object. The function returns at once because another Update would delete the object it
        // still reads. Reaching the limit gives -1, which no expected duration matches.
        float elapsed = 0.0f;
        while (elapsed < limit)
        {
            m_manager->Update(frame);
            elapsed += frame;
            if (object->IsDestroyed())
                return elapsed;
        }
        return -1.0f;
    }
};

TEST_F(SelfDestructionTest, DurationComesFromTheParameterOrTheConstructor)
{
    // A null config means SetConfigText is not called, so the behaviour keeps the duration it was
    // made with.
    struct Case
    {
        const char* what;
        const char* config;
        bool byFactory;
        float seconds;
    };
    const Case cases[] = {
        {"factory, no parameter", nullptr, true, 1.0f},
        {"factory, duration 0 keeps 1 s", "<c><duration value=\"0\"/></c>", true, 1.0f},
        {"factory, duration 2.5", "<c><duration value=\"2.5\"/></c>", true, 2.5f},
        {"constructor, 3 s", nullptr, false, 3.0f},
        {"constructor, unreadable duration", "<c><duration value=\"soon\"/></c>", false, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* object = new GameObject(true, false);
        // The name is all lower case here and in mixed case in the other test; the factory has to
        // find both.
        GameBehaviour* behaviour = c.byFactory ? GameBehaviourFactory::Instance()->Create("destroydurationbehaviour")
                                               : new DestroyDurationBehaviour(3.0f);
        // A null from the factory also fails this cast, so the calls below never run on a null
        // behaviour.
        ASSERT_NE(dynamic_cast<DestroyDurationBehaviour*>(behaviour), nullptr);
        EXPECT_FALSE(behaviour->IsSaveable());
        if (c.config)
            behaviour->SetConfigText(c.config);
        object->AddComponent(behaviour);
        // Frames of 0.1 s: the object goes on the frame that brings the time to 0 or below.
        EXPECT_NEAR(SecondsUntilDestroyed(object, 0.1f, 10.0f), c.seconds, 0.101f);
        // The manager deletes it in its next pass.
        m_manager->Update(0.1f);
    }
    // Each case ran one more update after the destruction, so an empty list shows that the manager
    // deletes flagged objects and does not just skip them.
    EXPECT_TRUE(m_manager->GetObjects().empty());
}

TEST_F(SelfDestructionTest, LeavingTheViewRemovesTheObjectAndTheWatchIsSaveable)
{
    rendertest::LightGridWorld view;
    // The Frustum keeps working from this view, which is why moving the camera offset further down
    // changes what counts as inside without a new Frustum.
    new Frustum(&view);
    auto* inside = new GameObject(true, false);
    inside->GetTransform()->SetPosition(600.0f, 300.0f);
    inside->SyncSizeToTransform();
    GameBehaviour* watch = GameBehaviourFactory::Instance()->Create("DestroyOutFrustumBehaviour");
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->IsSaveable());
    inside->AddComponent(watch);
    auto* outside = new GameObject(true, false);
    outside->GetTransform()->SetPosition(-500.0f, 300.0f);
    outside->SyncSizeToTransform();
    outside->AddComponent(new DestroyOutFrustumBehaviour());

    m_manager->Update(0.1f);
    EXPECT_FALSE(inside->IsDestroyed());
    EXPECT_TRUE(outside->IsDestroyed()) << "made outside the view, removed on its first update";

    // The camera moves away: the object follows on the next update.
    view.view.cameraOffset = vec2f(-3000.0f, 0.0f);
    // This pass also deletes the outside object flagged by the previous one, so only the inside
    // object may be asked afterwards.
    m_manager->Update(0.1f);
    EXPECT_TRUE(inside->IsDestroyed());
}
} // namespace
