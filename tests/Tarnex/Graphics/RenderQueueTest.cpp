// The render queue: merging of neighbouring primitives, scissor records, the vertex limit and
// what a flush hands to the render system.
#include "tests/Tarnex/Graphics/GraphicsTestSupport.h"

#include "Tarnex/src/Graphics/Material.h"
#include "Tarnex/src/Graphics/RenderQueue.h"

#include <functional>

using namespace Tarnex;
using namespace gfxtest;

namespace
{
// Queues primitives, clip changes and materials by hand, then compares the list of batches with
// the one expected or flushes it into recording doubles to see which draws come out. Vertices lie
// in one array, and a draw batch names its part of it by first vertex and count. Clip changes are
// records in that same list, so the order of calls decides what can merge. Reset empties the list
// between frames but keeps records and their references for reuse, while Clear gives them up.
// Reset also drops the current material, so a test that needs one afterwards sets it again.
class RenderQueueTest : public ::testing::Test
{
public:
    RenderQueueTest()
    {
        texture = std::make_shared<FakeTexture>(TextureParams{}, 64, 64);
        // Same parameters and size as the first texture, so a batch can tell the two apart only by
        // which object it is given.
        other = std::make_shared<FakeTexture>(TextureParams{}, 64, 64);
        queue.SetMaterial(alpha);
    }

    // Queues one textured quad, which adds six vertices. The four corners are the same vertex,
    // since the tests that use this look at counts, order and references and not at the shape.
    void Image(const std::shared_ptr<ITexture>& tex, float x = 0)
    {
        const RenderVertex v(x, 0, 0, 0, 0, Color());
        queue.AddQuad(textured, v, v, v, v, tex);
    }

    // Reduces the batch list to its kinds, so that a whole sequence is compared at once and a
    // failure prints both sequences.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (const RenderBatch& b : queue.Batches())
            kinds.push_back(b.kind);
        return kinds;
    }

    RenderQueue queue;
    std::shared_ptr<IShader> plain = std::make_shared<FakeShader>();
    std::shared_ptr<IShader> textured = std::make_shared<FakeShader>();
    std::shared_ptr<ITexture> texture, other;
    // Held by the fixture so that a test can change its factors after queuing, or count the
    // references the queue still has to it.
    std::shared_ptr<Material> alpha = std::make_shared<Material>(kBlendSrcAlpha, kBlendInvSrcAlpha);
};
} // namespace

TEST_F(RenderQueueTest, TwoImagesOfOneTextureMakeOneBatch)
{
    Image(texture);
    Image(texture, 10);
    ASSERT_EQ(queue.Batches().size(), 1u);
    const RenderBatch& b = queue.Batches()[0];
    EXPECT_EQ(b.kind, kBatchDraw);
    EXPECT_EQ(b.topology, 0);
    EXPECT_EQ(b.firstVertex, 0);
    // Two quads of two triangles each: 2 * 6 = 12 vertices under one record.
    EXPECT_EQ(b.vertexCount, 12);
    EXPECT_EQ(b.texture, texture);
    EXPECT_EQ(b.material, alpha);
    EXPECT_EQ(queue.VertexCount(), 12u);
}

// The calls give a quad, a line, a quad, a quad with another texture, a quad with another
// material, and two points that merge. The second quad has the same state as the first but cannot
// join it, because the line lies between them and merging across it would change the drawing
// order.
TEST_F(RenderQueueTest, AnythingDifferentOpensANewBatch)
{
    Image(texture);
    queue.AddLine(plain, 0, 0, 1, 1, Color());
    Image(texture);
    Image(other);
    queue.SetMaterial(std::make_shared<Material>(kBlendSrcAlpha, kBlendOne));
    Image(other);
    queue.AddPoint(plain, RenderVertex());
    queue.AddPoint(plain, RenderVertex());
    ASSERT_EQ(queue.Batches().size(), 6u);
    const int expectedCounts[] = {6, 2, 6, 6, 6, 2};
    // Batches must follow one another in the vertex array without gaps or overlap, so the first
    // vertices are running sums of the counts: 0, 6, 8, 14, 20, 26.
    int first = 0;
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(queue.Batches()[i].vertexCount, expectedCounts[i]) << i;
        EXPECT_EQ(queue.Batches()[i].firstVertex, first) << i;
        first += expectedCounts[i];
    }
    EXPECT_EQ(queue.Batches()[1].topology, 2);
    EXPECT_EQ(queue.Batches()[5].topology, 4);
}

// The x of a corner is its number, so the queued vertices read as corner numbers: triangles 0, 1,
// 3 and 3, 1, 2, which share the edge between corners 1 and 3.
TEST_F(RenderQueueTest, QuadSplitsAlongTheSecondDiagonal)
{
    RenderVertex c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = RenderVertex(float(i), 0, 0, 0, 0, Color());
    queue.AddQuad(plain, c[0], c[1], c[2], c[3], nullptr);
    const float expected[] = {0, 1, 3, 3, 1, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(queue.Vertices()[i].x, expected[i]) << i;
}

// Of several scissor records with no draw between them, the last one stays. A set followed by a
// clear still leaves the clear record instead of cancelling out, and a draw in between keeps both
// neighbours apart.
TEST_F(RenderQueueTest, ScissorRecordsCollapse)
{
    struct Case
    {
        const char* name;
        std::function<void(RenderQueueTest&)> steps;
        std::vector<int> kinds;
    };
    const ClipRect a{1, 2, 3, 4}, b{5, 6, 7, 8};
    const Case cases[] = {
        {"set, set, draw",
         [&](RenderQueueTest& t) { t.queue.SetClip(a), t.queue.SetClip(b), t.Image(t.texture); },
         {kBatchSetClip, kBatchDraw}},
        {"set, clear", [&](RenderQueueTest& t) { t.queue.SetClip(a), t.queue.ClearClip(); }, {kBatchClearClip}},
        {"draw, clear, clear",
         [&](RenderQueueTest& t) { t.Image(t.texture), t.queue.ClearClip(), t.queue.ClearClip(); },
         {kBatchDraw, kBatchClearClip}},
        {"draw, set, clear",
         [&](RenderQueueTest& t) { t.Image(t.texture), t.queue.SetClip(a), t.queue.ClearClip(); },
         {kBatchDraw, kBatchClearClip}},
        {"draw, clear, set",
         [&](RenderQueueTest& t) { t.Image(t.texture), t.queue.ClearClip(), t.queue.SetClip(b); },
         {kBatchDraw, kBatchSetClip}},
        {"draw, set, draw",
         [&](RenderQueueTest& t) { t.Image(t.texture), t.queue.SetClip(a), t.Image(t.texture); },
         {kBatchDraw, kBatchSetClip, kBatchDraw}},
    };
    for (const Case& c : cases)
    {
        // The cases share one queue, so records and material are put back to the same start before
        // each.
        queue.Reset();
        queue.SetMaterial(alpha);
        c.steps(*this);
        EXPECT_EQ(Kinds(), c.kinds) << c.name;
    }
    // The kinds alone do not show which of two sets survived; the rectangle does, and it must be
    // the later one.
    queue.Reset();
    queue.SetClip(a);
    queue.SetClip(b);
    EXPECT_EQ(queue.Batches()[0].clip, b);
}

// The count has to stay below kMaxVertices. With two places left, a line would reach the limit
// exactly and is dropped whole; one point still fits, and the next would reach the limit and is
// dropped too.
TEST_F(RenderQueueTest, PrimitivesAtTheLimitVanish)
{
    std::vector<RenderVertex> many(RenderQueue::kMaxVertices - 2);
    queue.AddPoints(plain, many.data(), uint32_t(many.size()));
    ASSERT_EQ(queue.VertexCount(), RenderQueue::kMaxVertices - 2);
    queue.AddLine(plain, 0, 0, 1, 1, Color());
    EXPECT_EQ(queue.VertexCount(), RenderQueue::kMaxVertices - 2);
    queue.AddPoint(plain, RenderVertex());
    EXPECT_EQ(queue.VertexCount(), RenderQueue::kMaxVertices - 1);
    queue.AddPoint(plain, RenderVertex());
    EXPECT_EQ(queue.VertexCount(), RenderQueue::kMaxVertices - 1);
    // A quad is two triangles: where only the first fits, the first is kept and the second
    // vanishes, at the limit and one short of it; a quad that fits whole fills its six places.
    for (const uint32_t room : {3u, 4u, 5u, 6u, 7u})
    {
        queue.Reset();
        // Fills the queue until exactly this many places are left before the limit.
        many.assign(RenderQueue::kMaxVertices - room, RenderVertex());
        queue.AddPoints(plain, many.data(), uint32_t(many.size()));
        RenderVertex c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = RenderVertex(float(i), 0, 0, 0, 0, Color());
        queue.AddQuad(plain, c[0], c[1], c[2], c[3], nullptr);
        // A triangle needs more than three places, since the count may not reach the limit. With
        // room 6 the first triangle leaves 3, too few for the second, so 3 vertices are added;
        // room 7 takes both, and room 3 takes none.
        const uint32_t added = room > 6 ? 6u : room > 3 ? 3u : 0u;
        ASSERT_EQ(queue.VertexCount(), RenderQueue::kMaxVertices - room + added) << room;
        if (added > 0)
        {
            // The third vertex added is corner 3 in the first triangle but corner 2 in the second,
            // so 3 shows that the first one was kept.
            EXPECT_EQ(queue.Vertices()[RenderQueue::kMaxVertices - room + 2].x, 3.0f) << room;
        }
    }
    queue.Reset();
    EXPECT_EQ(queue.VertexCount(), 0u);
    EXPECT_TRUE(queue.Batches().empty());
    EXPECT_EQ(queue.GetMaterial(), nullptr);
}

TEST_F(RenderQueueTest, FlushDrawsEachBatchWithItsScissorAndCurrentBlend)
{
    RecordingRenderSystem render;
    auto buffer = std::make_shared<FakeVertexBuffer>(BufferParams{1, 20000});
    Image(texture);
    queue.SetClip({10, 20, 30, 40});
    queue.AddLine(plain, 0, 0, 1, 1, Color());
    queue.ClearClip();
    // Applies to what is queued from here on; the quad and the line above keep the material they
    // were queued with.
    queue.SetMaterial(nullptr);
    Image(other);
    // Changed after queuing: the flush reads the factors now.
    alpha->SetBlend(kBlendOne, kBlendOne);
    queue.Flush(render, buffer);

    // The vertices go to the buffer in one update, 6 + 2 + 6 = 14 of them, and the draws then pick
    // their ranges from it.
    EXPECT_EQ(buffer->updates, 1);
    EXPECT_EQ(buffer->vertices.size(), 14u);
    // Five records were queued, but the set and the clear only change the state of the draws after
    // them.
    ASSERT_EQ(render.draws.size(), 3u);
    EXPECT_EQ(render.draws[0].state.srcBlend, kBlendOne);
    EXPECT_EQ(render.draws[0].state.dstBlend, kBlendOne);
    EXPECT_EQ(render.draws[0].state.scissorEnabled, 0);
    EXPECT_EQ(render.draws[0].texture, texture);
    EXPECT_EQ(render.draws[0].program, textured);
    EXPECT_EQ(render.draws[1].state.topology, 2);
    EXPECT_EQ(render.draws[1].state.scissorEnabled, 1);
    // x sits in the low 16 bits and y in the high ones: 10 + 20 * 65536 = 1310730. Width and
    // height are packed the same way.
    EXPECT_EQ(render.draws[1].state.scissorPos, 10u | 20u << 16);
    EXPECT_EQ(render.draws[1].state.scissorSize, 30u | 40u << 16);
    // The line has no texture and must not inherit the one from the draw before it.
    EXPECT_EQ(render.draws[1].texture, nullptr);
    EXPECT_EQ(render.draws[1].first, 6);
    EXPECT_EQ(render.draws[1].count, 2);
    // No material: one, inverse source alpha.
    EXPECT_EQ(render.draws[2].state.srcBlend, kBlendOne);
    EXPECT_EQ(render.draws[2].state.dstBlend, kBlendInvSrcAlpha);
    EXPECT_EQ(render.draws[2].state.scissorEnabled, 0);
    EXPECT_EQ(render.draws[2].first, 8);
}

// Indexed triangles: indices count from their batch's first vertex, a batch ends where 16-bit
// indices stop reaching its vertices, and the flush binds each batch's index range (from the
// index buffer, or handed over with the draw when there is none).
TEST_F(RenderQueueTest, IndexedBatchesNumberTheirOwnVertices)
{
    // Reserves vertices and indices, fills both and returns the base, or -1 where the queue
    // refuses. The caller has to add the base to its indices: with base 4, {2, 1, 0} is stored as
    // 6, 5, 4.
    const auto append = [&](uint32_t n, std::initializer_list<uint16_t> indices) {
        uint16_t* out = nullptr;
        uint32_t base = 0;
        RenderVertex* vertices = queue.AppendIndexed(textured, n, uint32_t(indices.size()), texture, out, base);
        if (!vertices)
            return -1;
        // The vertex count already includes the n reserved places, so subtracting n gives the
        // position of the first new vertex in the whole queue.
        for (uint32_t i = 0; i < n; ++i)
            vertices[i] = RenderVertex(float(queue.VertexCount() - n + i), 0, 0, 0, 0, Color());
        size_t k = 0;
        for (uint16_t index : indices)
            out[k++] = uint16_t(base + index);
        return int(base);
    };
    Image(texture); // not indexed: the indexed vertices open their own batch
    EXPECT_EQ(append(4, {0, 1, 3, 3, 1, 2}), 0);
    EXPECT_EQ(append(3, {2, 1, 0}), 4);
    ASSERT_EQ(queue.Batches().size(), 2u);
    EXPECT_FALSE(queue.Batches()[0].indexed);
    const RenderBatch& first = queue.Batches()[1];
    EXPECT_TRUE(first.indexed);
    EXPECT_EQ(first.firstVertex, 6);
    EXPECT_EQ(first.vertexCount, 7);
    EXPECT_EQ(first.firstIndex, 0);
    EXPECT_EQ(first.indexCount, 9);
    EXPECT_EQ(std::vector<uint16_t>(queue.Indices(), queue.Indices() + 9),
              (std::vector<uint16_t>{0, 1, 3, 3, 1, 2, 6, 5, 4}));

    // 65,536 vertices fill a batch: the next vertex opens another, numbered from 0 again.
    EXPECT_EQ(append(65536 - 7, {0}), 7);
    // The full batch ends at number 65535, the largest a 16-bit index can hold.
    EXPECT_EQ(append(1, {0}), 0);
    ASSERT_EQ(queue.Batches().size(), 3u);
    EXPECT_EQ(queue.Batches()[2].firstVertex, 6 + 65536);
    // Index positions run on through the whole queue, 6 + 3 + 1 = 10, although the numbers stored
    // there start again at 0.
    EXPECT_EQ(queue.Batches()[2].firstIndex, 10);
    uint16_t* out = nullptr;
    uint32_t base = 0;
    // No batch could hold this many vertices, so opening a new one would not help and the call
    // returns null.
    EXPECT_EQ(queue.AppendIndexed(textured, 65537, 3, texture, out, base), nullptr) << "beyond 16-bit indices";

    RecordingRenderSystem render;
    auto vertices = std::make_shared<FakeVertexBuffer>(BufferParams{1, 20000});
    auto indices = std::make_shared<FakeIndexBuffer>(BufferParams{1, 20000});
    queue.Flush(render, vertices, indices);
    ASSERT_EQ(render.draws.size(), 3u);
    EXPECT_TRUE(render.draws[0].indices.empty());
    EXPECT_EQ(render.draws[1].first, 6);
    EXPECT_EQ(render.draws[1].count, 65536);
    EXPECT_EQ(render.draws[1].indices.size(), 10u);
    // The last index of {6, 5, 4}: it stays relative to the batch, and the draw's first vertex, 6,
    // supplies the offset.
    EXPECT_EQ(render.draws[1].indices[8], 4);
    EXPECT_EQ(render.draws[2].indices, std::vector<uint16_t>{0});
    RecordingRenderSystem direct;
    // The first flush left the queue as it was, so the same list can be flushed again, this time
    // without an index buffer.
    queue.Flush(direct, vertices);
    ASSERT_EQ(direct.draws.size(), 3u);
    EXPECT_EQ(direct.draws[1].indices, render.draws[1].indices);
    EXPECT_EQ(direct.draws[2].indices, std::vector<uint16_t>{0});
    queue.Reset();
    EXPECT_EQ(queue.IndexCount(), 0u);
}

// A clip record brings no vertices, so there is nothing to upload and nothing to draw.
TEST_F(RenderQueueTest, FlushOfOnlyScissorsSubmitsNothing)
{
    RecordingRenderSystem render;
    auto buffer = std::make_shared<FakeVertexBuffer>(BufferParams{1, 20000});
    queue.SetClip({1, 1, 1, 1});
    queue.Flush(render, buffer);
    EXPECT_TRUE(render.draws.empty());
    EXPECT_EQ(buffer->updates, 0);
}

TEST_F(RenderQueueTest, ASteadyFrameReusesItsRecordsAndUnusedRecordsLetGo)
{
    // A frame of alternating textures, reset as a flush and as the next frame's start.
    auto frame = [&](int images) {
        for (int i = 0; i < images; ++i)
            Image(i % 2 ? other : texture, float(i));
    };
    // The count before the queue holds anything. It serves for the other texture as well, which
    // the fixture holds in the same way.
    const long alone = texture.use_count();
    frame(4);
    ASSERT_EQ(queue.Batches().size(), 4u);
    queue.Reset();
    // A second reset with nothing queued in between must not pass for a frame that used no
    // records, or the references would be dropped here.
    queue.Reset();
    EXPECT_TRUE(queue.Batches().empty());
    EXPECT_EQ(queue.VertexCount(), 0u);
    // The records keep their texture for the frame to come.
    EXPECT_EQ(texture.use_count(), alone + 2);

    // The same frame again holds the same references, and reads as a fresh list.
    queue.SetMaterial(alpha);
    frame(4);
    // Two of the four records carry this texture, and refilling them replaces the old references
    // instead of adding to them.
    EXPECT_EQ(texture.use_count(), alone + 2);
    ASSERT_EQ(queue.Batches().size(), 4u);
    EXPECT_EQ(queue.Batches()[0].firstVertex, 0);
    EXPECT_EQ(queue.Batches()[3].vertexCount, 6);
    EXPECT_EQ(queue.Batches()[3].texture, other);

    // A smaller frame: what it did not use lets go after it.
    queue.Reset();
    queue.SetMaterial(alpha);
    frame(1);
    queue.Reset();
    // The small frame used just the first record, which keeps this texture; the other three let
    // go, so nothing in the queue holds the other one.
    EXPECT_EQ(texture.use_count(), alone + 1);
    EXPECT_EQ(other.use_count(), alone);
    // A scissor record reusing a draw record carries no texture.
    queue.SetClip(ClipRect{1, 2, 3, 4});
    EXPECT_EQ(queue.Batches()[0].kind, kBatchSetClip);
    EXPECT_EQ(queue.Batches()[0].texture, nullptr);
    EXPECT_EQ(texture.use_count(), alone);
    queue.Reset();

    // Clearing drops everything.
    queue.Clear();
    EXPECT_EQ(texture.use_count(), alone);
    // The fixture's own pointer is the only one left, so neither a kept record nor the queue's
    // current material still refers to it.
    EXPECT_EQ(alpha.use_count(), 1);
}
