// Fuzz target: the data values of a hosted game's lobby turned into a row of the lobby list. The
// input is the values of the list's keys in the order the row reads them, each ended by a 0 byte.
// Whatever arrives, the row's lists hold no empty part and no comma, the numbers stay what the
// saturated readers give, and the password mark is set only by the exact text.
// fuzz-link: game
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ZeroEndedValues.h"

#include <map>
#include <string>
#include <vector>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kKeys[] = {"guid",       "map",      "max_players", "is_pass",   "server_name",
                                        "owner_name", "owner_id", "difficulty",  "tech_mode", "mana_nerf",
                                        "time",       "tags",     "mods",        "mods_ids"};
    std::map<std::string, std::string> values = fuzzsupport::ZeroEndedValues(data, size, kKeys);
    const auto read = [&](const std::string& name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    ServerBrowserEntry row;
    HLK_ServerBrowser::ReadLobbyValues(read, 42, 7, row);
    for (const std::vector<std::string>* list : {&row.tags, &row.mods, &row.modIds})
        for (const std::string& part : *list)
            Check(!part.empty() && part.find(',') == std::string::npos);
    Check(row.guid <= 0xffffffffu);
    Check(row.guid == HLK_ServerBrowser::ReadUnsigned32(read("guid")));
    Check(row.ownerId == HLK_ServerBrowser::ReadUnsigned64(read("owner_id")));
    Check(row.maxPlayers == HLK_ServerBrowser::ReadInt(read("max_players")));
    Check(row.hasPassword == (read("is_pass") == "true"));
    Check(row.lobbyId == 42 && row.ping == -93);
    Check(row.serverName == read("server_name") && row.map == read("map"));
    return 0;
}
