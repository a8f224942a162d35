// The debug log's lines on the colony's work: why an idle dwarf takes no job, why a dwarf's walk
// to its job or to a warehouse found no way, why a dropped item is not collected.
// They are written only while the game runs with "-debug", at the info level (the running game's
// log keeps no debug level), and once per subject and reason: the same reason again writes
// nothing until the subject's reason changed or was cleared, so a stall that lasts writes one
// line, not one a frame.
#pragma once

#include <cstdint>
#include <string_view>

class ColonyDebugLog
{
public:
    // What a line is about; the id is the subject's object id. A dwarf's idle spells and its
    // failed walks are noted apart, so that neither clears the other's reason.
    enum Subject : int32_t
    {
        kDwarf = 1,
        kDwarfWalk = 2,
        kDrop = 3,
    };

    // Set at start from the game's debug switch; off by default.
    static void SetEnabled(bool on) { s_enabled = on; }
    static bool IsEnabled() { return s_enabled; }
    // True when the log is on and the subject's last noted reason is another: the reason is then
    // noted and the caller writes its line. Never true while the log is off.
    static bool Changed(Subject kind, int64_t id, uint64_t reason);
    // A reason of the kind (1 to 255) at a cell: the same kind at another cell is another reason.
    static uint64_t CellReason(uint32_t kind, int32_t x, int32_t y)
    {
        return (static_cast<uint64_t>(kind & 0xFF) << 48) | (static_cast<uint64_t>(static_cast<uint16_t>(x)) << 16) |
               static_cast<uint16_t>(y);
    }
    // Writes one line, "[colony] " and the text, at the info level.
    static void Write(std::string_view text);
    // Forgets the subject's reason (its work went on): its next reason is written, even the same.
    static void Clear(Subject kind, int64_t id);
    // Forgets every subject (a new game).
    static void Reset();

private:
    static inline bool s_enabled = false;
};
