// The last few log messages, kept for the crash report.
#include "Source/Game/app/RecentLogLines.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{
// The first slot in the low byte, the number of kept lines above it; published after the slot's
// text is complete.
std::atomic<unsigned> s_state{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "read inside signal handlers");
std::mutex s_writeMutex;
} // namespace

RecentLogLines::Slot RecentLogLines::s_slots[RecentLogLines::kSlots];

unsigned RecentLogLines::LoadState() { return s_state.load(std::memory_order_acquire); }

void RecentLogLines::Add(std::u16string_view text)
{
    std::lock_guard<std::mutex> lock(s_writeMutex);
    const unsigned state = s_state.load(std::memory_order_relaxed);
    unsigned first = state & 0xFF;
    unsigned count = state >> 8;
    Slot& slot = s_slots[(first + count) % kSlots];
    slot.size = std::min(text.size(), kMaxLineUnits);
    std::copy_n(text.data(), slot.size, slot.units);
    if (count < static_cast<unsigned>(kMaxLines))
        ++count;
    else
        first = (first + 1) % kSlots;
    s_state.store(first | (count << 8), std::memory_order_release);
}

std::vector<std::u16string> RecentLogLines::Lines()
{
    std::lock_guard<std::mutex> lock(s_writeMutex);
    std::vector<std::u16string> lines;
    ForEach([&lines](std::u16string_view line) { lines.emplace_back(line); });
    return lines;
}
