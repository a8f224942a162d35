// Base of the concrete streams: the defaults every stream shares.
#pragma once

#include "Tarnex/src/IO/IStream.h"

namespace Tarnex
{
class AbstractStream : public IStream
{
public:
    bool CanRead() const override { return Mode() != kStreamWrite; }
    bool CanWrite() const override { return Mode() != kStreamRead; }
    StreamResult Seek(int origin, int64_t offset) override;
    StreamResult Remaining() override;
};
} // namespace Tarnex
