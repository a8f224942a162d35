// Sending, sampling and gliding of synchronised positions.
#include "Source/Game/net/NetPositionSync.h"

#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetworkHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Carries one entity's position between machines in 21-byte messages. On the driving side Send
// decides when, BuildMessage packs the fields and NetworkHelper takes a copy. On the other side
// OnMessage checks the packet, AddSample stores it or snaps to it, and Apply moves m_position a
// step per call. The clock is one pointer for all instances, and messages carry time 0 until
// SetClock has given one.
NetPositionSync::ClockFn s_clock = nullptr;

} // namespace

void NetPositionSync::SetClock(ClockFn clock) { s_clock = clock; }

void NetPositionSync::OnPositionChanged(const vec2f& position)
{
    if (m_apply)
        m_apply(position);
}

bool NetPositionSync::IsVisible(float factor) const { return NetworkHelper::IsInPlayerView(m_position, factor); }

void NetPositionSync::BuildMessage(uint8_t (&out)[kMessageSize], uint8_t id, uint64_t identity, const vec2f& position,
                                   float time)
{
    out[0] = id;
    NetMessages::PutU32(out + 1, static_cast<uint32_t>(identity));
    NetMessages::PutU32(out + 5, static_cast<uint32_t>(identity >> 32));
    NetMessages::PutF32(out + 9, position.x);
    NetMessages::PutF32(out + 13, position.y);
    NetMessages::PutF32(out + 17, time);
}

bool NetPositionSync::Send(float dt)
{
    const float interval = IsVisible(kViewFactor) ? m_interval : kHiddenInterval;
    m_timer += dt;
    if (m_timer < interval)
        return false;
    // The remainder carries over to keep the rate: with an interval of 0.05, a timer at 0.06
    // restarts at 0.01. A single frame longer than the interval restarts at 0 instead, so that it
    // leaves no backlog of sends.
    m_timer = dt > interval ? 0.0f : m_timer - interval;
    if (m_position.x == m_lastSent.x && m_position.y == m_lastSent.y)
        return false;
    m_lastSent = m_position;
    uint8_t message[kMessageSize];
    BuildMessage(message, m_messageId, m_identity, m_position, s_clock ? s_clock() : 0.0f);
    NetworkHelper::SendMessage(NetMessages::CopyMessage(message, kMessageSize), true);
    return true;
}

bool NetPositionSync::OnMessage(const uint8_t* data, size_t size)
{
    if (!data || size < kMessageSize || data[0] != m_messageId)
        return false;
    const uint64_t identity = static_cast<uint64_t>(NetMessages::GetU32(data + 1)) |
                              static_cast<uint64_t>(NetMessages::GetU32(data + 5)) << 32;
    const vec2f position{NetMessages::GetF32(data + 9), NetMessages::GetF32(data + 13)};
    const float time = NetMessages::GetF32(data + 17);
    // A foreign or non-finite sample would move the copy anywhere, or to no place at all.
    if (identity != m_identity || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(time))
        return false;
    AddSample(position, time);
    return true;
}

void NetPositionSync::AddSample(const vec2f& position, float time)
{
    const float dx = position.x - m_position.x;
    const float dy = position.y - m_position.y;
    // Squares are compared, which saves the root: at a snap distance of 100, a jump of 60 and 80
    // gives 10000 and snaps. The 64-bit product keeps a large distance from overflowing.
    const float snap = static_cast<float>(static_cast<int64_t>(m_snapDistance) * m_snapDistance);
    if ((position.x == m_position.x && position.y == m_position.y) || dx * dx + dy * dy >= snap)
    {
        m_position = position;
        OnPositionChanged(m_position);
        m_samples.clear();
        return;
    }
    float interval = 0.0f;
    if (!m_samples.empty())
    {
        interval = time - m_samples.back().time;
        // A repeated or late time gives no usable interval, so the previous sample's is taken
        // over.
        if (!(interval > 0.0f))
            interval = m_samples.back().interval;
    }
    m_samples.push_back(Sample{time, position.x, position.y, interval, 0.0f});
    // The first sample has no predecessor and so interval 0; it goes once a second one arrives, or
    // it would pull the mean in Apply down.
    if (static_cast<int32_t>(m_samples.size()) > m_maxSamples ||
        (m_samples.size() >= 2 && m_samples.front().interval == 0.0f))
        m_samples.erase(m_samples.begin());
}

void NetPositionSync::Apply(float dt)
{
    // One first sample alone implies no speed, and its interval of 0 would be the divisor below.
    if (m_samples.empty() || m_samples.front().interval == 0.0f)
        return;
    float sum = 0.0f;
    for (const Sample& sample : m_samples)
        sum += sample.interval;
    const float mean = sum / static_cast<float>(m_samples.size());
    const vec2f target{m_samples.back().x, m_samples.back().y};
    const float dx = target.x - m_position.x;
    const float dy = target.y - m_position.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance > 0.0f)
    {
        // The speed follows the distance still left, so steps shrink: distance 10, mean 0.05 and
        // dt 0.01 give a step of 2, then 1.6. The clamp keeps a dt longer than the mean from
        // overshooting.
        const float step = std::clamp(distance / mean * dt, 0.0f, distance);
        m_position.x += dx / distance * step;
        m_position.y += dy / distance * step;
        OnPositionChanged(m_position);
        return;
    }
    m_position = target;
    OnPositionChanged(m_position);
    m_samples.clear();
}
