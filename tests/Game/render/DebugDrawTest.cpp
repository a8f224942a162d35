// The debug shapes through the recording engine: where each one's lines and triangle land for a
// table of camera offsets and zooms, the arrow whose ends meet, and the outline of a box.
#include "Source/Game/render/DebugDraw.h"
#include "core/BBox.h"
#include "tests/Game/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using rendertest::LightGridWorld;
using rendertest::RenderTest;

namespace
{
LightGridWorld* s_world = nullptr;
IRenderWorld* CurrentTestWorld() { return s_world; }

class DebugDrawTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_previousSource = IRenderWorld::GetCurrentSource();
        s_world = &world;
        IRenderWorld::SetCurrentSource(&CurrentTestWorld);
    }
    void TearDown() override
    {
        IRenderWorld::SetCurrentSource(m_previousSource);
        s_world = nullptr;
        RenderTest::TearDown();
    }
    void View(const vec2f& camera, float zoom)
    {
        world.view.cameraOffset = camera;
        SetZoom(zoom);
        engine.calls.clear();
    }
    // The numbers of each recorded call of a kind.
    std::vector<std::vector<float>> Shapes(const std::string& kind) const
    {
        std::vector<std::vector<float>> shapes;
        for (const std::string& call : engine.Calls(kind + " "))
        {
            std::istringstream in(call.substr(kind.size()));
            std::vector<float> values;
            for (float v; in >> v;)
                values.push_back(v);
            shapes.push_back(values);
        }
        return shapes;
    }
    static void ExpectNear(const std::vector<float>& got, const std::vector<float>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 0.01f) << "value " << i;
    }

    LightGridWorld world;

private:
    IRenderWorld* (*m_previousSource)() = nullptr;
};
} // namespace

TEST_F(DebugDrawTest, RectanglesCirclesAndCrossesPerCameraAndZoom)
{
    struct Case
    {
        vec2f camera;
        float zoom;
    };
    const Case cases[] = {{{0, 0}, 1.0f}, {{10, 20}, 2.0f}, {{-30, 5}, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom));
        const float z = c.zoom;
        const float left = (0.0f + c.camera.x) * z - 15.0f * z, top = (0.0f + c.camera.y) * z - 5.0f * z;

        View(c.camera, z);
        DebugDrawRect(vec2f(0, 0), vec2f(30, 10), false);
        const auto lines = Shapes("DrawLine");
        ASSERT_EQ(lines.size(), 4u);
        ExpectNear(lines[0], {left, top, left + 30 * z, top});
        ExpectNear(lines[2], {left + 30 * z, top + 10 * z, left, top + 10 * z});

        View(c.camera, z);
        DebugDrawRect(vec2f(0, 0), vec2f(30, 10), true);
        ASSERT_EQ(Shapes("DrawQuad").size(), 1u);
        ExpectNear(Shapes("DrawQuad")[0],
                   {left, top, left + 30 * z, top, left + 30 * z, top + 10 * z, left, top + 10 * z});

        // The circle's segment count comes from the engine's rule: radius x 2 pi in pixels.
        View(c.camera, z);
        DebugDrawCircle(vec2f(4, 0), 100.0f);
        const auto circle = Shapes("DrawLine");
        EXPECT_EQ(circle.size(), static_cast<size_t>(100.0f * z * 6.2831853f));
        ExpectNear({circle[0][0], circle[0][1]}, {(4 + c.camera.x) * z + 100 * z, c.camera.y * z});

        // The cross takes a screen point: neither the camera nor the zoom moves it.
        View(c.camera, z);
        DebugDrawCross(vec2f(5, 5), 3.0f);
        const auto cross = Shapes("DrawLine");
        ASSERT_EQ(cross.size(), 2u);
        ExpectNear(cross[0], {2, 5, 8, 5});
        ExpectNear(cross[1], {5, 2, 5, 8});
    }
    // The example values: camera (10, 20), zoom 2.
    View(vec2f(10, 20), 2.0f);
    DebugDrawRect(vec2f(0, 0), vec2f(30, 10), false);
    ExpectNear(Shapes("DrawLine")[0], {-10, 30, 50, 30});
    View(vec2f(0, 0), 0.5f);
    DebugDrawCircle(vec2f(0, 0), 100.0f);
    ExpectNear({Shapes("DrawLine")[0][0]}, {50});
}

TEST_F(DebugDrawTest, ArrowsHaveAHeadOfFixedPixels)
{
    // On the screen: a line and a head triangle of the tip, then the second side, then the first.
    View(vec2f(0, 0), 1.0f);
    DebugDrawScreenArrow(vec2f(0, 0), vec2f(100, 0), 10.0f, 30.0f);
    ASSERT_EQ(Shapes("DrawLine").size(), 1u);
    ExpectNear(Shapes("DrawLine")[0], {0, 0, 100, 0});
    ASSERT_EQ(Shapes("DrawTriangle").size(), 1u);
    ExpectNear(Shapes("DrawTriangle")[0], {100, 0, 91.34f, 5, 91.34f, -5});

    // In the world: the ends move with the camera and the zoom, the head stays 10 pixels long.
    struct Case
    {
        vec2f camera;
        float zoom;
    };
    for (const Case& c : {Case{{0, 0}, 1.0f}, Case{{10, -20}, 2.0f}, Case{{5, 5}, 0.4f}})
    {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom));
        View(c.camera, c.zoom);
        DebugDrawArrow(vec2f(0, 0), vec2f(0, 50), 10.0f, 15.0f);
        const float x = c.camera.x * c.zoom, y0 = c.camera.y * c.zoom, y1 = (50 + c.camera.y) * c.zoom;
        ExpectNear(Shapes("DrawLine")[0], {x, y0, x, y1});
        const float back = 10.0f * std::cos(15.0f * 0.017453292f), side = 10.0f * std::sin(15.0f * 0.017453292f);
        ExpectNear(Shapes("DrawTriangle")[0], {x, y1, x - side, y1 - back, x + side, y1 - back});
    }

    // Ends that meet: the line (a point) and no head.
    View(vec2f(0, 0), 1.0f);
    DebugDrawScreenArrow(vec2f(7, 7), vec2f(7, 7), 10.0f, 30.0f);
    EXPECT_EQ(Shapes("DrawLine").size(), 1u);
    EXPECT_TRUE(Shapes("DrawTriangle").empty());
}

TEST_F(DebugDrawTest, BoxesDrawTheirOutline)
{
    View(vec2f(0, 0), 2.0f);
    const BBox box(vec2f(10, 10), vec2f(4, 6), vec2f(0.5f, 0.5f));
    box.Draw(0.0f, 0.0f, false);
    const auto lines = Shapes("DrawLine");
    ASSERT_EQ(lines.size(), 4u);
    ExpectNear(lines[0], {8, 7, 12, 7});
    engine.calls.clear();
    box.Draw(1.0f, 0.0f, true);
    ExpectNear(Shapes("DrawLine")[0], {18, 14, 26, 14});
}
