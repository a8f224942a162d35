// The engine's event queue and the text store of its log events.
#include "Tarnex/src/Event/EventQueue.h"

#include "Tarnex/portable/Portable.h"

#include <cmath>
#include <string>
#include <vector>

namespace Tarnex
{
namespace
{
// Texts of queued log events, addressed by a 32-bit handle (index + 1; 0 means none). Slots are
// reused once released, so the store stops growing after the first busy frame.
struct LogTextStore
{
    std::vector<std::u16string> texts;
    std::vector<bool> live;
    std::vector<uint32_t> freeSlots;

    uint32_t Add(std::u16string_view text)
    {
        uint32_t slot;
        if (!freeSlots.empty())
        {
            slot = freeSlots.back();
            freeSlots.pop_back();
            texts[slot].assign(text);
        }
        else
        {
            slot = static_cast<uint32_t>(texts.size());
            texts.emplace_back(text);
            live.push_back(false);
        }
        live[slot] = true;
        return slot + 1;
    }
    bool IsLive(uint32_t handle) const { return handle != 0 && handle <= texts.size() && live[handle - 1]; }
    // A handle that is not live (never given or already released) is ignored, so a slot is
    // never put on the free list twice.
    void Release(uint32_t handle)
    {
        if (!IsLive(handle))
            return;
        texts[handle - 1].clear();
        live[handle - 1] = false;
        freeSlots.push_back(handle - 1);
    }
    const char16_t* Get(uint32_t handle) const { return IsLive(handle) ? texts[handle - 1].c_str() : nullptr; }
};

// Never destroyed, so that a queue that outlives the other statics can still release its texts.
LogTextStore& TextStore()
{
    static LogTextStore* store = new LogTextStore;
    return *store;
}

uint32_t ToWord(int32_t v) { return static_cast<uint32_t>(v); }
} // namespace

const char16_t* EngineEvent::LogText() const { return Type() == kEventLog ? TextStore().Get(words[2]) : nullptr; }

EventQueue::~EventQueue() { Clear(); }

int EventQueue::Post(const EngineEvent& e)
{
    if (Full())
        return static_cast<int>(m_count);
    if (e.Type() != kEventLog)
        return Append(e);
    // A log record from outside (often one that was just polled) gets its own copy of the text:
    // sharing the text handle would release it twice when the queue is cleared.
    EngineEvent copy = e;
    if (const char16_t* text = TextStore().Get(e.words[2]))
    {
        // Copied out first: adding may move the stored texts.
        std::u16string own(text);
        copy.words[2] = TextStore().Add(own);
    }
    else
        copy.words[2] = 0;
    return Append(copy);
}

int EventQueue::Append(const EngineEvent& e)
{
    if (Full())
        return static_cast<int>(m_count);
    m_events[m_count++] = e;
    return static_cast<int>(m_count);
}

int EventQueue::PostWindow(uint32_t subType)
{
    EngineEvent e;
    e.words[0] = kEventWindow;
    e.words[2] = subType;
    return Append(e);
}

int EventQueue::PostMouse(uint32_t kind, float x, float y)
{
    EngineEvent e;
    e.words[0] = kEventPointer;
    e.words[2] = kind;
    Point2i p = m_viewport.WindowToLogic(x, y);
    e.words[3] = ToWord(p.x);
    e.words[4] = ToWord(p.y);
    return Append(e);
}

int EventQueue::PostKey(uint32_t keyCode, uint32_t character, uint32_t flags)
{
    EngineEvent e;
    e.words[0] = kEventKey;
    e.words[2] = keyCode;
    e.words[3] = character & 0xFFFFu;
    e.words[4] = flags;
    return Append(e);
}

int EventQueue::PostTouch(uint32_t phase, uint32_t fingerId, float x, float y)
{
    EngineEvent e;
    e.words[0] = kEventTouch;
    e.words[2] = phase;
    e.words[3] = fingerId;
    Point2i p = m_viewport.WindowToLogic(x, y);
    e.words[4] = ToWord(p.x);
    e.words[5] = ToWord(p.y);
    return Append(e);
}

int EventQueue::PostLog(int level, std::u16string_view text, uint32_t extra, int64_t timeStamp)
{
    // A line that finds the queue full is dropped without keeping its text.
    if (Full())
        return static_cast<int>(m_count);
    if (timeStamp == 0)
        timeStamp = EngMilliseconds();
    EngineEvent e;
    e.words[0] = kEventLog;
    e.words[2] = TextStore().Add(text);
    e.words[3] = extra;
    e.words[4] = static_cast<uint32_t>(static_cast<uint64_t>(timeStamp));
    e.words[5] = static_cast<uint32_t>(static_cast<uint64_t>(timeStamp) >> 32);
    e.words[6] = ToWord(level);
    return Append(e);
}

int EventQueue::PostGamepad(uint32_t subType, uint32_t device)
{
    EngineEvent e;
    e.words[0] = kEventGamepad;
    e.words[2] = subType;
    e.words[3] = device;
    return Append(e);
}

int EventQueue::PostGamepadAxis(uint32_t device, uint32_t axis, int16_t value)
{
    EngineEvent e;
    e.words[0] = kEventGamepad;
    e.words[2] = kGamepadAxis;
    e.words[3] = device;
    e.words[4] = axis;
    e.words[5] = static_cast<uint16_t>(value);
    return Append(e);
}

int EventQueue::PostGamepadButton(uint32_t device, uint32_t button, bool down)
{
    EngineEvent e;
    e.words[0] = kEventGamepad;
    e.words[2] = down ? kGamepadButtonDown : kGamepadButtonUp;
    e.words[3] = device;
    e.words[4] = button;
    return Append(e);
}

bool EventQueue::Poll(EngineEvent& out)
{
    if (m_read >= m_count)
        return false;
    out = m_events[m_read++];
    return true;
}

void EventQueue::Clear()
{
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_events[i].Type() == kEventLog)
            TextStore().Release(m_events[i].words[2]);
    m_read = 0;
    m_count = 0;
}
} // namespace Tarnex
