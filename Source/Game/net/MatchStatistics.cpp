// The counters of a multiplayer match and the message that keeps the peers' copies in step.
#include "Source/Game/net/MatchStatistics.h"

#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"

#include <bit>

void MatchStatistics::Add(int32_t counter, float value)
{
    if (!GameSession::IsBiome() || counter < 0 || counter >= kCounterCount)
        return;
    float& total = s_counters[static_cast<size_t>(counter)];
    total += value;
    if (!GameSession::IsNetworkGame())
        return;
    const uint32_t bits = std::bit_cast<uint32_t>(total);
    const uint8_t message[kMessageSize] = {kMessageId,
                                           static_cast<uint8_t>(counter),
                                           static_cast<uint8_t>(bits),
                                           static_cast<uint8_t>(bits >> 8),
                                           static_cast<uint8_t>(bits >> 16),
                                           static_cast<uint8_t>(bits >> 24)};
    NetworkHelper::SendMessage(message, sizeof message, false);
}

void MatchStatistics::Reset() { s_counters.fill(0.0f); }

float MatchStatistics::Get(int32_t counter)
{
    return counter >= 0 && counter < kCounterCount ? s_counters[static_cast<size_t>(counter)] : 0.0f;
}

void MatchStatistics::Set(int32_t counter, float value)
{
    if (counter >= 0 && counter < kCounterCount)
        s_counters[static_cast<size_t>(counter)] = value;
}
