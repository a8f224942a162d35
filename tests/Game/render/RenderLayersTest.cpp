// The draw layers: what each push queues, the order of a frame (built-in passes, items, layers),
// disabled layers, clipping, lit items, drawers and their tint, and the frame's emptying.
#include "Source/Game/render/Render.h"
#include "framework/engImage.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using rendertest::LightGridWorld;
using rendertest::LoggingDrawer;
using rendertest::LoggingPasses;
using rendertest::RenderTest;

// Every field of an item in one line.
std::string Describe(const DrawItem& i)
{
    // snprintf cuts off text that does not fit instead of overrunning. A field added to the format
    // needs room here, or the colours at the end of the line are lost.
    char text[320];
    // Pointers are reduced to 0 or 1, because their addresses change from run to run and could not
    // appear in an expected string.
    std::snprintf(text, sizeof text,
                  "%g %g %g %g mirror %d texture %d zoom %d rotation %g emitter %d drawer %d clip %d %d %d %d lit %d "
                  "scale %g region %g %g %g %g colours %08X %08X %08X %08X",
                  double(i.x), double(i.y), double(i.width), double(i.height), int(i.mirror), int(i.texture),
                  int(i.zoom), double(i.rotation), int(i.emitter != nullptr), int(i.drawer != nullptr), int(i.clip[0]),
                  int(i.clip[1]), int(i.clip[2]), int(i.clip[3]), int(i.lit), double(i.scale), double(i.regionStart.x),
                  double(i.regionStart.y), double(i.regionEnd.x), double(i.regionEnd.y), unsigned(i.colors[0]),
                  unsigned(i.colors[1]), unsigned(i.colors[2]), unsigned(i.colors[3]));
    return text;
}

// Turning the items into strings lets a whole layer be compared at once, and a failure prints the
// fields in readable form.
std::vector<std::string> Described(std::span<const DrawItem> items)
{
    std::vector<std::string> out;
    for (const DrawItem& i : items)
        out.push_back(Describe(i));
    return out;
}

// Twelve different components, so a swapped channel or corner is visible. The first packs to
// FF010203: full alpha, then red, green and blue.
const Color3i kCorners[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
} // namespace

// Pushes one item through each kind of call onto a single layer and compares all of their fields,
// including those the call did not mention, which must hold their defaults: no clip, not lit,
// scale 1 and, without a texture, -1.
TEST_F(RenderTest, EveryPushQueuesACompleteItem)
{
    engine.AddPicture(u"gfx/tile", 32, 16);
    engine.existing.insert(u"gfx/tile.png");
    engImage image;
    image.Load("gfx/tile");
    // The expected items name this image as texture 1, so the handle is pinned before anything is
    // pushed.
    ASSERT_EQ(image.GetHandle(), 1);
    int destroyed = 0;
    std::vector<std::string> log;
    int fakeEmitter = 0;
    // Only a non-null address is needed. The object behind it is not an emitter, so this layer
    // must be cleared and not drawn; drawing it would use the integer as one.
    auto* emitter = reinterpret_cast<engParticleEmitterRef*>(&fakeEmitter);

    const vec2f p(1, 2), s(3, 4), from(0.25f, 0.5f), to(0.5f, 1);
    // A colour of three components is stored opaque in all four corners: (16, 32, 48) becomes
    // FF102030. The alpha variant two lines down gives 80102030 for an alpha of 128.
    render.PushTextureRect(3, p, s, 7, from, to, Color3i(16, 32, 48), false);
    render.PushTextureRectQuadColors(3, p, s, 7, from, to, kCorners, true);
    render.PushTextureRectAlpha(3, p, s, 7, Color4i(16, 32, 48, 128), from, to, true);
    render.PushTexture(3, p, s, true, 7, false, 45, Color4i(1, 2, 3, 4));
    render.PushImage(3, p, s, true, &image, true, 30, Color4i(255, 255, 255, 255));
    // A null image is accepted and queued as texture -1, a plain quad.
    render.PushImage(3, p, s, false, nullptr, true, 0, Color4i(255, 255, 255, 255));
    render.PushImageQuadColors(3, p, s, true, &image, false, 90, kCorners);
    // The single size argument fills both width and height, which is why these items read 8 8.
    render.PushSquareTexture(3, p, 8, 7, Color4i(9, 9, 9, 9));
    render.PushSquareImage(3, p, 8, &image, Color4i(9, 9, 9, 9));
    render.PushSquareImageQuadColors(3, p, 8, nullptr, kCorners);
    // The push returns the queued item, so a field without a parameter, here the scale, can still
    // be set afterwards. The true at the end arrives in the mirror field, and the size 10 fills
    // both width and height.
    render.PushParticleEmitter(3, p, 10, emitter, Color4i(20, 30, 40, 50), true)->scale = 2.5f;
    render.PushDrawer(3, new LoggingDrawer(log, "d", &destroyed), Color4i(1, 2, 3, 128));

    EXPECT_EQ(Described(render.GetItems(3)),
              (std::vector<std::string>{
                  "1 2 3 4 mirror 0 texture 7 zoom 0 rotation 0 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0.25 0.5 0.5 1 colours FF102030 FF102030 FF102030 FF102030",
                  "1 2 3 4 mirror 0 texture 7 zoom 1 rotation 0 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0.25 0.5 0.5 1 colours FF010203 FF040506 FF070809 FF0A0B0C",
                  "1 2 3 4 mirror 0 texture 7 zoom 1 rotation 0 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0.25 0.5 0.5 1 colours 80102030 80102030 80102030 80102030",
                  "1 2 3 4 mirror 1 texture 7 zoom 0 rotation 45 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0 0 0 0 colours 04010203 04010203 04010203 04010203",
                  "1 2 3 4 mirror 1 texture 1 zoom 1 rotation 30 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0 0 0 0 colours FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF",
                  "1 2 3 4 mirror 0 texture -1 zoom 1 rotation 0 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0 0 0 0 colours FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF",
                  "1 2 3 4 mirror 1 texture 1 zoom 0 rotation 90 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0 0 0 0 colours FF010203 FF040506 FF070809 FF0A0B0C",
                  "1 2 8 8 mirror 0 texture 7 zoom 1 rotation 0 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0 0 0 0 colours 09090909 09090909 09090909 09090909",
                  "1 2 8 8 mirror 0 texture 1 zoom 1 rotation 0 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0 0 0 0 colours 09090909 09090909 09090909 09090909",
                  "1 2 8 8 mirror 0 texture -1 zoom 1 rotation 0 emitter 0 drawer 0 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0 0 0 0 colours FF010203 FF040506 FF070809 FF0A0B0C",
                  "1 2 10 10 mirror 1 texture -1 zoom 1 rotation 0 emitter 1 drawer 0 clip 0 0 0 0 lit 0 scale 2.5 "
                  "region 0 0 0 0 colours 32141E28 32141E28 32141E28 32141E28",
                  "0 0 0 0 mirror 0 texture -1 zoom 1 rotation 0 emitter 0 drawer 1 clip 0 0 0 0 lit 0 scale 1 "
                  "region 0 0 0 0 colours 80010203 80010203 80010203 80010203",
              }));
    // Clearing the layer (not drawing it) destroys the drawer and keeps the emitter, which the
    // layer never owned.
    render.ClearLayer(3);
    EXPECT_TRUE(render.GetItems(3).empty());
    // The layer took ownership of the drawer when it was pushed, so clearing must destroy it
    // exactly once. The log stays empty because it was never asked to draw.
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(log.empty());
}

// Follows one complete frame and checks where the built-in passes fall between the queued items.
TEST_F(RenderTest, AFrameRunsEachLayersBuiltInPassBeforeItsItemsInLayerOrder)
{
    // World, passes, drawer and engine all write into the engine's own list. Only one shared list
    // can show their order relative to each other.
    std::vector<std::string>& log = engine.calls;
    LightGridWorld world(&log);
    // An offset that is not zero shows that the blocks and effects passes are handed the world's
    // camera: it returns in their lines as "at -30,-50".
    world.view.cameraOffset = vec2f(-30, -50);
    LoggingPasses passes(log);
    render.SetLayerPasses(&passes);
    int destroyed = 0;
    // Pushed out of layer order; within a layer, push order is drawing order.
    render.PushSquareTexture(11, vec2f(1, 0), 1, -1, Color4i(0, 0, 0, 255));
    render.PushSquareTexture(10, vec2f(2, 0), 1, -1, Color4i(0, 0, 0, 255));
    render.PushSquareTexture(76, vec2f(3, 0), 1, -1, Color4i(0, 0, 0, 255));
    // This drawer writes a line of its own, which must come after "effects 13", the built-in pass
    // of the same layer.
    render.PushDrawer(13, new LoggingDrawer(log, "drawer 13", &destroyed), Color4i(255, 255, 255, 255));
    render.PushSquareTexture(10, vec2f(4, 0), 1, -1, Color4i(0, 0, 0, 255));

    render.DrawLayers(0, Render::kLastLayer, &world);

    // Colour and clip calls are left out because they are state changes and not part of the order
    // under test. Cutting at " |" removes the corner colours; a line without that mark is kept
    // whole, since substr accepts npos as a length.
    std::vector<std::string> order;
    for (const std::string& call : TakeCalls())
        if (call.rfind("SetColor", 0) != 0 && call.rfind("SetClipRect", 0) != 0)
            order.push_back(call.substr(0, call.find(" |")));
    // The two squares of layer 10 come in push order, x 2 and then x 4, and before the square of
    // layer 11 although that one was pushed first. The square of layer 76 falls between "dropped
    // 76" and "effects 76".
    EXPECT_EQ(order, (std::vector<std::string>{
                         "creatures 4",
                         "effects 9 at -30,-50",
                         "DrawQuadColored 2 0 3 0 3 1 2 1",
                         "DrawQuadColored 4 0 5 0 5 1 4 1",
                         "DrawQuadColored 1 0 2 0 2 1 1 1",
                         "blocks 0 at -30,-50",
                         "effects 13 at -30,-50",
                         "drawer 13 draws in 255 255 255 255",
                         "job marks 14",
                         "characters 16",
                         "characters 20",
                         "characters 73",
                         "dropped 76",
                         "DrawQuadColored 3 0 4 0 4 1 3 1",
                         "effects 76 at -30,-50",
                         "characters 78",
                         "characters 79",
                         "dropped 79",
                         "blocks 1 at -30,-50",
                         "job marks 82",
                         "characters 83",
                         "dropped 83",
                         "characters 84",
                         "weather",
                         "blocks 2 at -30,-50",
                         "job marks 96",
                         "characters 97",
                         "effects 97 at -30,-50",
                         "top overlays",
                     }));
    EXPECT_EQ(destroyed, 1);
    // Drawing consumes the queue: each layer must be empty afterwards, or its items would show up
    // again in the next frame.
    for (int32_t layer = 0; layer < Render::kLayerCount; ++layer)
        EXPECT_TRUE(render.GetItems(layer).empty()) << layer;
}

TEST_F(RenderTest, ADisabledLayerDrawsNothingButIsStillEmptied)
{
    std::vector<std::string>& log = engine.calls;
    LoggingPasses passes(log);
    render.SetLayerPasses(&passes);
    int destroyed = 0;
    // Layer 13 holds a quad and layer 40 a drawer, so both kinds of item are tried on a disabled
    // layer. Layer 41 stays enabled as the counterpart.
    render.SetLayerDisabled(13, true);
    render.SetLayerDisabled(40, true);
    render.PushSquareTexture(13, vec2f(), 1, -1, Color4i(0, 0, 0, 255));
    render.PushDrawer(40, new LoggingDrawer(log, "drawer 40", &destroyed), Color4i(255, 255, 255, 255));
    // This drawer comes from the renderer's own arena, while the one before it was made with plain
    // new. Both kinds can be pushed the same way, and both must be destroyed by the end of the
    // frame.
    render.PushDrawer(41, render.NewDrawer<LoggingDrawer>(log, "drawer 41", &destroyed), Color4i(255, 255, 255, 255));

    // Only a part of the layers is drawn and there is no world. The passes of layers 14, 16 and 20
    // still run, so a pass set has to cope with a frame without a world.
    render.DrawLayers(10, 45, nullptr);
    std::vector<std::string> drawn;
    for (const std::string& call : TakeCalls())
        if (call.rfind("SetColor", 0) != 0 && call.rfind("SetClipRect", 0) != 0)
            drawn.push_back(call);
    EXPECT_EQ(drawn, (std::vector<std::string>{"job marks 14", "characters 16", "characters 20",
                                               "drawer 41 draws in 255 255 255 255"}));
    // One drawer was drawn and the other skipped, yet both are gone. Skipping the destruction on a
    // disabled layer would leak its drawers.
    EXPECT_EQ(destroyed, 2) << "every drawer is destroyed once, its layer disabled or not";
    EXPECT_TRUE(render.GetItems(13).empty());
    EXPECT_TRUE(render.GetItems(40).empty());

    // The flags stay until changed; ResetLayerFlags enables every layer.
    EXPECT_TRUE(render.IsLayerDisabled(13));
    // Drawing the frame left the flags alone, so code that disables a layer has to enable it again
    // or call this.
    render.ResetLayerFlags();
    EXPECT_FALSE(render.IsLayerDisabled(13));
    EXPECT_FALSE(render.IsLayerDisabled(40));
}

// Valid layers are 0 to 98. The three ranges are reversed, start one too low and end one too high;
// none of them is trimmed to the valid part, the whole frame is skipped.
TEST_F(RenderTest, ARangeOutsideTheLayersOrReversedDrawsNothingButEmptiesEveryLayer)
{
    // This log is kept apart from the engine's calls, so the test can tell that neither the engine
    // nor a drawer was reached.
    std::vector<std::string> log;
    int destroyed = 0;
    for (auto [first, last] : {std::pair{5, 3}, std::pair{-1, 98}, std::pair{0, 99}})
    {
        // Layers 3, 4 and 90 lie inside the two ranges that are too wide, so these items would be
        // drawn if the range were merely cut to fit.
        render.PushSquareTexture(4, vec2f(), 1, -1, Color4i(0, 0, 0, 255));
        render.PushSquareTexture(90, vec2f(), 1, -1, Color4i(0, 0, 0, 255));
        render.PushDrawer(3, new LoggingDrawer(log, "d", &destroyed), Color4i(255, 255, 255, 255));
        render.DrawLayers(first, last, nullptr);
        EXPECT_TRUE(engine.calls.empty()) << first << ".." << last;
        EXPECT_TRUE(render.GetItems(3).empty() && render.GetItems(4).empty() && render.GetItems(90).empty());
    }
    // One drawer was pushed per range, and each was destroyed without drawing.
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(log.empty());
}

// A bad layer number must not crash the caller. The push still returns an item that can be written
// to, but that item never reaches a layer.
TEST_F(RenderTest, APushToALayerOutsideTheRangeIsLoggedAndDropped)
{
    testsupport::CoreLogCapture capture;
    std::vector<std::string> log;
    int destroyed = 0;
    DrawItem* spare = render.PushTexture(99, vec2f(), vec2f(1, 1), false, -1, true, 0, Color4i(1, 1, 1, 1));
    // Callers use the returned pointer without checking it, as the next pushes do, so null is not
    // allowed even for a dropped item.
    ASSERT_NE(spare, nullptr);
    spare->scale = 3.0f; // the caller may still set fields
    // Writes through the returned pointer at once; a negative layer must yield a usable item as
    // well.
    render.PushSquareTexture(-1, vec2f(), 1, -1, Color4i(0, 0, 0, 255))->lit = true;
    // The push takes ownership even when it fails. The drawer is destroyed during the call, so the
    // caller must not touch it afterwards.
    render.PushDrawer(120, new LoggingDrawer(log, "d", &destroyed), Color4i(255, 255, 255, 255));
    EXPECT_EQ(destroyed, 1) << "the layer it was handed to cannot keep it";
    // One line per dropped push, in push order, which is why the lines can be checked by index.
    ASSERT_EQ(capture.lines.size(), 3u);
    EXPECT_EQ(capture.lines[0], "Render: a draw item pushed to layer 99 (outside 0..98) is dropped");
    EXPECT_EQ(capture.levels[0], CoreServices::kError);
    EXPECT_NE(capture.lines[1].find("layer -1 "), std::string::npos);

    // Draws the complete valid range to show that none of the three items was placed on some other
    // layer instead.
    render.DrawLayers(0, 98, nullptr);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(RenderTest, QuadItemsShowTheWholeTextureOrOnlyTheirRegion)
{
    const int texture = engine.Texture(64, 32);
    ASSERT_EQ(texture, 2);
    // At zoom 2 the first quad, (10, 20) with size (30, 40), must reach from (20, 40) to (80,
    // 120). The last one has the same numbers with zoom off and must keep them, reaching (40, 60).
    SetZoom(2.0f);
    LightGridWorld world;
    // The whole texture, mirrored: u runs right to left, inset by half a texel.
    render.PushTexture(20, vec2f(10, 20), vec2f(30, 40), true, texture, true, 0, Color4i(255, 0, 0, 255));
    // A region: mirror and rotation are not applied.
    DrawItem* region = render.PushTextureRect(20, vec2f(0, 0), vec2f(16, 16), texture, vec2f(0.5f, 0), vec2f(1, 0.5f),
                                              Color3i(0, 255, 0), true);
    // Set by hand because the push has no parameters for them. The u values still run from 0.5 +
    // 1/128 = 0.5078125 up to 0.9921875 and the corners stay upright, so both fields are ignored
    // for a region.
    region->mirror = true;
    region->rotation = 90;
    // Screen pixels: the zoom is not applied.
    render.PushTexture(20, vec2f(10, 20), vec2f(30, 40), false, -1, false, 0, Color4i(0, 0, 255, 128));

    render.DrawLayers(0, 98, &world);
    // The clip reset appears only once, after the first quad drawn. The plain quad has no texture
    // and is therefore recorded without coordinates.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                               "DrawQuadTexturedColored 2 20 40 0.9921875 0.015625 80 40 0.0078125 0.015625 80 120 "
                               "0.0078125 0.984375 20 120 0.9921875 0.984375 | FFFF0000 FFFF0000 FFFF0000 FFFF0000",
                               "SetClipRect 0 0 0 0",
                               "DrawQuadTexturedColored 2 0 0 0.5078125 0.015625 32 0 0.9921875 0.015625 32 32 "
                               "0.9921875 0.484375 0 32 0.5078125 0.484375 | FF00FF00 FF00FF00 FF00FF00 FF00FF00",
                               "DrawQuadColored 10 20 40 20 40 60 10 60 | 800000FF 800000FF 800000FF 800000FF",
                           }));
    EXPECT_EQ(engine.sizeQueries, 1) << "consecutive quads of one texture ask its size once a frame";
}

TEST_F(RenderTest, AClipRectangleLimitsItsOwnItemOnly)
{
    LightGridWorld world;
    render.PushSquareTexture(30, vec2f(0, 0), 1, -1, Color4i(0, 0, 0, 255));
    DrawItem* clipped = render.PushSquareTexture(30, vec2f(1, 0), 1, -1, Color4i(0, 0, 0, 255));
    // Four zeros, the default, mean that an item has no clip. Other values are passed to the
    // engine unchanged, as the expected "SetClipRect 5 6 7 8" shows.
    clipped->clip[0] = 5, clipped->clip[1] = 6, clipped->clip[2] = 7, clipped->clip[3] = 8;
    render.PushSquareTexture(30, vec2f(2, 0), 1, -1, Color4i(0, 0, 0, 255));
    // An item on another layer shows that the clip has not leaked past the layer on which it was
    // used.
    render.PushSquareTexture(31, vec2f(3, 0), 1, -1, Color4i(0, 0, 0, 255));

    render.DrawLayers(0, 98, &world);
    // SetClipRect lines are kept here, unlike in the other tests, because their position around
    // the quads is what is being checked. Only the colours are cut off.
    std::vector<std::string> calls;
    for (const std::string& call : TakeCalls())
        calls.push_back(call.substr(0, call.find(" |")));
    // Whatever clip the frame started with is cleared after the first quad; afterwards only a
    // clipped item sets and clears one.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "DrawQuadColored 0 0 1 0 1 1 0 1",
                         "SetClipRect 0 0 0 0",
                         "SetClipRect 5 6 7 8",
                         "DrawQuadColored 1 0 2 0 2 1 1 1",
                         "SetClipRect 0 0 0 0",
                         "DrawQuadColored 2 0 3 0 3 1 2 1",
                         "DrawQuadColored 3 0 4 0 4 1 3 1",
                     }));
}

TEST_F(RenderTest, ADrawersTintIsSetForItAndTheFramesColourComesBackAfterItsLayer)
{
    std::vector<std::string>& log = engine.calls;
    LightGridWorld world;
    int destroyed = 0;
    // A colour unlike either tint, so that the restored colour can be told apart from both.
    engDraw::Instance()->SetColorRGBA(10, 20, 30, 255);
    // Drops the colour call just made, so the comparison below starts with the frame itself.
    TakeCalls();
    // A see-through tint on layer 50 must not reach layer 51's drawer.
    render.PushDrawer(50, render.NewDrawer<LoggingDrawer>(log, "faded", &destroyed), Color4i(1, 2, 3, 128));
    render.PushDrawer(51, render.NewDrawer<LoggingDrawer>(log, "plain", &destroyed), Color4i(40, 50, 60, 255));

    render.DrawLayers(0, 98, &world);
    // The colour is set back between the two layers and again at the end. Without the first reset
    // a drawer on layer 51 that relied on the frame's colour would inherit the alpha of 128.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                               "SetColor 1 2 3 128",
                               "faded draws in 1 2 3 128",
                               "SetColor 10 20 30 255",
                               "SetColor 40 50 60 255",
                               "plain draws in 40 50 60 255",
                               "SetColor 10 20 30 255",
                           }));
    // Asks the drawing object as well as the engine, since the colour it remembers has to agree
    // with what was last sent.
    EXPECT_EQ(engDraw::Instance()->GetColor(), Color4i(10, 20, 30, 255));
    EXPECT_EQ(destroyed, 2);
}

TEST_F(RenderTest, LitItemsTakeTheWorldsLightAtTheirCornersOrAtTheirCell)
{
    LightGridWorld world;
    // The offset is subtracted to get from view to world: the item's left edge at 100 lies at
    // world x 90. An offset of zero would hide a missing conversion.
    world.view.cameraOffset = vec2f(10, 0);
    // The light replaces this red instead of mixing with it: the lit quads show none of the 255,
    // while the unlit twin keeps FFFF0000.
    const Color3i red[4] = {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}};
    // One zoom on each side of the switch between light per corner and light per cell.
    for (float zoom : {1.0f, 0.3f})
    {
        SetZoom(zoom);
        // The world answers with a colour made from the position asked for: x in red, y in green
        // and a constant 07 in blue. FF5A2807 therefore stands for (90, 40), as 5A is 90 and 28 is
        // 40. At zoom 0.3 all four corners read FF5A1E07, the single point (90, 30).
        render.PushTextureRectQuadColors(40, vec2f(100, 40), vec2f(60, 60), -1, vec2f(), vec2f(), red, true)->lit =
            true;
        // The same item unlit, pushed right after the lit one, shows that the light does not carry
        // over to the next item.
        render.PushTextureRectQuadColors(40, vec2f(100, 40), vec2f(60, 60), -1, vec2f(), vec2f(), red, true);
        render.DrawLayers(0, 98, &world);
    }
    // At close zoom the four corners of the item in world units: (90, 40), (150, 40), (150, 100),
    // (90, 100). At far zoom the centre (90, 30) of the cell (1, 0) under the item's first pixel.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                               "DrawQuadColored 100 40 160 40 160 100 100 100 | FF5A2807 FF962807 FF966407 FF5A6407",
                               "SetClipRect 0 0 0 0",
                               "DrawQuadColored 100 40 160 40 160 100 100 100 | FFFF0000 FFFF0000 FFFF0000 FFFF0000",
                               "DrawQuadColored 30 12 48 12 48 30 30 30 | FF5A1E07 FF5A1E07 FF5A1E07 FF5A1E07",
                               "SetClipRect 0 0 0 0",
                               "DrawQuadColored 30 12 48 12 48 30 30 30 | FFFF0000 FFFF0000 FFFF0000 FFFF0000",
                           }));
}

// The arena may grow while the first frame fills it, but equal frames after that must not add
// chunks.
TEST_F(RenderTest, DrawersFromTheFrameArenaReuseItsMemory)
{
    std::vector<std::string> log;
    int destroyed = 0;
    size_t chunks = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Enough drawers to fill more than one chunk.
        for (int i = 0; i < 3000; ++i)
            render.PushDrawer(60, render.NewDrawer<LoggingDrawer>(log, "d", &destroyed), Color4i(0, 0, 0, 255));
        render.DrawLayers(0, 98, nullptr);
        // The first frame sets the count the later ones are held to. It is read after drawing, so
        // the chunks must survive the emptying of the layers.
        if (frame == 0)
            chunks = render.GetDrawerArena().GetChunkCount();
        EXPECT_EQ(render.GetDrawerArena().GetChunkCount(), chunks) << "frame " << frame;
    }
    // Guards the test itself: if all 3000 drawers fitted into one chunk, reuse across several
    // chunks would go untested.
    EXPECT_GT(chunks, 1u);
    // Reusing the memory must not skip destructors: 3 frames of 3000 drawers give 9000
    // destructions and as many draws.
    EXPECT_EQ(destroyed, 9000);
    EXPECT_EQ(log.size(), 9000u);
}

TEST_F(RenderTest, ConsecutiveQuadsOfOneTextureGoToTheEngineAsOneBatch)
{
    std::vector<std::string>& log = engine.calls;
    int destroyed = 0;
    const int a = engine.Texture(16, 16), b = engine.Texture(16, 16);
    // Each texture made by the helper uses up two ids, so the second one is 4 and not 3. The
    // expected lines rely on both numbers.
    ASSERT_EQ(a, 2);
    ASSERT_EQ(b, 4);
    LightGridWorld world;
    render.PushSquareTexture(10, vec2f(0, 0), 1, a, Color4i(0, 0, 0, 255));
    render.PushSquareTexture(10, vec2f(1, 0), 1, a, Color4i(0, 0, 0, 255));
    // The same texture as at the end of layer 10, so this quad joins the batch begun there: a
    // layer boundary alone does not split a batch.
    render.PushSquareTexture(11, vec2f(2, 0), 1, a, Color4i(0, 0, 0, 255));
    render.PushSquareTexture(11, vec2f(3, 0), 1, b, Color4i(0, 0, 0, 255));
    render.PushSquareTexture(12, vec2f(4, 0), 1, a, Color4i(0, 0, 0, 255));
    // A drawer draws after the quads queued before it, and before those after it.
    render.PushDrawer(12, new LoggingDrawer(log, "drawer", &destroyed), Color4i(255, 255, 255, 255));
    render.PushSquareTexture(12, vec2f(5, 0), 1, a, Color4i(0, 0, 0, 255));

    render.DrawLayers(0, 98, &world);
    // Each line is shortened to its first two words and the first character of the third. For a
    // quad that is the kind, the texture and the x position, which must stay a single digit. For
    // the drawer it is the "i" of "in", hence the odd "drawer draws at i".
    std::vector<std::string> drawn;
    for (const std::string& call : TakeCalls())
        if (call.rfind("SetColor", 0) != 0 && call.rfind("SetClipRect", 0) != 0)
            drawn.push_back(call.substr(0, call.find(' ', call.find(' ') + 1)) + " at " +
                            call.substr(call.find(' ', call.find(' ') + 1) + 1, 1));
    EXPECT_EQ(drawn, (std::vector<std::string>{"DrawQuadTexturedColored 2 at 0", "DrawQuadTexturedColored 2 at 1",
                                               "DrawQuadTexturedColored 2 at 2", "DrawQuadTexturedColored 4 at 3",
                                               "DrawQuadTexturedColored 2 at 4", "drawer draws at i",
                                               "DrawQuadTexturedColored 2 at 5"}));
    // The first quad alone (the clip the frame found is cleared after it), then a, a; b; a; and
    // the last a after the drawer.
    EXPECT_EQ(engine.batches, 5);
}

// Sending the queue strictly in push order would need a new batch at almost every change between
// page and black. Quads may be moved past each other only where they do not overlap, so the
// picture stays the same.
TEST_F(RenderTest, ALayerThatKeepsChangingTextureGoesToTheEngineGroupedWhereNothingOverlaps)
{
    std::vector<std::string>& log = engine.calls;
    int destroyed = 0;
    const int page = engine.Texture(16, 16);
    LightGridWorld world;
    // A column of cells as the grid pushes them: black squares (no texture) between tiles of
    // one page, none overlapping; then a strip of the page over the seam of two black squares,
    // which must stay above them; a drawer; and after it the same pattern again.
    const auto column = [&](float x) {
        // Rows 0, 3, 6 and 9 take the page and the other eight are black, so the texture changes
        // seven times in one column of twelve.
        for (int y = 0; y < 12; ++y)
            render.PushSquareTexture(8, vec2f(x, float(y)), 1, y % 3 == 0 ? page : -1, Color4i(0, 0, 0, 255));
    };
    column(0);
    // Covers y 1.5 to 2.5, across the seam at y 2 between the black squares of rows 1 and 2. Drawn
    // before either of them, it would be partly hidden.
    render.PushTexture(8, vec2f(0, 1.5f), vec2f(1, 1), false, page, true, 0, Color4i(0, 0, 0, 255));
    // A drawer draws at once and could cover anything, so no quad may be moved across it. The
    // second column is grouped on its own.
    render.PushDrawer(8, new LoggingDrawer(log, "drawer", &destroyed), Color4i(255, 255, 255, 255));
    column(1);

    render.DrawLayers(0, 98, &world);
    std::vector<std::string> drawn;
    for (const std::string& call : TakeCalls())
        if (call.rfind("DrawQuad", 0) == 0)
        {
            // The kind, the texture (textured quads) and the top-left corner.
            std::vector<std::string> words;
            // Splits off at most four words. When no further space is found, the last word runs to
            // the end of the line and the position becomes npos, which ends the loop.
            for (size_t at = 0; at != std::string::npos && words.size() < 4;)
            {
                const size_t next = call.find(' ', at);
                words.push_back(call.substr(at, next == std::string::npos ? next : next - at));
                at = next == std::string::npos ? next : next + 1;
            }
            // A textured line has the texture's id as its second word, so its corner starts one
            // word later than in a plain line.
            drawn.push_back(words[0] == "DrawQuadColored" ? "black " + words[1] + "," + words[2]
                                                          : "page " + words[2] + "," + words[3]);
        }
        else if (call.rfind("drawer", 0) == 0)
            drawn.push_back("drawer");
    const std::vector<std::string> expected = {
        // The first quad alone: the clip the frame found is cleared after it.
        "page 0,0",
        // The rest of the first column: the black squares, then the page's tiles with the strip
        // last, above the black squares it covers.
        "black 0,1", "black 0,2", "black 0,4", "black 0,5", "black 0,7", "black 0,8", "black 0,10", "black 0,11",
        "page 0,3", "page 0,6", "page 0,9", "page 0,1.5", "drawer",
        // After the drawer: its first quad alone again, then grouped.
        "page 1,0", "black 1,1", "black 1,2", "black 1,4", "black 1,5", "black 1,7", "black 1,8", "black 1,10",
        "black 1,11", "page 1,3", "page 1,6", "page 1,9"};
    // The recorder writes batches quad by quad, so this comparison covers the order only. How the
    // quads were bundled shows in the batch count that follows.
    EXPECT_EQ(drawn, expected);
    // page; black, page; drawer; page; black, page.
    EXPECT_EQ(engine.batches, 6);
    EXPECT_EQ(destroyed, 1);
}
