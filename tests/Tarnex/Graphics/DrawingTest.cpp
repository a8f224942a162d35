// Drawing operations as they reach the render queue: colours, image corners, rotation, flips,
// scissors, indexed batches, materials and the debug overlay.
#include "tests/Tarnex/Graphics/GraphicsTestSupport.h"

#include "Tarnex/src/Graphics/Image.h"
#include "Tarnex/src/Graphics/Material.h"

#include <cmath>
#include <vector>

using namespace Tarnex;
using namespace gfxtest;

namespace
{
// Calls the engine's drawing, material, cursor and image operations and compares what they leave
// in the render queue with values worked out by hand. SetUp opens a frame, so a test body can draw
// at once. The queue keeps growing until Reset or a flush, so tests that look at vertex 0 again
// must reset it between draws. Some tests go on to FlushQueue and read the draws that reached the
// recording renderer. Others check the lines logged for refused arguments.
class DrawingTest : public RecordingGraphics
{
protected:
    // The base fixture must be set up first, because it provides the graphics object on which the
    // frame is begun.
    void SetUp() override
    {
        RecordingGraphics::SetUp();
        ASSERT_TRUE(graphics->BeginFrame());
    }

    const RenderVertex& V(size_t i) { return graphics->Queue().Vertices()[i]; }
    // The four corners of the quad starting at vertex first: split (0, 1, 3) (3, 1, 2).
    RenderVertex Corner(size_t first, int corner)
    {
        // A quad queues its corners in the order 0, 1, 3, 3, 1, 2, so corner 2 appears once, at
        // offset 5, and corner 3 is first found at offset 2. If the engine split quads
        // differently, this table would have to change with it.
        static constexpr size_t kSlot[4] = {0, 1, 5, 2};
        return V(first + kSlot[corner]);
    }
};
} // namespace

TEST_F(DrawingTest, ColoursKeepTheirLowByteAndNegativesBecomeZero)
{
    struct Case
    {
        int r, g, b, a;
        Color expected;
    };
    // Negative values are set to 0 before the low byte is taken: 300 is 256 + 44 and gives 44, 511
    // gives 255, 256 gives 0, while -1 gives 0 and not the 255 its low byte would hold.
    const Case cases[] = {
        {-5, 300, 0, 255, {0, 44, 0, 255}},
        {255, 256, 511, -1, {255, 0, 255, 0}},
        {10, 20, 30, 40, {10, 20, 30, 40}},
    };
    for (const Case& c : cases)
    {
        graphics->Draw().SetColor(c.r, c.g, c.b, c.a);
        Color got;
        graphics->Draw().GetColor(&got.r, &got.g, &got.b, &got.a);
        EXPECT_EQ(got, c.expected) << c.r << "," << c.g << "," << c.b << "," << c.a;
    }
    // The loop ends with alpha 40, so reading 255 afterwards shows that the RGB call sets alpha
    // itself.
    graphics->Draw().SetColorRGB(1, 2, 3);
    uint8_t a = 0;
    // GetColor skips the channels whose pointer is null, so a caller may ask for alpha alone.
    graphics->Draw().GetColor(nullptr, nullptr, nullptr, &a);
    EXPECT_EQ(a, 255);
    // The packed form holds alpha in the top byte, then red, green and blue: 0x80 is the alpha and
    // 0x10 the red.
    graphics->Draw().SetColorPacked(0x80102030u);
    Color got;
    graphics->Draw().GetColor(&got.r, &got.g, &got.b, &got.a);
    EXPECT_EQ(got, Color(0x10, 0x20, 0x30, 0x80));
}

TEST_F(DrawingTest, FrameBeginResetsColourAndMaterial)
{
    graphics->Draw().SetColor(1, 2, 3, 4);
    graphics->Materials().SetMaterial(Material::kAdditive);
    // SetUp has already begun a frame, so it is ended here before the next one begins and puts the
    // defaults back.
    graphics->EndFrame();
    ASSERT_TRUE(graphics->BeginFrame());
    EXPECT_EQ(graphics->Materials().GetMaterial(), Material::kAlpha);
    uint8_t r = 0;
    graphics->Draw().GetColor(&r, nullptr, nullptr, nullptr);
    EXPECT_EQ(r, 255);
    // The current material is held twice, as a handle by Materials and as an object by the queue.
    // Both must return to alpha, or drawing would go on with the old blending.
    EXPECT_EQ(graphics->Queue().GetMaterial(), resources->GetAs<Material>(Material::kAlpha));
}

TEST_F(DrawingTest, ImageAtItsOwnSize)
{
    const int image = MakeImage(64, 32);
    graphics->Draw().DrawImage(image, 10, 20, 0);
    ASSERT_EQ(graphics->Queue().VertexCount(), 6u);
    // Rows are x, y, u, v for corners 0 to 3, clockwise from the top left. The right edge is 10 +
    // 64 = 74 and the bottom edge 20 + 32 = 52, with the whole texture spread from 0 to 1.
    const float expected[4][4] = {{10, 20, 0, 0}, {74, 20, 1, 0}, {74, 52, 1, 1}, {10, 52, 0, 1}};
    for (int c = 0; c < 4; ++c)
    {
        const RenderVertex v = Corner(0, c);
        EXPECT_EQ(v.x, expected[c][0]) << c;
        EXPECT_EQ(v.y, expected[c][1]) << c;
        EXPECT_EQ(v.u, expected[c][2]) << c;
        EXPECT_EQ(v.v, expected[c][3]) << c;
        EXPECT_EQ(v.color, Color(255, 255, 255, 255).Stored());
    }
}

TEST_F(DrawingTest, FlipBitsSwapTextureAxes)
{
    const int image = MakeImage(8, 8);
    struct Case
    {
        int flip;
        float u0, v0;
    };
    // Bit 1 swaps left and right, bit 2 swaps top and bottom, and 3 does both. Flip 4 has neither
    // bit set and draws like 0, so higher bits are ignored.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}};
    for (const Case& c : cases)
    {
        graphics->Queue().Reset();
        graphics->Draw().DrawImage(image, 0, 0, c.flip);
        EXPECT_EQ(Corner(0, 0).u, c.u0) << c.flip;
        EXPECT_EQ(Corner(0, 0).v, c.v0) << c.flip;
        EXPECT_EQ(Corner(0, 2).u, 1 - c.u0) << c.flip;
    }
}

TEST_F(DrawingTest, RotatedImageTurnsClockwiseAboutThePivot)
{
    const int image = MakeImage(20, 10);
    // The 20 x 10 image is centred on (100, 100), so corner 0 starts at offset (-10, -5). With y
    // running down, a quarter turn clockwise takes (x, y) to (-y, x), here (5, -10), which gives
    // (105, 90). Corner 2 goes from (10, 5) to (-5, 10).
    graphics->Draw().DrawImageRotated(image, 100, 100, 90, 1, 1, 0);
    EXPECT_NEAR(Corner(0, 0).x, 105, 1e-3);
    EXPECT_NEAR(Corner(0, 0).y, 90, 1e-3);
    EXPECT_NEAR(Corner(0, 2).x, 95, 1e-3);
    EXPECT_NEAR(Corner(0, 2).y, 110, 1e-3);

    graphics->Queue().Reset();
    // Doubled, the image measures 40 x 20 and spans (100, 100) to (140, 120). Its centre is
    // therefore (120, 110), the position plus the offset (10, 5) scaled by 2.
    graphics->Draw().DrawImageEx(image, 100, 100, 0, 2, 2, 10, 5, 0);
    // Unturned, scaled about the pivot, centre at the origin offset.
    EXPECT_NEAR(Corner(0, 0).x, 100, 1e-3);
    EXPECT_NEAR(Corner(0, 0).y, 100, 1e-3);
    EXPECT_NEAR(Corner(0, 2).x, 140, 1e-3);
    EXPECT_NEAR(Corner(0, 2).y, 120, 1e-3);
}

TEST_F(DrawingTest, ImagePartsMapTheirTextureRectangle)
{
    const int image = MakeImage(64, 32);
    // The part starts at (16, 8) and measures 32 x 16 in a 64 x 32 image, so u runs from 16 / 64
    // to 48 / 64 and v from 8 / 32 to 24 / 32. On screen it keeps its own size: 5 + 32 = 37 and 5
    // + 16 = 21.
    graphics->Draw().DrawImageRect(image, 5, 5, 16, 8, 32, 16, 0);
    EXPECT_EQ(Corner(0, 2).x, 37);
    EXPECT_EQ(Corner(0, 2).y, 21);
    EXPECT_FLOAT_EQ(Corner(0, 0).u, 0.25f);
    EXPECT_FLOAT_EQ(Corner(0, 0).v, 0.25f);
    EXPECT_FLOAT_EQ(Corner(0, 2).u, 0.75f);
    EXPECT_FLOAT_EQ(Corner(0, 2).v, 0.75f);

    graphics->Queue().Reset();
    // A width of 0 is taken as it is, not as the whole image: the left and right corners fall on
    // the same x.
    graphics->Draw().DrawImageRect(image, 5, 5, 0, 0, 0, 16, 0);
    EXPECT_EQ(Corner(0, 0).x, Corner(0, 1).x);

    graphics->Queue().Reset();
    // Unlike the plain call, the rotated one centres the part on the position, so at (0, 0) the
    // top left corner lies half the size away, at (-16, -8).
    graphics->Draw().DrawImageRectRotated(image, 0, 0, 0, 1, 1, 0, 0, 32, 16, 0);
    EXPECT_NEAR(Corner(0, 0).x, -16, 1e-3);
    EXPECT_NEAR(Corner(0, 0).y, -8, 1e-3);
}

TEST_F(DrawingTest, UnknownImagesDrawNothing)
{
    graphics->Draw().DrawImage(12345, 0, 0, 0);
    // This handle exists but names a material, so the lookup must check the kind of resource as
    // well as the number.
    graphics->Draw().DrawImage(Material::kAlpha, 0, 0, 0);
    const float xs[4] = {0, 1, 1, 0}, ys[4] = {0, 0, 1, 1}, us[4] = {}, vs[4] = {};
    graphics->Draw().DrawQuadTextured(xs, ys, 4242, us, vs);
    EXPECT_EQ(graphics->Queue().VertexCount(), 0u);
    // Drawing with a bad handle is silent, unlike the refused arguments of DrawBatchIndexed, which
    // are logged.
    EXPECT_TRUE(logger->lines.empty());
}

TEST_F(DrawingTest, AReleasedImageIsNotDrawnFromWhatDrawingRemembers)
{
    // Drawing resolves a handle once and remembers it: a released image must not be reached
    // through that memory, and images made afterwards are drawn with their own textures.
    const int first = MakeImage(8, 8);
    const int second = MakeImage(16, 16);
    graphics->Draw().DrawImage(first, 0, 0, 0);
    graphics->Draw().DrawImage(second, 0, 0, 0);
    ASSERT_EQ(graphics->Queue().VertexCount(), 12u);
    // Two images with different textures cannot share a batch, so each draw opened its own.
    ASSERT_EQ(graphics->Queue().Batches().size(), 2u);

    graphics->Images().ReleaseImage(first);
    // The same handle was drawn just before its release, which is the case where a remembered
    // lookup would still find the old image.
    graphics->Draw().DrawImage(first, 0, 0, 0);
    EXPECT_EQ(graphics->Queue().VertexCount(), 12u) << "the released image draws nothing";
    int w = 0;
    EXPECT_FALSE(graphics->Images().GetImageSize(first, &w, nullptr));

    const int third = MakeImage(4, 4);
    graphics->Draw().DrawImage(second, 0, 0, 0);
    graphics->Draw().DrawImage(third, 0, 0, 0);
    ASSERT_EQ(graphics->Queue().VertexCount(), 24u);
    // The new quads start at vertices 12 and 18. One further on is the top right corner, whose x
    // equals the image's width because both are drawn at x 0.
    EXPECT_FLOAT_EQ(V(12 + 1).x, 16.0f) << "the second image at its own size";
    EXPECT_FLOAT_EQ(V(18 + 1).x, 4.0f) << "the third image at its own size";
    const auto& batches = graphics->Queue().Batches();
    EXPECT_NE(batches[batches.size() - 1].texture, batches[batches.size() - 2].texture);

    // Handles that name something other than an image never draw, however often asked.
    const int data = graphics->Pictures().CreateImageData(2, 2);
    for (int i = 0; i < 3; ++i)
        graphics->Draw().DrawImage(data, 0, 0, 0);
    EXPECT_EQ(graphics->Queue().VertexCount(), 24u);
}

TEST_F(DrawingTest, ShapesUseCurrentOrGivenColours)
{
    graphics->Draw().SetColor(1, 2, 3, 4);
    const float xs[4] = {0, 10, 10, 0}, ys[4] = {0, 0, 10, 10};
    const uint32_t colors[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    graphics->Draw().DrawTriangle(xs, ys);
    graphics->Draw().DrawQuadColored(xs, ys, colors);
    graphics->Draw().DrawPointColored(1, 1, 0xFF00FF00u);
    graphics->Draw().DrawLine(0, 0, 5, 5);
    // The vertices lie in call order: the triangle at 0 to 2, the quad at 3 to 8, the point at 9
    // and the line at 10 and 11. Vertex 5 is the quad's corner 3, hence white.
    ASSERT_EQ(graphics->Queue().VertexCount(), 3u + 6u + 1u + 2u);
    EXPECT_EQ(V(0).color, Color(1, 2, 3, 4).Stored());
    EXPECT_EQ(V(3).color, Color(255, 0, 0).Stored());
    EXPECT_EQ(V(5).color, Color(255, 255, 255).Stored());
    EXPECT_EQ(V(9).color, Color(0, 255, 0).Stored());
    // The line follows two calls that brought their own colours and still gets (1, 2, 3, 4), so
    // those calls leave the current colour alone.
    EXPECT_EQ(V(10).color, Color(1, 2, 3, 4).Stored());
    // Triangle and quad are one untextured triangle batch; the point and the line are not.
    EXPECT_EQ(graphics->Queue().Batches().size(), 3u);
}

TEST_F(DrawingTest, ClipRectangles)
{
    struct Case
    {
        int x, y, w, h;
        bool set;
        ClipRect rect;
    };
    // A rectangle that starts left of the screen loses the part outside: x -10 with width 30
    // becomes x 0 with width 20. One that ends before 0 (-20 + 10), an empty one and the full 800
    // x 600 clear the clip instead of setting one. A width of 100000 is cut to 65535, the largest
    // 16-bit value.
    const Case cases[] = {
        {-10, 0, 30, 50, true, {0, 0, 20, 50}},
        {5, 6, 7, 8, true, {5, 6, 7, 8}},
        {0, 0, 800, 600, false, {}},
        {0, 0, 0, 0, false, {}},
        {-20, 0, 10, 10, false, {}},
        {10, 10, 100000, 5, true, {10, 10, 65535, 5}},
    };
    for (const Case& c : cases)
    {
        graphics->Queue().Reset();
        // The point gives the queue a batch before the clip call, so back() has something to
        // return and the clip has to show up as a new last entry.
        graphics->Draw().DrawPoint(0, 0);
        graphics->Draw().SetClipRect(c.x, c.y, c.w, c.h);
        const RenderBatch& last = graphics->Queue().Batches().back();
        EXPECT_EQ(last.kind, c.set ? kBatchSetClip : kBatchClearClip) << c.x << "," << c.w;
        if (c.set)
        {
            EXPECT_EQ(last.clip, c.rect) << c.x << "," << c.w;
        }
    }
}

TEST_F(DrawingTest, ClipRectanglesAreScaledIntoALetterboxedWindow)
{
    graphics->Video().SetVideoMode(800, 600, 0, 0, false);
    ASSERT_TRUE(graphics->BeginFrame());
    graphics->Draw().DrawPoint(0, 0);
    graphics->Draw().SetClipRect(100, 100, 200, 100);
    // Scale 1.8, offset 240 across.
    EXPECT_EQ(graphics->Queue().Batches().back().clip, (ClipRect{420, 180, 360, 180}));
    // The view has a scissor of its own that starts where the left bar ends, apart from the clip
    // batches in the queue.
    EXPECT_EQ(render->viewScissor.enabled, 1);
    EXPECT_EQ(render->viewScissor.x, 240);
}

TEST_F(DrawingTest, IndexedBatchesExpandStripsAndFans)
{
    // Each vertex carries its own index as x, so the x values found in the queue tell which source
    // vertices were taken and in what order.
    BatchVertex v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = {float(i), 0, 0, 0, 0xFFFFFFFFu};
    struct Case
    {
        int kind;
        std::vector<uint16_t> indices;
        // Counts primitives, not indices: 2 means four indices for separate lines, three for a
        // line strip and six for a triangle list.
        uint16_t count;
        std::vector<float> queued;
        // A triangle list stays indexed.
        std::vector<uint16_t> queuedIndices;
    };
    // Kinds 0 to 5 are points, lines, line strip, triangle list, triangle strip and fan. The strip
    // 0, 1, 2, 3 becomes (0, 1, 2) and (1, 3, 2), with the second triangle's last two swapped to
    // keep the winding. The fan repeats its first vertex: (0, 1, 2) and (0, 2, 3).
    const Case cases[] = {
        {0, {4, 2}, 2, {4, 2}, {}},
        {1, {0, 1, 3, 4}, 2, {0, 1, 3, 4}, {}},
        {2, {0, 1, 2}, 2, {0, 1, 1, 2}, {}},
        {3, {0, 1, 2, 2, 3, 4}, 2, {0, 1, 2, 3, 4}, {0, 1, 2, 2, 3, 4}},
        {3, {2, 0, 1}, 1, {0, 1, 2}, {2, 0, 1}}, // the vertices past the highest index are left out
        {4, {0, 1, 2, 3}, 2, {0, 1, 2, 1, 3, 2}, {}},
        {5, {0, 1, 2, 3}, 2, {0, 1, 2, 0, 2, 3}, {}},
    };
    for (const Case& c : cases)
    {
        graphics->Queue().Reset();
        // Image -1 means no texture and is not reported as a bad handle, as the empty log at the
        // end confirms.
        graphics->Draw().DrawBatchIndexed(-1, c.kind, v, 5, c.indices.data(), c.count);
        ASSERT_EQ(graphics->Queue().VertexCount(), c.queued.size()) << c.kind;
        for (size_t i = 0; i < c.queued.size(); ++i)
            EXPECT_EQ(V(i).x, c.queued[i]) << c.kind << " vertex " << i;
        const uint16_t* indices = graphics->Queue().Indices();
        // For the kinds that are expanded the index list must be empty, otherwise the same
        // vertices would be described twice.
        EXPECT_EQ(std::vector<uint16_t>(indices, indices + graphics->Queue().IndexCount()), c.queuedIndices) << c.kind;
    }
    EXPECT_TRUE(logger->lines.empty());
}

TEST_F(DrawingTest, IndexedBatchesRefuseBadInput)
{
    BatchVertex v[3] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}};
    const uint16_t indices[9] = {0, 1, 2, 0, 1, 7, 2, 1, 0};
    graphics->Draw().DrawBatchIndexed(-1, 3, nullptr, 3, indices, 1);
    graphics->Draw().DrawBatchIndexed(-1, 3, v, 3, nullptr, 1);
    graphics->Draw().DrawBatchIndexed(-1, 9, v, 3, indices, 1);
    // A vertex count of 0 queues nothing, and the counts below show that it adds none of the three
    // messages.
    graphics->Draw().DrawBatchIndexed(-1, 3, v, 0, indices, 1);
    EXPECT_EQ(graphics->Queue().VertexCount(), 0u);
    EXPECT_EQ(logger->Count("DrawBatchIndexed - Argument 'vertices' is null"), 1);
    EXPECT_EQ(logger->Count("DrawBatchIndexed - Argument 'indexes' is null"), 1);
    EXPECT_EQ(logger->Count("DrawBatchIndexed - Argument 'type"), 1);

    // The middle triangle names vertex 7 of three: it alone is left out, with one line.
    graphics->Draw().DrawBatchIndexed(-1, 3, v, 3, indices, 3);
    // Two good triangles give six vertices, although the array holds three: with a bad index in
    // the list the batch is written out corner by corner and not queued with indices.
    EXPECT_EQ(graphics->Queue().VertexCount(), 6u);
    EXPECT_EQ(logger->Count("DrawBatchIndexed - Argument 'indexes' is invalid (7)"), 1);
    // Drawn again next frame: skipped again, not logged again.
    graphics->Draw().DrawBatchIndexed(-1, 3, v, 3, indices, 3);
    EXPECT_EQ(graphics->Queue().VertexCount(), 12u);
    // The search text stops before the value, so a second line naming another index would be
    // counted too.
    EXPECT_EQ(logger->Count("DrawBatchIndexed - Argument 'indexes' is invalid"), 1);
}

TEST_F(DrawingTest, IndexedBatchesWithAnImageMapTheirCoordinates)
{
    const int data = graphics->Pictures().CreateImageData(64, 64);
    const int page = graphics->Images().CreateImage(data, 0);
    // The image is the right half of the top 32 rows of a 64 x 64 texture. Its coordinates are
    // fractions of that part, so u maps to 0.5 + u * 0.5 and v to v * 0.5: (1, 1) becomes (1,
    // 0.5).
    auto image = std::make_shared<Image>(resources->GetAs<Image>(page)->Texture(), 32, 0, 32, 32);
    const int sub = resources->Register(image, u"", 0);
    BatchVertex v[3] = {{0, 0, 0, 0, 0xFF00FF00u}, {1, 0, 1, 0, 0}, {1, 1, 1, 1, 0}};
    const uint16_t indices[3] = {0, 1, 2};
    graphics->Draw().DrawBatchIndexed(sub, 3, v, 3, indices, 1);
    EXPECT_FLOAT_EQ(V(0).u, 0.5f);
    EXPECT_FLOAT_EQ(V(2).u, 1.0f);
    EXPECT_FLOAT_EQ(V(2).v, 0.5f);
    // The colour comes from the vertex, not from the current drawing colour, which is still white
    // from the start of the frame.
    EXPECT_EQ(V(0).color, Color(0, 255, 0).Stored());
    EXPECT_EQ(graphics->Queue().Batches().back().texture, image->Texture());
}

TEST_F(DrawingTest, AQuadAsTwoIndexedTrianglesQueuesWhatTheQuadCallQueues)
{
    const int data = graphics->Pictures().CreateImageData(64, 64);
    const int page = graphics->Images().CreateImage(data, 0);
    const float xs[4] = {10, 50, 50, 10}, ys[4] = {20, 20, 60, 60};
    const float us[4] = {0.25f, 0.75f, 0.75f, 0.25f}, vs[4] = {0, 0, 0.5f, 0.5f};
    const uint32_t colours[4] = {0xFF102030u, 0x80405060u, 0x40708090u, 0x00A0B0C0u};
    graphics->Draw().DrawQuadTexturedColored(xs, ys, page, us, vs, colours);
    // The corners (0, 1, 3) and (3, 1, 2), as the draw layers send their quads.
    BatchVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {xs[i], ys[i], us[i], vs[i], colours[i]};
    const uint16_t indices[6] = {0, 1, 3, 3, 1, 2};
    graphics->Draw().DrawBatchIndexed(page, 3, v, 4, indices, 2);
    // Four vertices and six indices, which name the six corners the quad call queued.
    ASSERT_EQ(graphics->Queue().VertexCount(), 10u);
    ASSERT_EQ(graphics->Queue().IndexCount(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        const RenderVertex& a = V(i);
        // The indices count from the batch's own first vertex. The quad call used vertices 0 to 5,
        // so index 3 means vertex 6 + 3 = 9.
        const RenderVertex& b = V(6 + graphics->Queue().Indices()[i]);
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.color == b.color) << "vertex " << i;
    }
    // The flush draws the indexed batch from its own vertices with its indices.
    graphics->FlushQueue();
    ASSERT_EQ(render->draws.size(), 2u);
    EXPECT_TRUE(render->draws[0].indices.empty());
    // The draw passes the base vertex 6 and the vertex count 4 beside the indices, which go
    // through unchanged as 0 to 3. Adding the base to the indices as well would apply it twice.
    EXPECT_EQ(render->draws[1].first, 6);
    EXPECT_EQ(render->draws[1].count, 4);
    EXPECT_EQ(render->draws[1].indices, std::vector<uint16_t>(indices, indices + 6));
}

namespace
{
// What the queue holds: every vertex (place, texture coordinates, colour) and every batch.
struct QueuedFrame
{
    // Four numbers per vertex, in the order x, y, u, v.
    std::vector<float> values;
    std::vector<uint32_t> colours;
    // Five numbers per batch: topology, first vertex, vertex count, whether it is indexed and
    // whether it has a texture. The texture counts as present or absent, so two different textures
    // compare equal here.
    std::vector<int32_t> batches;
    // The drawing colour left current by the calls, which belongs to the result although it is not
    // in the queue.
    uint8_t colour[4] = {};
};

// Copies the queue out and then empties it, so that two ways of drawing can be compared from the
// same start. The current colour is read but not reset, so the caller sets it again before the
// next round.
QueuedFrame TakeQueue(EngineGraphics& graphics)
{
    QueuedFrame frame;
    const RenderQueue& queue = graphics.Queue();
    for (uint32_t i = 0; i < queue.VertexCount(); ++i)
    {
        const RenderVertex& v = queue.Vertices()[i];
        frame.values.insert(frame.values.end(), {v.x, v.y, v.u, v.v});
        frame.colours.push_back(v.color);
    }
    for (const RenderBatch& batch : queue.Batches())
        frame.batches.insert(frame.batches.end(), {batch.topology, batch.firstVertex, batch.vertexCount,
                                                   int32_t(batch.indexed), batch.texture ? 1 : 0});
    graphics.Draw().GetColor(&frame.colour[0], &frame.colour[1], &frame.colour[2], &frame.colour[3]);
    graphics.Queue().Reset();
    return frame;
}
} // namespace

TEST_F(DrawingTest, ManyQuadsInOneCallQueueWhatTheQuadCallsQueue)
{
    // A part of a page, so that the coordinates are mapped, and quads in two colours.
    const int data = graphics->Pictures().CreateImageData(64, 64);
    const int page = graphics->Images().CreateImage(data, 0);
    auto part = std::make_shared<Image>(resources->GetAs<Image>(page)->Texture(), 32, 0, 32, 32);
    const int sub = resources->Register(part, u"", 0);
    std::vector<TexturedQuad> quads(3);
    for (size_t i = 0; i < quads.size(); ++i)
    {
        const float x = 10.0f * float(i);
        quads[i] = TexturedQuad{{x, x + 8, x + 8, x}, {5, 5, 13, 13}, {0, 1, 1, 0}, {0, 0, 0.5f, 0.5f}, 0};
    }
    // Two quads in one colour followed by one in another cover both keeping and changing the
    // colour inside a single call.
    quads[0].color = quads[1].color = 0x80102030u;
    quads[2].color = 0xFF405060u;
    struct Case
    {
        const char* what;
        int image;
        // Vertices queued before the quads: near the queue's limit only some of them fit.
        uint32_t filled;
    };
    // A quad takes six vertices in two triangles of three. With 11 free, one quad fits and leaves
    // 5, enough for one more triangle but not a second. With 5 free, the first quad itself is cut
    // to one triangle. The single call must cut at the same place as the separate ones.
    const Case cases[] = {
        {"an image part", sub, 0},
        {"a whole page", page, 0},
        {"an image the engine does not know", 4242, 0},
        {"room for one quad and a triangle", sub, RenderQueue::kMaxVertices - 11},
        {"room for a triangle", sub, RenderQueue::kMaxVertices - 5},
    };
    for (const Case& c : cases)
    {
        // Takes up most of the queue without a texture. A failed ASSERT leaves just the lambda,
        // not the test. It runs before both ways of drawing because TakeQueue has emptied the
        // queue in between.
        auto fill = [&] {
            if (c.filled)
            {
                ASSERT_NE(graphics->Queue().AppendVertices(0, nullptr, c.filled, nullptr), nullptr);
            }
        };
        fill();
        graphics->Draw().SetColor(1, 2, 3, 4);
        for (const TexturedQuad& q : quads)
        {
            graphics->Draw().SetColorPacked(q.color);
            graphics->Draw().DrawQuadTextured(q.xs, q.ys, c.image, q.us, q.vs);
        }
        const QueuedFrame oneByOne = TakeQueue(*graphics);
        fill();
        // Back to the starting colour, so that the colour found afterwards must have been set by
        // the single call and not left over from the loop.
        graphics->Draw().SetColor(1, 2, 3, 4);
        graphics->Draw().DrawQuadsTextured(c.image, quads.data(), int(quads.size()));
        const QueuedFrame together = TakeQueue(*graphics);
        EXPECT_EQ(together.values, oneByOne.values) << c.what;
        EXPECT_EQ(together.colours, oneByOne.colours) << c.what;
        EXPECT_EQ(together.batches, oneByOne.batches) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(together.colour, together.colour + 4),
                  std::vector<uint8_t>(oneByOne.colour, oneByOne.colour + 4))
            << c.what << ": the last quad's colour stays current";
    }
    // No quads draw nothing and keep the colour.
    graphics->Draw().SetColor(1, 2, 3, 4);
    graphics->Draw().DrawQuadsTextured(sub, quads.data(), 0);
    graphics->Draw().DrawQuadsTextured(sub, nullptr, 3);
    const QueuedFrame none = TakeQueue(*graphics);
    EXPECT_TRUE(none.values.empty());
    // Neither a count of 0 nor a null array touches the colour, so the call returns before it
    // takes any quad's colour.
    EXPECT_EQ(std::vector<uint8_t>(none.colour, none.colour + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(DrawingTest, MaterialsSelectAndChangeBlending)
{
    EXPECT_EQ(graphics->Materials().GetMaterial(), Material::kAlpha);
    const int image = MakeImage(4, 4);
    // An image handle and an unknown number are both ignored, and the alpha material stays
    // selected.
    graphics->Materials().SetMaterial(image);
    graphics->Materials().SetMaterial(777);
    EXPECT_EQ(graphics->Materials().GetMaterial(), Material::kAlpha);

    const int first = graphics->Materials().CreateMaterial();
    const int second = graphics->Materials().CreateMaterial();
    EXPECT_GE(first, ResourceDB::kFirstHandle);
    EXPECT_EQ(resources->GetAs<Material>(first)->GetName(), u"Custom0");
    EXPECT_EQ(resources->GetAs<Material>(second)->GetName(), u"Custom1");
    EXPECT_EQ(resources->GetAs<Material>(first)->Source(), 0);
    // Both factors are out of range, and both stay at the 0 a new material starts with.
    graphics->Materials().SetMaterialBlend(first, 11, -1);
    EXPECT_EQ(resources->GetAs<Material>(first)->Source(), 0);
    EXPECT_EQ(resources->GetAs<Material>(first)->Destination(), 0);
    graphics->Materials().SetMaterialBlend(first, kBlendDestColor, kBlendSrcAlphaSaturate);
    EXPECT_EQ(resources->GetAs<Material>(first)->Destination(), kBlendSrcAlphaSaturate);

    // An image queued with the alpha material, then the alpha material turned additive: the
    // flush draws that image additively.
    graphics->Draw().DrawImage(image, 0, 0, 0);
    // The queued batch refers to the material and not to a copy of its blend factors, so a change
    // made before the flush also affects what is already queued.
    graphics->Materials().SetMaterialBlend(Material::kAlpha, kBlendOne, kBlendOne);
    graphics->Materials().SetMaterial(Material::kAdditive);
    graphics->Draw().DrawImage(image, 0, 0, 0);
    graphics->FlushQueue();
    ASSERT_EQ(render->draws.size(), 2u);
    EXPECT_EQ(render->draws[0].state.srcBlend, kBlendOne);
    EXPECT_EQ(render->draws[0].state.dstBlend, kBlendOne);
    EXPECT_EQ(render->draws[1].state.srcBlend, kBlendSrcAlpha);
    EXPECT_EQ(render->draws[1].state.dstBlend, kBlendOne);
    // After the flush the queue draws with the current material again.
    EXPECT_EQ(graphics->Queue().GetMaterial(), resources->GetAs<Material>(Material::kAdditive));
}

TEST_F(DrawingTest, BuiltinMaterials)
{
    struct Case
    {
        int id;
        const char16_t* name;
        int source, destination;
    };
    // Solid adds the full source to what one minus its alpha leaves of the target, so an opaque
    // colour replaces what was there. Additive keeps the whole target and adds the source weighted
    // by its alpha.
    const Case cases[] = {
        {0, u"material/solid", kBlendOne, kBlendInvSrcAlpha},
        {1, u"material/alpha", kBlendSrcAlpha, kBlendInvSrcAlpha},
        {2, u"material/additive", kBlendSrcAlpha, kBlendOne},
    };
    for (const Case& c : cases)
    {
        auto material = resources->GetAs<Material>(c.id);
        ASSERT_TRUE(material) << c.id;
        EXPECT_EQ(material->GetName(), c.name);
        EXPECT_EQ(material->Source(), c.source);
        EXPECT_EQ(material->Destination(), c.destination);
        std::vector<int> ids;
        resources->FindByName(c.name, ids);
        // The name must lead to exactly one handle, the fixed one: a second material registered
        // under it would make the list longer.
        EXPECT_EQ(ids, std::vector<int>{c.id});
    }
}

TEST_F(DrawingTest, OverlayDrawsFrameBarsScissorsAndBorder)
{
    graphics->Draw().DrawPoint(0, 0);
    graphics->Draw().SetClipRect(10, 20, 30, 40);
    graphics->Draw().DrawPoint(0, 0);
    graphics->Overlay().SetFrameCounters(1000, 1803);
    // The three flags switch on the frame bars, the scissor edges and the border together; 2 alone
    // gives the border.
    graphics->Overlay().SetDebugDrawFlags(1 | 2 | 4);
    const uint32_t before = graphics->Queue().VertexCount();
    graphics->Overlay().DrawDebugOverlay();
    // Two bars, four scissor edges and six border lines.
    ASSERT_EQ(graphics->Queue().VertexCount(), before + 2 * (2 + 4 + 6));
    // The bars end at what is left of the counters after dividing by 800: 1000 - 800 = 200 and
    // 1803 - 1600 = 203.
    EXPECT_EQ(V(before + 1).x, 200);
    EXPECT_EQ(V(before + 1).color, Color(255, 0, 255).Stored());
    EXPECT_EQ(V(before + 3).x, 203);
    EXPECT_EQ(V(before + 3).color, Color(255, 255, 0).Stored());
    EXPECT_EQ(V(before + 4).x, 10);
    EXPECT_EQ(V(before + 4).y, 20);
    // The first scissor edge runs along the top, from x 10 to 10 + 30 = 40.
    EXPECT_EQ(V(before + 5).x, 40);
    EXPECT_EQ(V(before + 12).color, Color(0, 255, 0).Stored());
    // The overlay itself is never scissored.
    bool clearedBeforeOverlay = false;
    for (const RenderBatch& b : graphics->Queue().Batches())
        clearedBeforeOverlay |= b.kind == kBatchClearClip;
    EXPECT_TRUE(clearedBeforeOverlay);
}

TEST_F(DrawingTest, CustomCursorsAreMadeOncePerHotSpot)
{
    const int data = graphics->Pictures().CreateImageData(16, 16);
    graphics->Cursors().SetCursorCustom(data, 1, 2);
    graphics->Cursors().SetCursorCustom(data, 1, 2);
    // The second call has the same picture and hot spot and reuses the cursor. A different hot
    // spot needs a new one, because the spot is part of the cursor.
    EXPECT_EQ(platform->cursorsMade, 1);
    EXPECT_TRUE(graphics->Cursors().HasCustomCursor());
    EXPECT_EQ(platform->lastPixels.width, 16);
    EXPECT_EQ(platform->lastPixels.alphaMask, 0xFF000000u);
    graphics->Cursors().SetCursorCustom(data, 3, 3);
    EXPECT_EQ(platform->cursorsMade, 2);
    // An unknown picture does not keep the previous cursor: it drops the custom one.
    graphics->Cursors().SetCursorCustom(9999, 0, 0);
    EXPECT_FALSE(graphics->Cursors().HasCustomCursor());

    EXPECT_TRUE(graphics->Cursors().IsCursorShown());
    graphics->Cursors().ShowCursor(false);
    EXPECT_FALSE(graphics->Cursors().IsCursorShown());
}

TEST_F(DrawingTest, ImagesKeepTheirFlagsAndReferences)
{
    const int data = graphics->Pictures().CreateImageData(64, 32);
    EXPECT_EQ(resources->Get(data)->GetName(), u"Custom 64x32");
    const int image = graphics->Images().CreateImage(data, 2);
    EXPECT_EQ(graphics->Images().GetImageFlags(image), 2);
    EXPECT_EQ(resources->Get(image)->GetName(), u"From Custom 64x32");
    int w = 0, h = 0;
    EXPECT_TRUE(graphics->Images().GetImageSize(image, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(graphics->Images().GetImageFlags(data), 0);
    EXPECT_FALSE(graphics->Images().AddImageRef(data));
    EXPECT_FALSE(graphics->Pictures().AddImageDataRef(image));
    // The image starts with one reference and this adds a second, so two releases succeed and the
    // third finds nothing left to release.
    EXPECT_TRUE(graphics->Images().AddImageRef(image));
    EXPECT_TRUE(graphics->Images().ReleaseImage(image));
    EXPECT_TRUE(graphics->Images().ReleaseImage(image));
    EXPECT_FALSE(graphics->Images().ReleaseImage(image));

    const int other = graphics->Pictures().CreateImageData(8, 8);
    const int target = graphics->Images().CreateImage(data, 0);
    // An image takes new contents from a picture of its own size: 8 x 8 data is refused for a 64 x
    // 32 image.
    EXPECT_FALSE(graphics->Images().UpdateImage(target, other));
    EXPECT_TRUE(graphics->Images().UpdateImage(target, data));
    EXPECT_EQ(graphics->Images().CreateImage(other + 100, 0), -1);
    EXPECT_EQ(graphics->Pictures().CreateImageData(0, 10), -1);
    EXPECT_EQ(logger->Count("CreateImageData - Arguments 'w, h' is invalid"), 1);
}
