// The frame's vertex array and batch list, and the flush that draws them.
#include "Tarnex/src/Graphics/RenderQueue.h"

#include "Tarnex/src/Graphics/Material.h"
#include "Tarnex/src/Render/IIndexBuffer.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/IVertexBuffer.h"

#include <algorithm>

namespace Tarnex
{
namespace
{
// Gathers a frame's primitives as vertices, optional indices and an ordered list of batches, then
// uploads and draws them in one flush. Adding works in a fixed order: make room, pick the batch,
// then write and raise the counts, because a new batch takes the current counts as its start.
// Scissor changes are records in the same list, so they keep their place between the draws. Reset
// empties the queue for the next frame but keeps storage and records, while Clear also drops the
// references in them.
constexpr uint32_t kInitialVertices = 16384;
constexpr size_t kInitialBatches = 256;
// The vertices one indexed batch may hold: what 16-bit indices number.
constexpr uint32_t kIndexedBatchVertices = 65536;
} // namespace

RenderQueue::RenderQueue()
{
    // Vertices and indices are written by position, so their arrays need real elements from the
    // start. Batches are only reserved, as NextBatch adds them one by one. The index array starts
    // with six indices for every four vertices, which is what quads need.
    m_vertices.resize(kInitialVertices);
    m_indices.resize(kInitialVertices * 3 / 2);
    m_batches.reserve(kInitialBatches);
}

// The sum is taken in 64 bits so that a huge k cannot wrap round. With 524280 vertices queued, 7
// more fit and 8 do not.
bool RenderQueue::Reserve(uint32_t k)
{
    // The count never reaches the limit, so the last slot of the array stays unused.
    if (uint64_t(m_count) + k >= kMaxVertices)
        return false;
    const size_t needed = size_t(m_count) + k;
    // Doubling keeps repeated growth rare: one vertex beyond 16384 gives room for 32768. Growth
    // may move the array, so pointers handed out earlier are dead after it.
    if (needed > m_vertices.size())
        m_vertices.resize(std::min<size_t>(kMaxVertices, std::max(needed, m_vertices.size() * 2)));
    return true;
}

RenderBatch& RenderQueue::GetBatch(int32_t topology, const std::shared_ptr<IShader>& program,
                                   const std::shared_ptr<ITexture>& texture, bool indexed, uint32_t k)
{
    // Only the last batch can be joined. Its vertices end where the new ones begin, and joining an
    // older one would draw the new vertices ahead of what was queued in between.
    if (m_batchCount > 0)
    {
        RenderBatch& last = m_batches[m_batchCount - 1];
        // Indices count from the batch's first vertex and reach 65535 at most. A batch of 65530
        // vertices still takes 6 more, while 7 open a new batch.
        if (last.kind == kBatchDraw && last.topology == topology && last.program == program &&
            last.texture == texture && last.material == m_material && last.indexed == indexed &&
            (!indexed || uint32_t(last.vertexCount) + k <= kIndexedBatchVertices))
            return last;
    }
    // The record may come from an earlier frame, so every field that a draw reads is written
    // again. The clip is left alone, since only scissor records use it.
    RenderBatch& batch = NextBatch();
    batch.kind = kBatchDraw;
    // An assignment of the pointer a record already holds leaves the reference count alone.
    batch.texture = texture;
    batch.material = m_material;
    batch.program = program;
    batch.topology = topology;
    batch.firstVertex = int32_t(m_count);
    batch.vertexCount = 0;
    batch.indexed = indexed;
    batch.firstIndex = int32_t(m_indexCount);
    batch.indexCount = 0;
    return batch;
}

RenderBatch& RenderQueue::NextBatch()
{
    ++m_batchCount;
    // The highest number of records that may hold references, which tells ReleaseRecords where to
    // stop.
    m_heldCount = std::max(m_heldCount, m_batchCount);
    // The count already includes the new record: with 3 records stored, a count of 3 reuses the
    // last one and a count of 4 appends. Appending may move the list, so references to earlier
    // batches must not be kept across this call.
    if (m_batchCount <= m_batches.size())
        return m_batches[m_batchCount - 1];
    return m_batches.emplace_back();
}

// Needs a successful Reserve for k beforehand, as nothing is checked here, and the batch that
// GetBatch gave for these same vertices.
void RenderQueue::Append(RenderBatch& batch, const RenderVertex* vertices, uint32_t k)
{
    std::copy(vertices, vertices + k, m_vertices.begin() + m_count);
    m_count += k;
    batch.vertexCount += int32_t(k);
}

void RenderQueue::AddPoint(const std::shared_ptr<IShader>& program, const RenderVertex& vertex)
{
    AddPoints(program, &vertex, 1);
}

void RenderQueue::AddPoints(const std::shared_ptr<IShader>& program, const RenderVertex* vertices, uint32_t n)
{
    if (n == 0 || !Reserve(n))
        return;
    Append(GetBatch(4, program, nullptr), vertices, n);
}

void RenderQueue::AddLine(const std::shared_ptr<IShader>& program, const RenderVertex& from, const RenderVertex& to)
{
    const RenderVertex pair[2] = {from, to};
    AddLines(program, pair, 1);
}

void RenderQueue::AddLine(const std::shared_ptr<IShader>& program, float x1, float y1, float x2, float y2, Color color)
{
    AddLine(program, RenderVertex(x1, y1, 0, 0, 0, color), RenderVertex(x2, y2, 0, 0, 0, color));
}

void RenderQueue::AddLines(const std::shared_ptr<IShader>& program, const RenderVertex* vertices, uint32_t n)
{
    // The limit on n comes before the doubling: n of 2147483648 would make 2 * n wrap to 0 and
    // pass Reserve.
    if (n == 0 || n > kMaxVertices / 2 || !Reserve(2 * n))
        return;
    Append(GetBatch(2, program, nullptr), vertices, 2 * n);
}

void RenderQueue::AddTriangle(const std::shared_ptr<IShader>& program, const RenderVertex& a, const RenderVertex& b,
                              const RenderVertex& c, const std::shared_ptr<ITexture>& texture)
{
    if (!Reserve(3))
        return;
    RenderBatch& batch = GetBatch(0, program, texture);
    RenderVertex* out = m_vertices.data() + m_count;
    out[0] = a;
    out[1] = b;
    out[2] = c;
    m_count += 3;
    batch.vertexCount += 3;
}

void RenderQueue::AddTriangles(int32_t topology, const std::shared_ptr<IShader>& program, const RenderVertex* vertices,
                               uint32_t n, const std::shared_ptr<ITexture>& texture)
{
    if (RenderVertex* out = AppendVertices(topology, program, n, texture))
        std::copy(vertices, vertices + n, out);
}

// The vertices count as queued before the caller has written them. The pointer is good only until
// the next call that adds vertices, which may move the array.
RenderVertex* RenderQueue::AppendVertices(int32_t topology, const std::shared_ptr<IShader>& program, uint32_t n,
                                          const std::shared_ptr<ITexture>& texture)
{
    if (n == 0 || !Reserve(n))
        return nullptr;
    RenderBatch& batch = GetBatch(topology, program, texture);
    RenderVertex* out = m_vertices.data() + m_count;
    m_count += n;
    batch.vertexCount += int32_t(n);
    return out;
}

RenderVertex* RenderQueue::AppendIndexed(const std::shared_ptr<IShader>& program, uint32_t n, uint32_t k,
                                         const std::shared_ptr<ITexture>& texture, uint16_t*& indices, uint32_t& base)
{
    // Both limits are tested before any count or batch changes, so a refusal leaves nothing half
    // queued.
    if (n == 0 || k == 0 || n > kIndexedBatchVertices || uint64_t(m_indexCount) + k >= kMaxVertices || !Reserve(n))
        return nullptr;
    const size_t neededIndices = size_t(m_indexCount) + k;
    if (neededIndices > m_indices.size())
        m_indices.resize(std::min<size_t>(kMaxVertices, std::max(neededIndices, m_indices.size() * 2)));
    RenderBatch& batch = GetBatch(kTopologyTriangleList, program, texture, true, n);
    RenderVertex* out = m_vertices.data() + m_count;
    // Read after the batch is chosen and before its count is raised. A batch that already holds 4
    // vertices gives base 4, so the caller's indices 0, 1, 2 are stored as 4, 5, 6; a new batch
    // gives 0.
    base = uint32_t(batch.vertexCount);
    indices = m_indices.data() + m_indexCount;
    m_count += n;
    m_indexCount += k;
    batch.vertexCount += int32_t(n);
    batch.indexCount += int32_t(k);
    return out;
}

void RenderQueue::AddQuad(const std::shared_ptr<IShader>& program, const RenderVertex& c0, const RenderVertex& c1,
                          const RenderVertex& c2, const RenderVertex& c3, const std::shared_ptr<ITexture>& texture)
{
    // Both triangles in one go: one batch look-up for the six corners. Near the queue's limit,
    // where only the first may fit, each takes its own room as before.
    if (!Reserve(6))
    {
        // With 524283 vertices queued, six more are refused, the first triangle still fits and
        // brings the count to 524286, and the second is dropped.
        AddTriangle(program, c0, c1, c3, texture);
        AddTriangle(program, c3, c1, c2, texture);
        return;
    }
    RenderBatch& batch = GetBatch(0, program, texture);
    RenderVertex* out = m_vertices.data() + m_count;
    // The same corner order as the two triangles above, so a quad looks alike on either path.
    out[0] = c0;
    out[1] = c1;
    out[2] = c3;
    out[3] = c3;
    out[4] = c1;
    out[5] = c2;
    m_count += 6;
    batch.vertexCount += 6;
}

void RenderQueue::SetClip(const ClipRect& rect)
{
    // Scissor records at the end of the list have no draw after them, so they can be replaced. An
    // earlier set is overwritten in place and a clear is taken off; the loop stops at the first
    // draw.
    while (m_batchCount > 0)
    {
        RenderBatch& last = m_batches[m_batchCount - 1];
        if (last.kind == kBatchSetClip)
        {
            last.clip = rect;
            return;
        }
        if (last.kind != kBatchClearClip)
            break;
        --m_batchCount;
    }
    RenderBatch& batch = NextScissorBatch();
    batch.kind = kBatchSetClip;
    batch.clip = rect;
}

void RenderQueue::ClearClip()
{
    // The counterpart of SetClip: after a draw and a set, a clear removes the set and is queued in
    // its place, and a clear already at the end is enough.
    while (m_batchCount > 0)
    {
        const RenderBatch& last = m_batches[m_batchCount - 1];
        if (last.kind == kBatchClearClip)
            return;
        if (last.kind != kBatchSetClip)
            break;
        --m_batchCount;
    }
    NextScissorBatch().kind = kBatchClearClip;
}

RenderBatch& RenderQueue::NextScissorBatch()
{
    // A scissor record holds no drawing state.
    RenderBatch& batch = NextBatch();
    // A reused record may still hold what a draw of an earlier frame left in it, and would keep
    // that texture alive for nothing.
    batch.texture.reset();
    batch.material.reset();
    batch.program.reset();
    return batch;
}

void RenderQueue::SetMaterial(std::shared_ptr<Material> material) { m_material = std::move(material); }

// Leaves the queue as it is; the contents stay until Reset or Clear. A queue with scissor records
// but no vertices draws nothing.
void RenderQueue::Flush(IRenderSystem& renderSystem, const std::shared_ptr<IVertexBuffer>& vertexBuffer,
                        const std::shared_ptr<IIndexBuffer>& indexBuffer)
{
    if (m_count == 0 || !vertexBuffer)
        return;
    // Both uploads come before the first draw, because the batches refer to the buffers by offsets
    // into the whole arrays.
    vertexBuffer->Update(m_vertices.data(), int(m_count), 0);
    if (indexBuffer && m_indexCount > 0)
        indexBuffer->Update(m_indices.data(), int(m_indexCount), 0);

    // Each flush starts with the scissor off, and a scissor record governs the draws after it
    // until the next one.
    ClipRect scissor;
    bool scissorOn = false;
    for (const RenderBatch& batch : Batches())
    {
        switch (batch.kind)
        {
        case kBatchSetClip:
            scissor = batch.clip;
            scissorOn = true;
            break;
        case kBatchClearClip: scissorOn = false; break;
        default:
        {
            RenderState state;
            state.topology = batch.topology;
            state.srcBlend = batch.material ? batch.material->Source() : kBlendOne;
            state.dstBlend = batch.material ? batch.material->Destination() : kBlendInvSrcAlpha;
            // Two 16-bit values share one word, x in the low half and y in the high half: x 3 and
            // y 2 give 131075.
            state.scissorPos = uint32_t(scissor.x) | uint32_t(scissor.y) << 16;
            state.scissorSize = uint32_t(scissor.width) | uint32_t(scissor.height) << 16;
            state.scissorEnabled = scissorOn ? 1 : 0;
            renderSystem.SetState(state);
            renderSystem.SetTexture(batch.texture);
            renderSystem.SetVertexBuffer(vertexBuffer, batch.firstVertex, batch.vertexCount);
            if (batch.indexed && indexBuffer)
                renderSystem.SetIndexBuffer(indexBuffer, batch.firstIndex, batch.indexCount);
            else if (batch.indexed)
                renderSystem.SetIndexBuffer(m_indices.data() + batch.firstIndex, batch.indexCount);
            renderSystem.Submit(batch.program);
            break;
        }
        }
    }
}

void RenderQueue::Reset()
{
    m_count = 0;
    m_indexCount = 0;
    // After a frame's batches, the records it did not use let go of what an earlier frame left in
    // them; a reset with nothing queued (the one that opens a frame) keeps them for that frame.
    if (m_batchCount > 0)
    {
        // The order matters: the old held count bounds the release and is lowered only afterwards.
        // With 10 records held and 6 used this frame, records 6 to 9 let go and 6 remain held.
        ReleaseRecords(m_batchCount);
        m_heldCount = m_batchCount;
    }
    m_batchCount = 0;
    // The next frame has to set a material again, or its batches draw with the flush's default
    // factors.
    m_material.reset();
}

void RenderQueue::Clear()
{
    m_count = 0;
    m_indexCount = 0;
    m_batchCount = 0;
    // Runs before the held count is zeroed, or the loop would find no record to release.
    ReleaseRecords(0);
    m_heldCount = 0;
    m_material.reset();
}

void RenderQueue::ReleaseRecords(size_t from)
{
    // The held count never exceeds the number of stored records, which keeps the index in range.
    for (size_t i = from; i < m_heldCount; ++i)
    {
        RenderBatch& unused = m_batches[i];
        unused.texture.reset();
        unused.material.reset();
        unused.program.reset();
    }
}
} // namespace Tarnex
