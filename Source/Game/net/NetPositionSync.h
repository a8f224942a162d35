// Streams an object's position to the other players at a fixed interval, and moves a network
// copy to the positions it receives.
// Stand-in: keeps the identity, the send interval, the message id and the position to send, counts
// the interval down and hands received positions to the owner's apply step; the message itself
// (writing it, sending it and reading it off the wire) comes with multiplayer. Nothing is sent in
// single play.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <vector>

class NetPositionSync
{
public:
    using ApplyFn = std::function<void(const vec2f& position)>;

    NetPositionSync(uint64_t identity, int32_t first, int32_t second, float interval, uint8_t messageId, ApplyFn apply)
        : m_identity(identity),
          m_first(first),
          m_second(second),
          m_interval(interval),
          m_messageId(messageId),
          m_apply(std::move(apply))
    {
    }

    uint64_t GetIdentity() const { return m_identity; }
    float GetInterval() const { return m_interval; }
    uint8_t GetMessageId() const { return m_messageId; }
    // The position the next send carries.
    void SetPosition(const vec2f& position) { m_position = position; }
    const vec2f& GetPosition() const { return m_position; }
    // Counts the interval down; true when a send is due (the interval starts again).
    bool Send(float dt);
    // A position a peer sent; applied at the next Apply.
    void Receive(const vec2f& position) { m_received.push_back(position); }
    // Moves the copy to the latest received position, if any.
    void Apply(float dt);

private:
    uint64_t m_identity = 0;
    int32_t m_first = 0;
    int32_t m_second = 0;
    float m_interval = 0.05f;
    uint8_t m_messageId = 0;
    ApplyFn m_apply;
    vec2f m_position;
    float m_timer = 0.0f;
    std::vector<vec2f> m_received;
};
