// Immediate drawing, nine-slice building and sprites, checked on the calls the engine receives.
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engImageManager.h"
#include "framework/engMatrix.h"
#include "framework/engSprite.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/FakeImageEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class DrawTest : public ::testing::Test
{
protected:
    void SetUp() override { engSetEngine(&engine); }
    void TearDown() override { engSetEngine(nullptr); }

    // An engine image of the given size.
    int Image(int w, int h)
    {
        const int data = engine.CreateImageData(w, h);
        return engine.CreateImage(data, 0);
    }

    FakeImageEngine engine;
    engDraw& draw = *engDraw::Instance();
};

// A quad's target rectangle and source rectangle in pixels of a texture of the given size.
struct Piece
{
    float x, y, w, h, sx, sy, sw, sh;
    // Texture coordinates are fractions of the picture, so pixels come back within rounding.
    bool operator==(const Piece& o) const
    {
        const float a[8] = {x, y, w, h, sx, sy, sw, sh}, b[8] = {o.x, o.y, o.w, o.h, o.sx, o.sy, o.sw, o.sh};
        for (int i = 0; i < 8; ++i)
            if (std::abs(a[i] - b[i]) > 1e-3f)
                return false;
        return true;
    }
};

std::ostream& operator<<(std::ostream& out, const Piece& p)
{
    return out << "(" << p.x << ", " << p.y << ", " << p.w << ", " << p.h << " from " << p.sx << ", " << p.sy << ", "
               << p.sw << ", " << p.sh << ")";
}

std::vector<Piece> Pieces(const std::vector<engQuad>& quads, float tw, float th)
{
    std::vector<Piece> out;
    for (const engQuad& q : quads)
    {
        const engVertex& a = q.corners[0];
        const engVertex& c = q.corners[2];
        out.push_back({a.x, a.y, c.x - a.x, c.y - a.y, a.u * tw, a.v * th, (c.u - a.u) * tw, (c.v - a.v) * th});
    }
    return out;
}
} // namespace

TEST_F(DrawTest, LinesRectanglesAndCircles)
{
    draw.DrawRect(engRectf(1, 2, 3, 4), false);
    draw.DrawRect(1, 2, 3, 4, true);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"DrawLine 1 2 4 2", "DrawLine 4 2 4 6", "DrawLine 4 6 1 6",
                                                      "DrawLine 1 6 1 2", "DrawQuad 1 2 4 2 4 6 1 6"}));
    engine.calls.clear();
    draw.DrawCircle({0, 0}, 10, -1);
    EXPECT_EQ(engine.calls.size(), 62u) << "10 × 2π = 62.83 segments";
    EXPECT_EQ(engine.calls.front().rfind("DrawLine 10 0 ", 0), 0u);
    engine.calls.clear();
    draw.DrawCircle({5, 5}, 2, 4);
    EXPECT_EQ(engine.calls.size(), 4u);
    EXPECT_EQ(engine.calls[0], "DrawLine 7 5 5 7");
    engine.calls.clear();
    draw.DrawCircle({5, 5}, 2, 0);
    draw.DrawCircle({5, 5}, -3, -1);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(DrawTest, QuadsTrianglesColoursAndStates)
{
    draw.DrawQuad(engQuad(0, 0, 2, 2));
    draw.DrawQuad(engQuad(0, 0, 2, 2, 7));
    draw.DrawColoredQuad(engColoredQuad({0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}, {9, 8, 7, 6}, -1));
    const engColoredTriangle triangles[] = {{{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, 3, {1, 2, 3, 4}},
                                            {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, -1, {5, 6, 7, 8}}};
    draw.DrawColoredTriangles(triangles);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{
                                "DrawQuad 0 0 2 0 2 2 0 2",
                                "DrawQuadTextured 7 0 0 0 0 2 0 1 0 2 2 1 1 0 2 0 1",
                                "SetColor 9 8 7 6",
                                "DrawQuad 0 0 1 0 1 1 0 1",
                                "SetColor 1 2 3 4",
                                "DrawTriangleTextured 3 0 0 0 0 1 0 1 0 0 1 0 1",
                                "SetColor 5 6 7 8",
                                "DrawTriangle 0 0 1 0 0 1",
                            }));
    engine.calls.clear();
    {
        // The whole screen is the application's.
        RecordingApp app;
        draw.FillScreen();
        EXPECT_EQ(engine.calls, std::vector<std::string>{"DrawQuad 0 0 640 0 640 480 0 480"});
    }
    engine.calls.clear();
    draw.SetColor(Color3i(10, 20, 30), 40);
    EXPECT_EQ(draw.GetColor(), Color4i(10, 20, 30, 40));
    draw.SetAdditive(true);
    draw.SetAdditive(false);
    draw.SetClipRect(engRecti(1, 2, 3, 4));
    draw.ClearClipRect();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetColor 10 20 30 40", "SetMaterial 2", "SetMaterial 1",
                                                      "SetClipRect 1 2 3 4", "SetClipRect 0 0 0 0"}));
    EXPECT_TRUE(draw.IsWindowed());
    engine.videoWindowed = 0;
    EXPECT_FALSE(draw.IsWindowed());
    engSetEngine(nullptr);
    EXPECT_TRUE(draw.IsWindowed());
    draw.SetClipRect(1, 1, 1, 1);
    EXPECT_EQ(engGetScreenSize(), vec2i(0, 0));
}

TEST_F(DrawTest, NineSlicePiecesInOrder)
{
    // A 30 × 30 picture cut 5 | 20 | 5 both ways, onto a 100 × 60 target centred on (0, 0).
    const int image = Image(30, 30);
    engNineSlice slice{0, 1, 5, 5, 20, 20, 5, 5};
    const Piece topLeft{-50, -30, 5, 5, 0, 0, 5, 5}, top{-45, -30, 90, 5, 5, 0, 20, 5},
        topRight{45, -30, 5, 5, 25, 0, 5, 5}, left{-50, -25, 5, 50, 0, 5, 5, 20},
        centre{-45, -25, 90, 50, 5, 5, 20, 20}, right{45, -25, 5, 50, 25, 5, 5, 20},
        bottomLeft{-50, 25, 5, 5, 0, 25, 5, 5}, bottom{-45, 25, 90, 5, 5, 25, 20, 5},
        bottomRight{45, 25, 5, 5, 25, 25, 5, 5};
    struct Case
    {
        int parts;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {31, {topLeft, top, topRight, left, centre, right, bottomLeft, bottom, bottomRight}},
        {16, {centre}},
        {2 | 4, {topLeft, left, bottomLeft, bottom}},
        {1 | 8, {topLeft, top, topRight, right}},
        {8, {topRight, right}},
        {2 | 8, {topRight, right, bottomLeft, bottom, bottomRight}},
    };
    for (const Case& c : cases)
    {
        slice.parts = c.parts;
        std::vector<engQuad> quads;
        ASSERT_TRUE(draw.BuildNineSlice(image, slice, {100, 60}, quads));
        EXPECT_EQ(Pieces(quads, 30, 30), c.pieces) << "parts " << c.parts;
        for (const engQuad& q : quads)
            EXPECT_EQ(q.image, -1);
    }
    // A target narrower and lower than the borders keeps only its corners.
    slice.parts = 31;
    std::vector<engQuad> quads;
    ASSERT_TRUE(draw.BuildNineSlice(image, slice, {8, 8}, quads));
    EXPECT_EQ(quads.size(), 4u);
    // Appended to what the list holds; an unknown picture adds nothing.
    EXPECT_FALSE(draw.BuildNineSlice(-1, slice, {100, 60}, quads));
    EXPECT_EQ(quads.size(), 4u);
}

TEST_F(DrawTest, TilingCutsTheLastTileFromTheSource)
{
    // Top edge only, middle width 50 = 60 - 5 - 5, tiles of 20.
    const int image = Image(40, 30);
    const engNineSlice slice{engNineSlice::kTop, 0, 5, 5, 20, 20, 5, 5};
    std::vector<engQuad> quads;
    ASSERT_TRUE(draw.BuildNineSlice(image, slice, {60, 30}, quads));
    const std::vector<Piece> pieces = Pieces(quads, 40, 30);
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[1], (Piece{-25, -15, 20, 5, 5, 0, 20, 5}));
    EXPECT_EQ(pieces[2], (Piece{-5, -15, 20, 5, 5, 0, 20, 5}));
    EXPECT_EQ(pieces[3], (Piece{15, -15, 10, 5, 5, 0, 10, 5}));

    // A tiled centre fills rows and columns, the last of each cut short.
    quads.clear();
    const engNineSlice centre{engNineSlice::kCentre, 0, 5, 5, 20, 20, 5, 5};
    ASSERT_TRUE(draw.BuildNineSlice(image, centre, {60, 40}, quads));
    ASSERT_EQ(quads.size(), 6u) << "three columns of two rows";
    EXPECT_EQ(Pieces(quads, 40, 30).back(), (Piece{15, 5, 10, 10, 5, 5, 10, 10}));
}

TEST_F(DrawTest, NineSlicesThatCannotTileAreBounded)
{
    const int image = Image(40, 30);
    std::vector<engQuad> quads;
    // No tile width: the tiled pieces are left out rather than looping for ever.
    ASSERT_TRUE(draw.BuildNineSlice(image, {31, 0, 5, 5, 0, 0, 5, 5}, {100, 100}, quads));
    EXPECT_EQ(quads.size(), 4u);
    // A target that would need more tiles than allowed adds nothing.
    quads.clear();
    EXPECT_FALSE(draw.BuildNineSlice(image, {31, 0, 5, 5, 1, 1, 5, 5}, {1e6f, 1e6f}, quads));
    EXPECT_FALSE(draw.BuildNineSlice(image, {1, 0, 5, 5, 1, 1, 5, 5}, {1e30f, 10}, quads));
    EXPECT_TRUE(quads.empty());
    // Stretched, any size is one piece each.
    ASSERT_TRUE(draw.BuildNineSlice(image, {31, 1, 5, 5, 1, 1, 5, 5}, {1e30f, 1e30f}, quads));
    EXPECT_EQ(quads.size(), 9u);
}

TEST_F(DrawTest, AddRectQuadMapsTheSourceRectangle)
{
    std::vector<engQuad> quads;
    draw.AddRectQuad({10, 20}, {30, 40}, {8, 4}, {16, 8}, {32, 16}, quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0], engQuad(10, 20, 30, 40, -1, 0.25f, 0.25f, 0.75f, 0.75f));
}

TEST_F(DrawTest, SpritesDrawWithTheirTintAndTransform)
{
    engine.AddPicture(u"gfx/ship", 20, 10);
    engine.existing = {u"gfx/ship.png"};
    engSprite sprite;
    EXPECT_FALSE(sprite.SetImage(std::u16string()));
    EXPECT_FALSE(sprite.SetImage(std::string("gfx/none")));
    ASSERT_TRUE(sprite.SetImage(std::string("gfx/ship")));
    EXPECT_TRUE(sprite.IsLoaded());
    EXPECT_TRUE(sprite.IsPrecached());
    EXPECT_EQ(sprite.GetSize(), vec2i(20, 10));
    engImage* image = sprite.GetImage();
    // A picture that does not exist keeps the current one.
    EXPECT_FALSE(sprite.SetImage(std::string("gfx/none")));
    EXPECT_EQ(sprite.GetImage(), image);

    sprite.SetPosition({100, 50});
    sprite.SetAngle(90);
    sprite.SetScale({2, 3});
    sprite.SetOrigin(1, 2);
    sprite.SetColor(10, 20, 30, 40);
    sprite.flip = 1;
    sprite.Draw();
    const std::string h = std::to_string(image->GetHandle());
    EXPECT_EQ(engine.calls,
              (std::vector<std::string>{"SetColor 10 20 30 40", "DrawImageEx " + h + " 100 50 90 2 3 1 2 1"}));

    // The quad is the picture around the origin, placed by the sprite's matrix.
    engQuad quad;
    sprite.BuildQuad(quad);
    engQuad expected;
    image->BuildQuad(engMatrix::FromTransform({100, 50}, 90, {2, 3}), {1, 2}, expected, 1);
    EXPECT_EQ(quad, expected);
    EXPECT_EQ(quad.image, image->GetHandle());
    // Turned again (and back to no turn at all), the quad follows.
    for (float angle : {45.0f, 0.0f})
    {
        sprite.SetAngle(angle);
        sprite.BuildQuad(quad);
        image->BuildQuad(engMatrix::FromTransform({100, 50}, angle, {2, 3}), {1, 2}, expected, 1);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(quad.corners[i].x, expected.corners[i].x, 1e-3f) << angle;
            EXPECT_NEAR(quad.corners[i].y, expected.corners[i].y, 1e-3f) << angle;
        }
    }

    sprite.Unload();
    EXPECT_FALSE(sprite.IsPrecached());
    engine.calls.clear();
    sprite.Draw();
    engQuad untouched;
    sprite.BuildQuad(untouched);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(untouched, engQuad());
    EXPECT_EQ(sprite.GetSize(), vec2i(0, 0));
    EXPECT_TRUE(sprite.Precache());

    sprite.ClearImage();
    EXPECT_FALSE(sprite.IsLoaded());
    EXPECT_TRUE(engine.images.empty());
}

TEST_F(DrawTest, SpritesOwnTheirImage)
{
    engImageManager manager;
    engine.AddPicture(u"a", 4, 4);
    engine.existing = {u"a.png"};
    engImage* listed = manager.CreateImage(u"a");
    {
        engSprite sprite;
        sprite.AttachImage(listed);
        EXPECT_TRUE(sprite.IsPrecached());
        // Attaching the image it holds keeps it.
        sprite.AttachImage(listed);
        EXPECT_EQ(sprite.GetImage(), listed);
        EXPECT_EQ(manager.GetImages().size(), 1u);
    }
    // The sprite destroyed the image, which left the manager's list.
    EXPECT_TRUE(manager.GetImages().empty());

    // An image that cannot be created leaves the sprite loaded but not precached.
    engSprite empty;
    engine.failCreate = true;
    auto* failing = new engImage();
    failing->LoadFromPath(u"a");
    empty.AttachImage(failing);
    EXPECT_TRUE(empty.IsLoaded());
    EXPECT_FALSE(empty.IsPrecached());
    empty.Draw();
    EXPECT_TRUE(engine.Calls("Draw").empty());
}

namespace
{
// An engine that keeps the exact corners of every quad it is given.
class QuadKeepingEngine : public FakeImageEngine
{
public:
    struct Drawn
    {
        int image = -1;
        float xs[4] = {}, ys[4] = {}, us[4] = {}, vs[4] = {};
        bool operator==(const Drawn&) const = default;
    };
    void DrawQuad(const float* xs, const float* ys) override
    {
        static const float none[4] = {};
        DrawQuadTextured(xs, ys, -1, none, none);
    }
    void DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) override
    {
        Drawn d;
        d.image = image;
        for (int i = 0; i < 4; ++i)
            d.xs[i] = xs[i], d.ys[i] = ys[i], d.us[i] = us[i], d.vs[i] = vs[i];
        quads.push_back(d);
    }
    std::vector<Drawn> quads;
};
} // namespace

// A sprite's direct quad gives the engine the very corners that building the quad and drawing it
// through engDraw gives, for whole pictures and regions of a sheet, every flip, turned and scaled.
TEST(SpriteDirectQuadTest, TheSameCornersAsTheBuiltQuad)
{
    QuadKeepingEngine engine;
    engSetEngine(&engine);
    engine.AddPicture(u"sheet", 64, 32);
    engine.existing = {u"sheet.png"};
    {
        engImageManager manager;
        struct Case
        {
            bool region;
            engRecti rect;
            int32_t flip;
            float angle;
            vec2f scale, origin;
        };
        // clang-format off
        const Case cases[] = {
            {false, {}, 0, 0, {1, 1}, {0, 0}},
            {false, {}, 3, 33.5f, {2, 0.5f}, {3, -4}},
            {true, {16, 8, 16, 8}, 0, 0, {1, 1}, {0, 0}},
            {true, {16, 8, 16, 8}, 1, 90, {1, 1}, {1, 2}},
            {true, {3, 5, 7, 11}, 2, 271.25f, {-1.5f, 3}, {0.5f, 0}},
            {true, {0, 0, 64, 32}, 3, -45, {1, 1}, {0, 0}},
        };
        // clang-format on
        for (const Case& c : cases)
        {
            engSprite sprite;
            sprite.AttachImage(c.region ? manager.CreateImage(u"sheet", &c.rect) : manager.CreateImage(u"sheet"));
            ASSERT_TRUE(sprite.IsPrecached());
            sprite.SetPosition({123.25f, 45.5f});
            sprite.SetAngle(c.angle);
            sprite.SetScale(c.scale);
            sprite.SetOrigin(c.origin.x, c.origin.y);
            sprite.flip = c.flip;
            engine.quads.clear();
            sprite.DrawQuad();
            engQuad quad;
            sprite.BuildQuad(quad);
            engDraw::Instance()->DrawQuad(quad);
            ASSERT_EQ(engine.quads.size(), 2u) << c.angle;
            EXPECT_EQ(engine.quads[0], engine.quads[1]) << "flip " << c.flip << " angle " << c.angle;
            EXPECT_GE(engine.quads[0].image, 0);
        }

        // A region that leaves the picture, and a sprite that is not precached, draw nothing.
        const engRecti outside(60, 0, 8, 8);
        engSprite beyond;
        beyond.AttachImage(manager.CreateImage(u"sheet", &outside));
        engSprite unloaded;
        unloaded.AttachImage(manager.CreateImage(u"sheet"));
        unloaded.Unload();
        engine.quads.clear();
        beyond.DrawQuad();
        unloaded.DrawQuad();
        EXPECT_TRUE(engine.quads.empty());
    }
    engSetEngine(nullptr);
}
