// A byte block held in a vector: the data of an opened pack entry.
#pragma once

#include "Tarnex/src/IO/IData.h"

#include <utility>
#include <vector>

namespace Tarnex
{
class VectorData : public IData
{
public:
    explicit VectorData(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    size_t Size() const override { return m_bytes.size(); }
    uint8_t* Bytes() override { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
};
} // namespace Tarnex
