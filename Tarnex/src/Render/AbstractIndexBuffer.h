// Base of index buffers: the creation parameters, count kept current.
#pragma once

#include "Tarnex/src/Render/IIndexBuffer.h"

namespace Tarnex
{
class AbstractIndexBuffer : public IIndexBuffer
{
public:
    int GetCount() const override { return m_params.count; }
    int GetFlags() const override { return m_params.flags; }
    BufferParams GetParams() const override { return m_params; }

protected:
    explicit AbstractIndexBuffer(const BufferParams& params) : m_params(params) {}

    BufferParams m_params;
};
} // namespace Tarnex
