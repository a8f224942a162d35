// A block of bytes of fixed size that memory streams share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarnex
{
class IData
{
public:
    virtual ~IData() = default;
    virtual size_t Size() const = 0;
    virtual uint8_t* Bytes() = 0;
};
} // namespace Tarnex
