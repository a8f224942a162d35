// What the player sees of the draw layers: one frame of queued quads, a drawer and a particle
// emitter drawn through the headless engine and read back (QM_FRAME_DIR keeps it as a PNG).
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "framework/engImage.h"
#include "framework/engImageData.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/framework/HeadlessFrameSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
using pixeltest::Near;
using pixeltest::PixelAt;
using Tarnex::Color;

// Draws a plain quad at once in the drawing colour it is given.
class PlainQuadDrawer : public Drawer
{
public:
    PlainQuadDrawer(float x, float y, float w, float h) : m_x(x), m_y(y), m_w(w), m_h(h) {}
    void Draw() override { Render::DrawQuadNow(m_x, m_y, m_w, m_h, false, -1, true, 0); }

private:
    float m_x, m_y, m_w, m_h;
};

class RenderDrawnFrameTest : public HeadlessFrameFixture
{
protected:
    // The shipped particle pictures and effects, there before the engine starts.
    void SetUp() override
    {
        const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
        std::filesystem::copy(content / "gfx", "gfx", std::filesystem::copy_options::recursive);
        HeadlessFrameFixture::SetUp();
    }
    void TearDown() override
    {
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        catalogue.reset();
        HeadlessFrameFixture::TearDown();
    }

    std::unique_ptr<engParticleManager> catalogue = std::make_unique<engParticleManager>();
};
} // namespace

TEST_F(RenderDrawnFrameTest, PixelsLandWhereTheQueuedQuadsSay)
{
    // A 64 x 32 picture: red left half, blue right half.
    engImageData data(64, 32);
    data.Fill({255, 0, 0, 255});
    uint32_t* pixels = data.LockPixels();
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x)
            pixels[y * 64 + x] = engImageData::Pack({0, 0, 255, 255});
    data.UnlockPixels();
    engImage picture;
    picture.SetImageData(data.GetHandle());
    ASSERT_TRUE(picture.Precache());

    std::unique_ptr<engParticleEmitterRef> sparks(catalogue->GetEmitter("shape_point"));
    ASSERT_NE(sparks, nullptr);
    ASSERT_TRUE(sparks->Start(vec2f(0, 0)));
    sparks->Update(0.04f);
    ASSERT_GT(sparks->GetParticleCount(-1), 0);

    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 2.0f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    rendertest::LightGridWorld world;
    Render& render = *Render::Instance();
    const Color3i white[4] = {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}};
    auto frame = Frame([&] {
        // Pushed front to back: the layers put them back in order. Positions are view units, drawn
        // at zoom 2 on the 160 x 120 screen.
        render.PushParticleEmitter(40, vec2f(60, 45), 0, sparks.get(), Color4i(255, 255, 255, 255), false);
        render.PushDrawer(30, new PlainQuadDrawer(5, 25, 20, 10), Color4i(255, 255, 0, 255));
        // The picture's blue half, then the whole picture mirrored (blue left, red right).
        render.PushTextureRectQuadColors(20, vec2f(30, 5), vec2f(20, 15), picture.GetHandle(), vec2f(0.5f, 0),
                                         vec2f(1, 1), white, true);
        render.PushTexture(20, vec2f(55, 5), vec2f(20, 15), true, picture.GetHandle(), true, 0,
                           Color4i(255, 255, 255, 255));
        render.PushSquareTexture(10, vec2f(5, 5), 15, -1, Color4i(0, 200, 0, 255));
        // Half of the green square's right edge lies under a see-through white quad.
        render.PushTexture(12, vec2f(15, 5), vec2f(5, 15), false, -1, true, 0, Color4i(255, 255, 255, 128));
        render.PushTexture(5, vec2f(0, 0), vec2f(80, 60), false, -1, true, 0, Color4i(60, 60, 60, 255));
        render.DrawLayers(0, Render::kLastLayer, &world);
    });
    ASSERT_NE(frame, nullptr);
    struct Spot
    {
        int x, y;
        Color colour;
        const char* what;
    };
    const Spot spots[] = {
        {2, 2, Color(60, 60, 60), "the background, layer 5, under everything"},
        {12, 12, Color(0, 200, 0), "the green square: view (5, 5) to (20, 20)"},
        {28, 38, Color(0, 200, 0), "its bottom, left of the white strip"},
        {35, 20, Color(128, 228, 128), "the half-white strip of layer 12 over it"},
        {55, 20, Color(60, 60, 60), "between the green square and the blue half"},
        {62, 12, Color(0, 0, 255), "the blue half, from screen x 60"},
        {98, 38, Color(0, 0, 255), "the blue half, to screen x 100"},
        {112, 20, Color(0, 0, 255), "mirrored: blue on the left"},
        {148, 20, Color(255, 0, 0), "mirrored: red on the right"},
        {12, 52, Color(255, 255, 0), "the drawer's quad in its tint"},
        {48, 68, Color(255, 255, 0), "the drawer's quad, bottom right"},
        {30, 100, Color(60, 60, 60), "nothing drawn there but the background"},
    };
    for (const Spot& s : spots)
        EXPECT_TRUE(Near(PixelAt(*frame, s.x, s.y), s.colour, 6)) << s.what << " at (" << s.x << ", " << s.y << ")";
    // The emitter's particles are drawn around its item's centre, (60, 45) x 2.
    int lit = 0;
    for (int y = 60; y < 120; ++y)
        for (int x = 90; x < 160; ++x)
            lit += !Near(PixelAt(*frame, x, y), Color(60, 60, 60), 10);
    EXPECT_GT(lit, 10);
}
