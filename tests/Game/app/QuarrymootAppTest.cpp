// The application's per-frame update hands a clamped frame time to the registered objects.
#include "Source/Game/app/QuarrymootApp.h"
#include "core/AutoUpdate.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder : AutoUpdate
{
    float last = -1.0f;
    void OnFrame(float dt) override { last = dt; }
};
} // namespace

TEST(QuarrymootApp, FrameTimeIsClamped)
{
    Recorder r;
    QuarrymootApp app;
    struct Case
    {
        float dt;
        bool client;
        float expected;
    } cases[] = {{0.016f, false, 0.016f}, {0.5f, false, 0.06f}, {0.5f, true, 0.1f}, {0.08f, true, 0.08f}};
    for (const Case& c : cases)
    {
        app.Update(c.dt, c.client);
        EXPECT_FLOAT_EQ(r.last, c.expected) << c.dt << " client " << c.client;
    }
}
