// Engine value types: colours, matrices, viewport, version, profiler scope.
#include "Tarnex/portable/Color.h"
#include "Tarnex/portable/EngineVersion.h"
#include "Tarnex/portable/Matrix4.h"
#include "Tarnex/portable/Profiler.h"
#include "Tarnex/portable/RenderVertex.h"
#include "Tarnex/portable/Viewport.h"

#include <gtest/gtest.h>

using namespace Tarnex;

TEST(Color, Packings)
{
    Color c = Color::FromARGB(0x80FF0000u);
    EXPECT_EQ(c, Color(255, 0, 0, 128));
    // RGBA has red in the top byte and alpha in the lowest: 0xFF000080.
    EXPECT_EQ(c.RGBA(), 255u * (1u << 24) + 128u);
    EXPECT_EQ(c.ARGB(), 0x80FF0000u);
    // The stored form has red in the lowest byte and alpha in the highest, and it is the form a
    // vertex carries.
    EXPECT_EQ(c.Stored(), 0x800000FFu);
    EXPECT_EQ(Color::FromStored(0x44332211u), Color(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(Color(1, 2, 3).a, 255);
    RenderVertex v(1, 2, 3, c);
    EXPECT_EQ(v.color, c.Stored());
    EXPECT_EQ(v.u, 0.0f);
}

TEST(Version, TextForms)
{
    EXPECT_EQ(EngineVersion(1, 2, 0, 3).ShortText(), "1.2.0.3");
    // Trailing zero parts are dropped, but two parts always remain, as in "10.0" below. A zero
    // before a later part stays, as in 1.2.0.3.
    EXPECT_EQ(EngineVersion(1, 2, 5, 0).ShortText(), "1.2.5");
    // FullText writes its parts in hexadecimal, so 10 appears as "a".
    EXPECT_EQ(EngineVersion(10, 0).FullText(), "a.0.0.0");
    EXPECT_EQ(EngineVersion(10, 0).ShortText(), "10.0");
    EXPECT_EQ(kEngineVersion.ShortText(), "2.1");
}

TEST(Viewport, WindowLogicMapping)
{
    Viewport vp(240, 0, 1440, 1080, 1.8f);
    // (1000 - 240) / 1.8 is 422.2, giving 422. The way back is 422 * 1.8 + 240 = 999.6, which must
    // round to 1000 rather than be cut to 999.
    EXPECT_EQ(vp.WindowToLogic(1000, 0).x, 422);
    EXPECT_EQ(vp.WindowToLogic(240, 0).x, 0);
    EXPECT_EQ(vp.LogicToWindow(422, 10).x, 1000);
    EXPECT_EQ(vp.LogicToWindow(422, 10).y, 18);
}

TEST(Matrix4, TranslationProductOrtho)
{
    Matrix4 t = Matrix4::Translation(5, 6, 7);
    float in[4] = {1, 2, 0, 1}, out[4];
    t.Transform(in, out);
    EXPECT_FLOAT_EQ(out[0], 6);
    EXPECT_FLOAT_EQ(out[1], 8);
    EXPECT_FLOAT_EQ(out[2], 7);
    EXPECT_FLOAT_EQ(out[3], 1);
    // The left factor acts first: 1 * 2 + 5 = 7, where the other order would give (1 + 5) * 2 =
    // 12.
    Matrix4 st = Matrix4::Scale(2) * t; // scale first, then move
    st.Transform(in, out);
    EXPECT_FLOAT_EQ(out[0], 7);
    // The logic rectangle maps onto clip space with y pointing down.
    Matrix4 o = Matrix4::Ortho(0, 0, 800, 600, 0, 1000, 0);
    float corner[4] = {800, 600, 0, 1};
    o.Transform(corner, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], -1);
    float origin[4] = {0, 0, 0, 1};
    o.Transform(origin, out);
    EXPECT_FLOAT_EQ(out[0], -1);
    EXPECT_FLOAT_EQ(out[1], 1);
    // The eye stands one unit before the origin, so the origin lies at depth +1: the view looks
    // along positive z.
    Matrix4 view = Matrix4::LookAt({0, 0, -1}, {0, 0, 0});
    view.Transform(origin, out);
    EXPECT_FLOAT_EQ(out[2], 1);
}

namespace
{
struct CountingProfiler : IProfiler
{
    int begins = 0, ends = 0;
    void BeginSample(const char*, const char*, int) override { ++begins; }
    void EndSample() override { ++ends; }
};
} // namespace

TEST(ProfileScope, BracketsOneSample)
{
    auto p = std::make_shared<CountingProfiler>();
    {
        // The constructor begins the sample and the destructor ends it, so the inner block has to
        // close before the end is counted.
        ProfileScope scope(p, "frame", __FILE__, __LINE__);
        EXPECT_EQ(p->begins, 1);
        EXPECT_EQ(p->ends, 0);
    }
    EXPECT_EQ(p->ends, 1);
}
