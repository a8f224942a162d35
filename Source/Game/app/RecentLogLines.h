// The last few log messages, kept for the crash report. Fixed buffers: a signal handler reads
// them without allocating, and a message added while the handler runs never shows half-written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class RecentLogLines
{
public:
    static constexpr int kMaxLines = 5;
    // Longer messages are cut; the whole report holds at most 10,000 characters anyway.
    static constexpr size_t kMaxLineUnits = 2000;

    // Appends a message; the oldest goes once more than kMaxLines are kept.
    static void Add(std::u16string_view text);
    // Calls visit(std::u16string_view) for each kept message, oldest first. Safe in a signal
    // handler.
    template <class Visit>
    static void ForEach(Visit&& visit)
    {
        const unsigned state = LoadState();
        const unsigned first = state & 0xFF;
        const unsigned count = state >> 8;
        for (unsigned i = 0; i < count; ++i)
        {
            const Slot& slot = s_slots[(first + i) % kSlots];
            visit(std::u16string_view(slot.units, slot.size));
        }
    }
    // The kept messages, oldest first.
    static std::vector<std::u16string> Lines();

private:
    // One slot more than the lines kept: a new message is written into the free slot and only
    // then published.
    static constexpr unsigned kSlots = kMaxLines + 1;
    struct Slot
    {
        char16_t units[kMaxLineUnits];
        size_t size = 0;
    };
    static unsigned LoadState();

    static Slot s_slots[kSlots];
};
