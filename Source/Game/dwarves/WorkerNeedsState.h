// The dwarf's own state of its needs: the lines it raised, the wake test, the bed retry and the
// water flag. Worker holds one as m_needs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WorkerNeedsState
{
    std::vector<std::string> messages;
    int32_t wakeCounter = 0;
    float wakeCountdown = 0.0f;
    int8_t animationCode = 0;
    float bedRetryCountdown = 0.0f;
    uint8_t inWaterFlag = 0;
};
