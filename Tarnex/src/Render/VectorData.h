// A growable byte block, zero-filled at construction.
#pragma once

#include "Tarnex/src/Render/AbstractData.h"

#include <vector>

namespace Tarnex
{
class VectorData : public AbstractData
{
public:
    explicit VectorData(size_t size = 0) : m_bytes(size, 0) {}

    uint64_t GetSize() const override { return m_bytes.size(); }
    const uint8_t* GetData() const override { return m_bytes.data(); }
    uint8_t* GetData() override { return m_bytes.data(); }
    // Positions outside the block are the caller's fault; they read 0 and point nowhere.
    uint8_t At(size_t position) const override { return position < m_bytes.size() ? m_bytes[position] : 0; }
    uint8_t* Pointer(size_t position) override { return position < m_bytes.size() ? m_bytes.data() + position : nullptr; }

    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
} // namespace Tarnex
