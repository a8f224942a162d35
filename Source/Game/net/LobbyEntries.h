// What the older lobby reads from other players: its lobby chat entries (the options entry and
// the chat line) and the values other players write into a lobby's data. Every value is read with
// bounds: a number that does not read or does not fit refuses the lobby, options keep their two
// bits, a mode name must name a known mode, and an entry shorter than its kind is dropped. Also
// the search's rules that follow from these values: the options both players end with, and the
// list filters of a search phase.
#pragma once

#include "Source/Game/net/GameModes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace LobbyEntries
{
// The kinds of lobby chat entry.
constexpr int32_t kKindOptions = 0;
constexpr int32_t kKindLine = 1;
// The options entry: int32 kind 0, int32 options; the chat line: int32 kind 1, then 128 UTF-16
// units ending in 0.
constexpr size_t kOptionsEntrySize = 8;
constexpr size_t kLineEntrySize = 260;
constexpr size_t kLineUnits = 128;
// The buffer a received entry is read into; longer entries are cut to it.
constexpr size_t kEntryBufferSize = 2048;

// The kinds of match a player accepts.
constexpr int32_t kOptionCoop = 1;
constexpr int32_t kOptionPvp = 2;
constexpr int32_t kOptionsMask = kOptionCoop | kOptionPvp;

struct Entry
{
    int32_t kind = -1;
    // Kind 0: the sender's options, masked to their two bits.
    int32_t options = 0;
    // Kind 1: the line's text, up to its first 0 unit and never past its 128 units.
    std::u16string text;
};

// Reads a received entry. False (the entry is dropped) for one shorter than its kind's size, or
// of any other kind.
bool ReadEntry(const uint8_t* data, size_t size, Entry& out);
// The 8 bytes of an options entry.
void BuildOptionsEntry(int32_t options, uint8_t (&out)[kOptionsEntrySize]);

// Decimal numbers as lobby values: digits only (a leading '-' for a signed one), nothing around
// them, and inside the type's range; false otherwise.
bool ParseUnsigned(const std::string& text, uint64_t maximum, uint64_t& out);
bool ParseSigned(const std::string& text, int32_t& out);

// The values of a listed or joined lobby, as its owner wrote them.
struct LobbyValues
{
    // "user_id": the owner's account number (the low 32 bits of its store id).
    uint32_t owner = 0;
    // "options", masked to its two bits.
    int32_t options = 0;
    // "foul_play": the owner's foul-play score.
    int32_t foulPlay = 0;
    // "map": the position of the named mode in the mode list.
    int32_t mode = 0;
    std::string name;
    std::string lobbyType;
    std::string md5;
    std::string version;
};
using ValueReader = std::function<std::string(const std::string& key)>;
// Reads a lobby's values through the reader. False (the lobby is refused) when "user_id",
// "options" or "foul_play" is not a number in range or "map" names no mode. A missing
// "foul_play" reads as 0 (a lobby made by a single match writes none).
bool ReadLobbyValues(const ValueReader& read, LobbyValues& out);
// The mode of that name in the mode list; -1 for none.
int32_t FindMode(const std::string& name);

// The options both players end with once a joiner enters a lobby: the lobby's options AND the
// joiner's; both bits left give coop for a player who came by invitation, pvp for one the search
// found; no bit left gives coop.
int32_t HandshakeOptions(int32_t lobbyOptions, int32_t ownOptions, bool invited);

// One filter of a lobby list request.
struct ListFilter
{
    enum class Kind
    {
        Distance,
        FreeSlots,
        Numeric,
        String,
        NearValue,
    };
    Kind kind = Kind::String;
    std::string key;
    std::string text;
    int32_t number = 0;
    // Numeric and string filters: 0 equal, 2 at least, -2 at most.
    int32_t comparison = 0;
};
constexpr int32_t kCompareEqual = 0;
constexpr int32_t kCompareAtLeast = 2;
constexpr int32_t kCompareAtMost = -2;
// The foul-play window of a search phase (10, then 30); none from phase 2 on.
constexpr int32_t kPhaseWindows[] = {10, 30};

// The filters of a list request: far distance, one free slot, "coop" or "pvp" equal to 1 unless
// both kinds are accepted, "foul_play" within the phase's window around the own score, "map"
// equal to the mode at the order position (when it lies in the order list), "skill" near 0, and
// "md5" and "ver" equal to the own data hash and version.
std::vector<ListFilter> BuildListFilters(int32_t options, int32_t phase, int32_t orderPosition, int32_t foulPlay,
                                         const std::string& dataHash, const std::string& version);
// Whether a lobby's values pass the filters (distance and nearness pass every lobby; a numeric
// filter on a value that does not read as a number fails).
bool PassesFilters(const std::vector<ListFilter>& filters, const ValueReader& read, int32_t freeSlots);
} // namespace LobbyEntries
