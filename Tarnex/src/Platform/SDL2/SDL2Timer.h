// The platform timer over SDL's millisecond tick counter.
#pragma once

#include "Tarnex/src/Platform/ITimer.h"

#include <cstdint>

namespace Tarnex
{
class SDL2Timer final : public AbstractTimer
{
public:
    SDL2Timer();
    // Whole milliseconds since construction, in nanoseconds.
    int64_t GetTime() override;

private:
    uint32_t m_start = 0;
};
} // namespace Tarnex
