// Fuzz target: the data values of a listed or joined lobby as its owner wrote them. The input is
// the values of "user_id", "options", "foul_play", "map", "md5", "ver", "coop", "pvp" and
// "lobby_type" in this order, each ended by a 0 byte. Whatever arrives, a lobby taken has its
// options within their two bits and a mode of the mode list; the list filters of every phase and
// box judge it without fault.
// fuzz-link: game
#include "Source/Game/net/LobbyEntries.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ZeroEndedValues.h"

#include <map>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kKeys[] = {"user_id", "options", "foul_play", "map",       "md5",
                                        "ver",     "coop",    "pvp",       "lobby_type"};
    if (GameModes::GetModes().empty())
        GameModes::Init();
    std::map<std::string, std::string> values = fuzzsupport::ZeroEndedValues(data, size, kKeys);
    const LobbyEntries::ValueReader read = [&](const std::string& name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    LobbyEntries::LobbyValues lobby;
    if (LobbyEntries::ReadLobbyValues(read, lobby))
    {
        Check((lobby.options & ~LobbyEntries::kOptionsMask) == 0);
        Check(lobby.mode >= 0 && lobby.mode < static_cast<int32_t>(GameModes::GetModes().size()));
        Check(GameModes::GetModes()[static_cast<size_t>(lobby.mode)].name == values["map"]);
        const int32_t both = LobbyEntries::HandshakeOptions(lobby.options, LobbyEntries::kOptionsMask, false);
        Check(both == LobbyEntries::kOptionCoop || both == LobbyEntries::kOptionPvp);
    }
    for (int32_t phase = 0; phase < 3; ++phase)
        for (int32_t options = 1; options <= 3; ++options)
            (void)LobbyEntries::PassesFilters(
                LobbyEntries::BuildListFilters(options, phase, 0, lobby.foulPlay, values["md5"], values["ver"]), read,
                1);
    return 0;
}
