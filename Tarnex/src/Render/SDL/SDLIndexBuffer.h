// A dynamic buffer of 16-bit indices kept in memory.
#pragma once

#include "Tarnex/src/Render/AbstractIndexBuffer.h"

#include <cstdint>
#include <vector>

namespace Tarnex
{
class SDLIndexBuffer final : public AbstractIndexBuffer
{
public:
    explicit SDLIndexBuffer(const BufferParams& params);

    // Writes count indices from element first. A resizable buffer grows to hold them; a fixed
    // one takes only the elements that fit.
    void Update(const void* data, int count, int first) override;

    const std::vector<uint16_t>& Elements() const { return m_elements; }

private:
    std::vector<uint16_t> m_elements;
};
} // namespace Tarnex
