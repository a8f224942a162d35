// Base of vertex buffers: the creation parameters, count kept current.
#pragma once

#include "Tarnex/src/Render/IVertexBuffer.h"

namespace Tarnex
{
class AbstractVertexBuffer : public IVertexBuffer
{
public:
    int GetCount() const override { return m_params.count; }
    int GetFlags() const override { return m_params.flags; }
    BufferParams GetParams() const override { return m_params; }

protected:
    explicit AbstractVertexBuffer(const BufferParams& params) : m_params(params) {}

    BufferParams m_params;
};
} // namespace Tarnex
