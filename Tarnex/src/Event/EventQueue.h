// The engine's event queue: at most 200 records, read first in first out during one update step
// and cleared at its end.
#pragma once

#include "Tarnex/portable/Viewport.h"
#include "Tarnex/src/Event/EngineEvent.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Tarnex
{
class EventQueue
{
public:
    static constexpr uint32_t kCapacity = 200;

    EventQueue() = default;
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Every post returns the new count; a full queue drops the event and returns the old count.
    // A whole log record gets its own copy of the text its word 2 refers to (none when that
    // handle is not a live text).
    int Post(const EngineEvent& e);
    int PostWindow(uint32_t subType);
    // Pointer and touch positions arrive in window coordinates and are queued in logic ones.
    int PostMouse(uint32_t kind, float x, float y);
    int PostKey(uint32_t keyCode, uint32_t character, uint32_t flags);
    int PostTouch(uint32_t phase, uint32_t fingerId, float x, float y);
    // A time stamp of 0 is replaced by the current time in milliseconds since 1970.
    int PostLog(int level, std::u16string_view text, uint32_t extra = 0, int64_t timeStamp = 0);
    int PostGamepad(uint32_t subType, uint32_t device);
    int PostGamepadAxis(uint32_t device, uint32_t axis, int16_t value);
    int PostGamepadButton(uint32_t device, uint32_t button, bool down);

    bool Poll(EngineEvent& out);
    // Releases the text of every queued log event and empties the queue.
    void Clear();
    void SetViewport(const Viewport& vp) { m_viewport = vp; }
    const Viewport& GetViewport() const { return m_viewport; }
    uint32_t Count() const { return m_count; }

private:
    bool Full() const { return m_count >= kCapacity; }
    int Append(const EngineEvent& e);

    std::array<EngineEvent, kCapacity> m_events{};
    uint32_t m_read = 0;
    uint32_t m_count = 0;
    Viewport m_viewport;
};
} // namespace Tarnex
