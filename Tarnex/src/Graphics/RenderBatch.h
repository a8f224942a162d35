// One record of the render queue: a run of vertices drawn with one state, or a scissor change.
#pragma once

#include <cstdint>
#include <memory>

namespace Tarnex
{
class ITexture;
class IShader;
class Material;

struct ClipRect
{
    uint16_t x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const ClipRect&) const = default;
};

enum RenderBatchKind : int32_t
{
    kBatchSetClip = 0,
    kBatchClearClip = 1,
    kBatchDraw = 2,
};

struct RenderBatch
{
    std::shared_ptr<ITexture> texture;
    std::shared_ptr<Material> material;
    std::shared_ptr<IShader> program;
    int32_t kind = kBatchDraw;
    // Draw batches: the render system's topology id and the range of the queue's vertices.
    int32_t topology = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    // Indexed draw batches (triangle lists): the range of the queue's indices, each counting from
    // the batch's first vertex.
    bool indexed = false;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    // Scissor batches: the rectangle in window pixels.
    ClipRect clip;
};
} // namespace Tarnex
