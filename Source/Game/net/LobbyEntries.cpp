// The older lobby's reading of other players' entries and values, and its search rules.
#include "Source/Game/net/LobbyEntries.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace LobbyEntries
{
namespace
{
int32_t ReadI32(const uint8_t* at)
{
    // Built byte by byte, lowest first, so neither the machine's byte order nor the alignment of
    // the received data matters.
    const uint32_t value = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    int32_t out;
    std::memcpy(&out, &value, sizeof(out));
    return out;
}

void PutI32(uint8_t* at, int32_t value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // The lowest byte goes first, as ReadI32 expects: 258 becomes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}
} // namespace

bool ReadEntry(const uint8_t* data, size_t size, Entry& out)
{
    // Cleared first, so a refused entry leaves no values of an earlier one behind.
    out = Entry{};
    if (!data || size < 4)
        return false;
    const int32_t kind = ReadI32(data);
    if (kind == kKindOptions)
    {
        if (size < kOptionsEntrySize)
            return false;
        out.kind = kind;
        // Bits outside the mask, which another player's entry may carry, are dropped here.
        out.options = ReadI32(data + 4) & kOptionsMask;
        return true;
    }
    if (kind == kKindLine)
    {
        // The loop below may read 4 + 2 * kLineUnits bytes, so kLineEntrySize must not be smaller
        // than that. A short text still has to come in a full-size entry.
        if (size < kLineEntrySize)
            return false;
        out.kind = kind;
        for (size_t i = 0; i < kLineUnits; ++i)
        {
            const uint8_t* unit = data + 4 + 2 * i;
            const char16_t c = static_cast<char16_t>(unit[0] | unit[1] << 8);
            // The text ends at the first zero unit, or after kLineUnits units when there is none.
            if (c == 0)
                break;
            out.text.push_back(c);
        }
        return true;
    }
    return false;
}

void BuildOptionsEntry(int32_t options, uint8_t (&out)[kOptionsEntrySize])
{
    // The kind lies at byte 0 and the options at byte 4, where ReadEntry looks for them. They are
    // written unmasked; the reader masks them.
    PutI32(out, kKindOptions);
    PutI32(out + 4, options);
}

bool ParseUnsigned(const std::string& text, uint64_t maximum, uint64_t& out)
{
    // The largest 64-bit number has 20 digits. Leading zeros count towards this length too.
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so value never passes maximum or wraps. With maximum 255 and
        // value 25, digit 5 is accepted (25 <= 25) and digit 6 refused (25 > 24). The first test
        // keeps maximum - digit from wrapping.
        if (digit > maximum || value > (maximum - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

bool ParseSigned(const std::string& text, int32_t& out)
{
    const bool negative = !text.empty() && text[0] == '-';
    uint64_t magnitude = 0;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not. A
    // lone "-" leaves an empty text, which ParseUnsigned refuses.
    const uint64_t limit = negative ? uint64_t{1} << 31 : static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    if (!ParseUnsigned(negative ? text.substr(1) : text, limit, magnitude))
        return false;
    // Negated in 64 bits because the magnitude 2147483648 has no positive 32-bit form.
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

int32_t FindMode(const std::string& name)
{
    const std::vector<GameMode>& modes = GameModes::GetModes();
    // The match is exact, including case. The result is an index into GetModes, not the order
    // position BuildListFilters takes.
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

bool ReadLobbyValues(const ValueReader& read, LobbyValues& out)
{
    out = LobbyValues{};
    uint64_t owner = 0;
    // The 32-bit limit makes the cast below lossless. A failure from here on can leave out partly
    // filled, so it is meaningful only after true.
    if (!ParseUnsigned(read("user_id"), std::numeric_limits<uint32_t>::max(), owner))
        return false;
    out.owner = static_cast<uint32_t>(owner);
    int32_t options = 0;
    if (!ParseSigned(read("options"), options))
        return false;
    out.options = options & kOptionsMask;
    const std::string foulPlay = read("foul_play");
    // A missing foul-play value keeps the default, but one that is present and malformed refuses
    // the lobby.
    if (!foulPlay.empty() && !ParseSigned(foulPlay, out.foulPlay))
        return false;
    out.mode = FindMode(read("map"));
    if (out.mode < 0)
        return false;
    out.name = read("name");
    out.lobbyType = read("lobby_type");
    out.md5 = read("md5");
    out.version = read("ver");
    return true;
}

int32_t HandshakeOptions(int32_t lobbyOptions, int32_t ownOptions, bool invited)
{
    // Only kinds both sides accept remain. If both bits remain, an invitation decides for coop and
    // otherwise pvp is played; if none remains, coop is the fallback.
    const int32_t options = lobbyOptions & ownOptions & kOptionsMask;
    if (options == kOptionsMask)
        return invited ? kOptionCoop : kOptionPvp;
    return options == 0 ? kOptionCoop : options;
}

std::vector<ListFilter> BuildListFilters(int32_t options, int32_t phase, int32_t orderPosition, int32_t foulPlay,
                                         const std::string& dataHash, const std::string& version)
{
    using Kind = ListFilter::Kind;
    std::vector<ListFilter> filters;
    filters.push_back({Kind::Distance, "", "", 2, 0});
    filters.push_back({Kind::FreeSlots, "", "", 1, 0});
    // A player who accepts both kinds gets no filter on the kind.
    if ((options & kOptionsMask) != kOptionsMask)
    {
        if (options & kOptionCoop)
            filters.push_back({Kind::Numeric, "coop", "", 1, kCompareEqual});
        else if (options & kOptionPvp)
            filters.push_back({Kind::Numeric, "pvp", "", 1, kCompareEqual});
    }
    // A phase outside the table adds no foul-play limits at all.
    if (phase >= 0 && phase < static_cast<int32_t>(std::size(kPhaseWindows)))
    {
        // Widened in 64 bits so that an extreme score cannot wrap the window.
        const int64_t window = kPhaseWindows[phase];
        const auto clampI32 = [](int64_t v) {
            return static_cast<int32_t>(v < std::numeric_limits<int32_t>::min()   ? std::numeric_limits<int32_t>::min()
                                        : v > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                                  : v);
        };
        // The two filters form a range with both ends included: score 4 with a window of 10 would
        // admit -6 to 14. Clamping keeps the ends within 32 bits.
        filters.push_back({Kind::Numeric, "foul_play", "", clampI32(int64_t{foulPlay} - window), kCompareAtLeast});
        filters.push_back({Kind::Numeric, "foul_play", "", clampI32(int64_t{foulPlay} + window), kCompareAtMost});
    }
    // Without a mode at this position the list is not limited to one map.
    if (const GameMode* mode = GameModes::AtOrder(orderPosition))
        filters.push_back({Kind::String, "map", mode->name, 0, kCompareEqual});
    filters.push_back({Kind::NearValue, "skill", "", 0, 0});
    filters.push_back({Kind::String, "md5", dataHash, 0, kCompareEqual});
    filters.push_back({Kind::String, "ver", version, 0, kCompareEqual});
    return filters;
}

bool PassesFilters(const std::vector<ListFilter>& filters, const ValueReader& read, int32_t freeSlots)
{
    using Kind = ListFilter::Kind;
    // Every filter has to hold, so the first failure decides; an empty list lets any lobby pass.
    for (const ListFilter& filter : filters)
    {
        switch (filter.kind)
        {
        // These two never turn a lobby away here.
        case Kind::Distance:
        case Kind::NearValue: break;
        case Kind::FreeSlots:
            if (freeSlots < filter.number)
                return false;
            break;
        case Kind::String:
            if (read(filter.key) != filter.text)
                return false;
            break;
        case Kind::Numeric:
        {
            int32_t value = 0;
            // A missing or malformed number fails whatever the comparison is, unlike in
            // ReadLobbyValues, where foul_play may be absent.
            if (!ParseSigned(read(filter.key), value))
                return false;
            if (filter.comparison == kCompareEqual && value != filter.number)
                return false;
            if (filter.comparison == kCompareAtLeast && value < filter.number)
                return false;
            if (filter.comparison == kCompareAtMost && value > filter.number)
                return false;
            break;
        }
        }
    }
    return true;
}
} // namespace LobbyEntries
