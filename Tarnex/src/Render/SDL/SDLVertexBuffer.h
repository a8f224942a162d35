// A dynamic vertex buffer kept in memory; draws transform its vertices on the CPU.
#pragma once

#include "Tarnex/portable/RenderVertex.h"
#include "Tarnex/src/Render/AbstractVertexBuffer.h"

#include <vector>

namespace Tarnex
{
class SDLVertexBuffer final : public AbstractVertexBuffer
{
public:
    explicit SDLVertexBuffer(const BufferParams& params);

    // Writes count vertices from element first. A resizable buffer grows to hold them; a fixed
    // one takes only the elements that fit.
    void Update(const void* data, int count, int first) override;

    const std::vector<RenderVertex>& Elements() const { return m_elements; }

private:
    std::vector<RenderVertex> m_elements;
};
} // namespace Tarnex
