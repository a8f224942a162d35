// Deferred 2D drawing: every primitive of a frame is appended to one vertex array, neighbours
// with the same topology, program, texture and material share a batch, and the whole frame
// reaches the render system in one upload and one draw per batch.
#pragma once

#include "Tarnex/portable/Color.h"
#include "Tarnex/portable/RenderVertex.h"
#include "Tarnex/src/Graphics/RenderBatch.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Tarnex
{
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
    // Corners in order around the quad, split along the c1-c3 diagonal.
    void AddQuad(const std::shared_ptr<IShader>& program, const RenderVertex& c0, const RenderVertex& c1,
                 const RenderVertex& c2, const RenderVertex& c3, const std::shared_ptr<ITexture>& texture);

    // Scissor of everything queued after it, in window pixels.
    void SetClip(const ClipRect& rect);
    void ClearClip();
    // Material of the batches opened from now on; null draws with (one, inverse source alpha).
    void SetMaterial(std::shared_ptr<Material> material);
    const std::shared_ptr<Material>& GetMaterial() const { return m_material; }

    // Uploads the frame's vertices into vertexBuffer and draws every batch in order. The blend
    // factors are read from each batch's material now, not when it was queued.
    void Flush(IRenderSystem& renderSystem, const std::shared_ptr<IVertexBuffer>& vertexBuffer);
    // Drops every vertex, batch and the current material; keeps the storage for the next frame.
    void Reset();

    uint32_t VertexCount() const { return m_count; }
    const RenderVertex* Vertices() const { return m_vertices.data(); }
    const std::vector<RenderBatch>& Batches() const { return m_batches; }

private:
    // Room for k more vertices: false when the limit would be reached.
    bool Reserve(uint32_t k);
    // The draw batch the next k vertices join: the last one when it matches, else a new one.
    RenderBatch& GetBatch(int32_t topology, const std::shared_ptr<IShader>& program,
                          const std::shared_ptr<ITexture>& texture);
    void Append(RenderBatch& batch, const RenderVertex* vertices, uint32_t k);

    std::vector<RenderVertex> m_vertices;
    uint32_t m_count = 0;
    std::vector<RenderBatch> m_batches;
    std::shared_ptr<Material> m_material;
};
} // namespace Tarnex
