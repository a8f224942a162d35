// A block of bytes behind one interface: pack entries, cached blobs and similar buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarnex
{
class IData
{
public:
    virtual ~IData() = default;
    virtual uint64_t GetSize() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint8_t* GetData() = 0;
    virtual uint8_t At(size_t position) const = 0;
    virtual uint8_t* Pointer(size_t position) = 0;
};
} // namespace Tarnex
