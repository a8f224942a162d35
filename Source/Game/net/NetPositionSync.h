// Keeps a moving entity's position in step between machines. The machine that drives it sends
// its position (message 35) a few times a second while a player can see it and once a second
// otherwise, only when it moved; the others keep the last few received samples and glide toward
// the newest at the speed the samples imply, snapping when the jump is too large.
#pragma once

#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class NetPositionSync
{
public:
    // Called with the new position after a received sample moved the copy.
    using ApplyFn = std::function<void(const vec2f& position)>;
    // The session's world clock that stamps every message.
    using ClockFn = float (*)();

    static constexpr uint8_t kMessageId = 35;
    static constexpr uint32_t kMessageSize = 21;
    // The view factor: the screen plus 5 % of its size on each side.
    static constexpr float kViewFactor = 0.55f;
    // The interval while no player sees the entity.
    static constexpr float kHiddenInterval = 1.0f;

    struct Sample
    {
        float time = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
        // Since the previous sample.
        float interval = 0.0f;
        float reserved = 0.0f;
    };

    // The identity names the entity in every message; maxSamples and snapDistance (world units)
    // bound the samples kept and the jump that is glided; interval is the visible send interval.
    NetPositionSync(uint64_t identity, int32_t maxSamples, int32_t snapDistance, float interval, uint8_t messageId,
                    ApplyFn apply)
        : m_identity(identity),
          m_maxSamples(maxSamples),
          m_snapDistance(snapDistance),
          m_interval(interval),
          m_messageId(messageId),
          m_apply(std::move(apply))
    {
    }
    virtual ~NetPositionSync() = default;

    static void SetClock(ClockFn clock);

    uint64_t GetIdentity() const { return m_identity; }
    float GetInterval() const { return m_interval; }
    uint8_t GetMessageId() const { return m_messageId; }
    // The position the next send carries (the owner copies its transform's here first).
    void SetPosition(const vec2f& position) { m_position = position; }
    const vec2f& GetPosition() const { return m_position; }
    const std::vector<Sample>& GetSamples() const { return m_samples; }

    // Counts the frame time; when the interval is up and the position changed since the last
    // send, sends a message 35 (unreliable). True when one was sent.
    bool Send(float dt);
    // Builds the message of a position and time.
    static void BuildMessage(uint8_t (&out)[kMessageSize], uint8_t id, uint64_t identity, const vec2f& position,
                             float time);
    // A received message: when it is a valid message of this sync's id and identity, adds its
    // sample and returns true.
    bool OnMessage(const uint8_t* data, size_t size);
    // Adds a received sample: snaps at the snap distance or farther, else keeps it for Apply.
    void AddSample(const vec2f& position, float time);
    // Glides toward the newest sample, covering the rest in one mean sample interval.
    void Apply(float dt);

protected:
    virtual void OnPositionChanged(const vec2f& position);
    virtual bool IsVisible(float factor) const;

private:
    uint64_t m_identity = 0;
    int32_t m_maxSamples = 5;
    int32_t m_snapDistance = 100;
    float m_interval = 0.05f;
    uint8_t m_messageId = kMessageId;
    ApplyFn m_apply;
    vec2f m_position;
    vec2f m_lastSent;
    float m_timer = 0.0f;
    std::vector<Sample> m_samples;
};
