// Deferred 2D drawing: every primitive of a frame is appended to one vertex array (indexed
// triangles also to one index array), neighbours with the same topology, program, texture and
// material share a batch, and the whole frame reaches the render system in one upload and one
// draw per batch.
#pragma once

#include "Tarnex/portable/Color.h"
#include "Tarnex/portable/RenderVertex.h"
#include "Tarnex/src/Graphics/RenderBatch.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Tarnex
{
class IIndexBuffer;
class IRenderSystem;
class IVertexBuffer;

class RenderQueue
{
public:
    // A primitive is queued only while the vertex count stays below this.
    static constexpr uint32_t kMaxVertices = 524288;

    RenderQueue();

    void AddPoint(const std::shared_ptr<IShader>& program, const RenderVertex& vertex);
    void AddPoints(const std::shared_ptr<IShader>& program, const RenderVertex* vertices, uint32_t n);
    void AddLine(const std::shared_ptr<IShader>& program, const RenderVertex& from, const RenderVertex& to);
    void AddLine(const std::shared_ptr<IShader>& program, float x1, float y1, float x2, float y2, Color color);
    // n lines from 2n consecutive vertices.
    void AddLines(const std::shared_ptr<IShader>& program, const RenderVertex* vertices, uint32_t n);
    void AddTriangle(const std::shared_ptr<IShader>& program, const RenderVertex& a, const RenderVertex& b,
                     const RenderVertex& c, const std::shared_ptr<ITexture>& texture);
    // n vertices under the given topology.
    void AddTriangles(int32_t topology, const std::shared_ptr<IShader>& program, const RenderVertex* vertices,
                      uint32_t n, const std::shared_ptr<ITexture>& texture);
    // Room for n vertices under the given topology at the end of the queue, for the caller to
    // fill at once; null (nothing queued) when the limit would be reached.
    RenderVertex* AppendVertices(int32_t topology, const std::shared_ptr<IShader>& program, uint32_t n,
                                 const std::shared_ptr<ITexture>& texture);
    // Room for n vertices and k indices of an indexed triangle list at the end of the queue, for
    // the caller to fill at once. Indices count from the batch's first vertex: the caller adds
    // base, the number of the first new vertex there, to each. Null (nothing queued) when a limit
    // would be reached or n exceeds what 16-bit indices reach.
    RenderVertex* AppendIndexed(const std::shared_ptr<IShader>& program, uint32_t n, uint32_t k,
                                const std::shared_ptr<ITexture>& texture, uint16_t*& indices, uint32_t& base);
    // Corners in order around the quad, split along the c1-c3 diagonal.
    void AddQuad(const std::shared_ptr<IShader>& program, const RenderVertex& c0, const RenderVertex& c1,
                 const RenderVertex& c2, const RenderVertex& c3, const std::shared_ptr<ITexture>& texture);

    // Scissor of everything queued after it, in window pixels.
    void SetClip(const ClipRect& rect);
    void ClearClip();
    // Material of the batches opened from now on; null draws with (one, inverse source alpha).
    void SetMaterial(std::shared_ptr<Material> material);
    const std::shared_ptr<Material>& GetMaterial() const { return m_material; }

    // Uploads the frame's vertices into vertexBuffer (and its indices into indexBuffer) and draws
    // every batch in order. The blend factors are read from each batch's material now, not when
    // it was queued. Without an index buffer, indexed batches hand their indices to the render
    // system as they draw.
    void Flush(IRenderSystem& renderSystem, const std::shared_ptr<IVertexBuffer>& vertexBuffer,
               const std::shared_ptr<IIndexBuffer>& indexBuffer = nullptr);
    // Drops every vertex, batch and the current material; keeps the storage for the next frame.
    // The records of this frame's batches keep their texture, material and program until the
    // next frame writes over them or leaves them unused, so that a steady frame that opens the
    // same batches again changes no reference count.
    void Reset();
    // Drops everything, the references kept in the records too (the render system goes away).
    void Clear();

    uint32_t VertexCount() const { return m_count; }
    const RenderVertex* Vertices() const { return m_vertices.data(); }
    uint32_t IndexCount() const { return m_indexCount; }
    const uint16_t* Indices() const { return m_indices.data(); }
    std::span<const RenderBatch> Batches() const { return {m_batches.data(), m_batchCount}; }

private:
    // Room for k more vertices: false when the limit would be reached.
    bool Reserve(uint32_t k);
    // The draw batch the next k vertices join: the last one when it matches, else a new one.
    // An indexed batch takes the vertices only while its indices still reach them.
    RenderBatch& GetBatch(int32_t topology, const std::shared_ptr<IShader>& program,
                          const std::shared_ptr<ITexture>& texture, bool indexed = false, uint32_t k = 0);
    void Append(RenderBatch& batch, const RenderVertex* vertices, uint32_t k);
    // The next batch record: a record of an earlier frame when there is one, else a new one.
    RenderBatch& NextBatch();
    RenderBatch& NextScissorBatch();
    // Lets the records from the index on (up to those that may hold anything) drop their references.
    void ReleaseRecords(size_t from);

    std::vector<RenderVertex> m_vertices;
    uint32_t m_count = 0;
    std::vector<uint16_t> m_indices;
    uint32_t m_indexCount = 0;
    // The records in use are the first m_batchCount; the rest are kept for later frames.
    std::vector<RenderBatch> m_batches;
    size_t m_batchCount = 0;
    // The records from here on hold no reference.
    size_t m_heldCount = 0;
    std::shared_ptr<Material> m_material;
};
} // namespace Tarnex
