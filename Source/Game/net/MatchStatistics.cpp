// The match counters, their reset and the message that keeps the partner's copies in step.
#include "Source/Game/net/MatchStatistics.h"

#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/Random.h"

#include <cmath>

// Keeps both players' scores in one array, this player's half first and the partner's after it. A
// deed raises a local total, which is sent on in a network game; the same message arriving from
// the partner is checked and written seven places higher. Totals are sent instead of increments,
// so applying a message twice does no harm. Reset prepares the shared state but leaves the match
// kind alone, since it reads it.
void MatchStatistics::Add(int32_t counter, float value)
{
    if (!GameSession::IsBiome() || counter < 0 || counter >= kOwnCounters)
        return;
    float& total = MatchCounters[static_cast<size_t>(counter)];
    total += value;
    if (!GameSession::IsNetworkGame())
        return;
    NetMessages::Buffer message = NetMessages::MakeMessage(kMessageId, kMessageSize);
    message.bytes[1] = static_cast<uint8_t>(counter);
    NetMessages::PutF32(&message.bytes[2], total);
    NetworkHelper::Push(std::move(message), false);
}

void MatchStatistics::Reset()
{
    MatchCounters.fill(0.0f);
    MatchOverFlag = false;
    MatchLaunchedFlag = false;
    GatheredResources.clear();
    MatchResult = kResultReturnHome;
    // Less the offset of 7, counters 9, 10 and 11 are the partner's damage dealt, items crafted
    // and points.
    if (MatchKind == kMatchSingle)
    {
        MatchCounters[9] = static_cast<float>(Random::Range(30, 100));
        MatchCounters[10] = static_cast<float>(Random::Range(15, 40));
        MatchCounters[11] = static_cast<float>(Random::Range(95, 205));
    }
}

void MatchStatistics::ClearPartner()
{
    for (int32_t i = kOwnCounters; i < kCounterCount; ++i)
        MatchCounters[static_cast<size_t>(i)] = 0.0f;
}

float MatchStatistics::Get(int32_t counter)
{
    return counter >= 0 && counter < kCounterCount ? MatchCounters[static_cast<size_t>(counter)] : 0.0f;
}

void MatchStatistics::Set(int32_t counter, float value)
{
    if (counter >= 0 && counter < kCounterCount)
        MatchCounters[static_cast<size_t>(counter)] = value;
}

bool MatchStatistics::ApplyPartnerTotal(const uint8_t* data, size_t size)
{
    // Pointer and length are tested before the id is read; a longer message passes and its extra
    // bytes are ignored.
    if (!data || size < kMessageSize || data[0] != kMessageId)
        return false;
    // An index past 6 would land beyond the fourteen counters.
    const int32_t counter = data[1];
    const float total = NetMessages::GetF32(data + 2);
    // The counter comes from an unsigned byte, so only the upper bound needs a test. Counter 3 is
    // stored at 10.
    if (counter >= kOwnCounters || !std::isfinite(total))
        return false;
    MatchCounters[static_cast<size_t>(kOwnCounters + counter)] = total;
    return true;
}

void MatchStatistics::RecordGathered(int32_t resource, int32_t amount)
{
    // A zero amount is skipped so that it does not create an empty entry in the map.
    if (!MatchLaunchedFlag || !GameSession::IsBiome() || amount == 0)
        return;
    GatheredResources[resource] += amount;
}
