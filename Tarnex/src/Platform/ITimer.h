// The platform timer: time elapsed since the timer was made.
#pragma once

#include <cstdint>

namespace Tarnex
{
class ITimer
{
public:
    virtual ~ITimer() = default;
    // Nanoseconds since construction.
    virtual int64_t GetTime() = 0;
};

class AbstractTimer : public ITimer
{
};
} // namespace Tarnex
