// The hosted game's lobby: its data keys, the data-files hash and the store lobby's create, enter
// and running-session writes.
#include "Source/Game/net/HLK_Lobby.h"

#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/StoreServices.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Tarnex/libs/store/LobbyTable.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/Utf8.h"
#include "framework/MD5.h"
#include "framework/engFile.h"

#include <algorithm>

namespace
{
// The host's path runs from Create through the store's answer in OnLobbyCreated to WriteLobbyData,
// which publishes the keys and raises the created event. A joining player's path runs from Join to
// OnLobbyEnter, which compares the published "md5" and "ver" with this machine's own values before
// it records the lobby. Both paths share m_lobbyId, m_ownerId and m_busy, and a call the store
// does not accept goes through the same answer method as a failure. The data hash is computed once
// and then served from a static cache.
void HostLobbyLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }

// The comma goes before each part but the first: "a" and "b" give "a,b", and an empty list gives
// "".
std::string JoinWithCommas(const std::vector<std::string>& parts)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "," : "") + parts[i];
    return out;
}

// Keeps the low 32 bits for the log lines only: 4294967298 is shown as "2". Calls to the store use
// the full id.
std::string LowWord(uint64_t id) { return std::to_string(static_cast<uint32_t>(id)); }
} // namespace

const std::vector<std::string>& HLK_Lobby::DataHashFiles()
{
    // The order is part of the result, since all files feed one digest. Peers with another list or
    // order get another hash, and OnLobbyEnter then refuses the join.
    static const std::vector<std::string> files = {
        "blocks.xml",     "char_levels.txt", "voduv_resources.xml", "creatures.xml",         "default_techtree.csv",
        "difficulty.csv", "exp.xml",         "items.xml",           "initial_equipment.xml", "recipes.xml",
        "templates.xml",  "world.xml"};
    return files;
}

HLK_Lobby* HLK_Lobby::CreateInstance()
{
    if (!Instance())
    {
        // The pointer is not kept here: the object is reached through Instance(), and
        // DestroyInstance deletes it.
        HostLobbyLog("Create instance of HLK_LobbyStore");
        new HLK_LobbyStore();
    }
    return Instance();
}

HLK_Lobby::~HLK_Lobby() { HostLobbyLog("Remove instance of HLK_Lobby"); }

std::string HLK_Lobby::VersionText() { return IHLK_ClientHost::Get().GetVersionText(); }

std::vector<std::pair<std::string, std::string>> HLK_Lobby::LobbyDataRecord(const HLK_HostSettings& settings,
                                                                            const HLK_LobbyPublished& published)
{
    // The guid is written as an unsigned 32-bit number, so a gameId of -1 becomes "4294967295". It
    // is never empty, which is how HLK_Listener tells a hosted game from an older lobby. Of the
    // password only its presence is published. "time" and "enable" are starting values that
    // SetTime and SetEnabled overwrite later.
    const ServerInfo& params = settings.params;
    return {
        {"guid", std::to_string(static_cast<uint32_t>(params.gameId))},
        {"owner_id", std::to_string(published.ownerId)},
        {"gametype", "hearthlink"},
        {"server_name", settings.name},
        {"max_players", std::to_string(params.maxPlayers)},
        {"is_pass", settings.password.empty() ? "false" : "true"},
        {"map", published.planetName},
        {"tags", params.gameType != 0 ? "creative" : "survival"},
        {"tech_mode", std::to_string(params.technologyMode)},
        {"mana_nerf", std::to_string(params.manaReduction)},
        {"time", "0"},
        {"enable", "true"},
        {"difficulty", std::to_string(params.difficulty)},
        {"owner_name", published.ownerName},
        {"mods_ids", JoinWithCommas(published.modIds)},
        {"mods", JoinWithCommas(published.modNames)},
        {"md5", published.dataHash},
        {"ver", published.version},
    };
}

// Needs m_lobbyId, m_ownerId and m_settings to be set already; OnLobbyCreated and Create see to
// that.
void HLK_Lobby::WriteLobbyData()
{
    HLK_LobbyPublished published;
    published.ownerId = m_ownerId;
    published.ownerName = GetFriendPersonaName(m_ownerId);
    const HashString& planet = PlanetTypes::Instance()->FindNameByHash(static_cast<uint32_t>(m_settings.params.planet));
    published.planetName = planet.Text().c_str();
    for (const String& id : ModSystem::GetEnabledModIds())
        published.modIds.emplace_back(id.c_str());
    for (const String& name : ModSystem::GetEnabledModNames())
        published.modNames.emplace_back(name.c_str());
    // A joining peer compares this hash and the version with its own, so both must come from the
    // same functions that OnLobbyEnter calls.
    published.dataHash = ComputeDataHash();
    published.version = VersionText();
    // A key the store refuses stays unset.
    for (const auto& [key, value] : LobbyDataRecord(m_settings, published))
        SetLobbyData(m_lobbyId, key, value);
    // The event is raised after the keys are written, so its listeners find the lobby already
    // described.
    HostLobbyLog("    lobby created. '");
    SendGlobalEvent(EventName("Hearthlink_ServerLobbyCreated"));
}

std::string HLK_Lobby::ComputeDataFilesHash(const std::string& folder)
{
    // One digest runs across all the files and is finished once, after the last.
    MD5 digest;
    char block[1024];
    for (const std::string& name : DataHashFiles())
    {
        engFile file;
        if (!file.Open(folder + name, engFile::kRead))
            continue;
        for (;;)
        {
            // A short block ends the file without another read: 2500 bytes are read as 1024, 1024
            // and 452. A file of exactly 2048 bytes needs a third read, which brings 0 bytes and
            // ends the loop above the update.
            int count = 0;
            file.Read(block, static_cast<int>(sizeof(block)), &count);
            if (count <= 0)
                break;
            digest.Update(block, static_cast<size_t>(count));
            if (count < static_cast<int>(sizeof(block)))
                break;
        }
        file.Close();
    }
    digest.Final();
    return digest.HexDigest();
}

const std::string& HLK_Lobby::ComputeDataHash()
{
    // An empty cache means not computed yet. Data files changed later in the run do not change the
    // hash until ResetDataHash clears it.
    if (s_dataHash.empty())
    {
        s_dataHash = ComputeDataFilesHash();
        ++s_hashComputations;
    }
    HostLobbyLog("Game data files hash: " + s_dataHash);
    return s_dataHash;
}

HLK_LobbyStore::~HLK_LobbyStore()
{
    // The lobby is left while its id is still known. The pending calls are cancelled because their
    // handlers capture this and must not run on a destroyed lobby.
    Store::LeaveLobby(m_lobbyId);
    m_lobbyId = 0;
    m_created.Cancel();
    m_entered.Cancel();
}

void HLK_LobbyStore::Create(const HLK_HostSettings& settings)
{
    if (m_busy)
        return;
    HostLobbyLog("Creating new lobby '" + settings.name + "'");
    // The settings are copied because the answer comes at a later pump, when WriteLobbyData reads
    // them. The busy flag is set before the call because the failure path below answers at once
    // and clears it.
    m_settings = settings;
    m_busy = true;
    // One member more than the players; the store's own limit holds beyond it.
    const int32_t limit = std::clamp(settings.params.maxPlayers + 1, 1, Store::kMaxLobbyMembers);
    // For 5 players the limit is 6; for 0 or fewer it is still 1. A call handle of 0 means that no
    // answer will follow.
    const Store::ApiCall call = Store::CreateLobbyCall(Store::kLobbyPublic, limit);
    if (call != 0)
        m_created.Set(call, [this](const Store::LobbyCreated& answer) { OnLobbyCreated(answer, false); });
    else
        // No store to ask: a failed call at once, so that the lobby is not left waiting.
        OnLobbyCreated(Store::LobbyCreated{0, Store::kResultNoConnection, 0}, true);
}

std::string HLK_LobbyStore::CreateFailureReason(int32_t result)
{
    switch (result)
    {
    case 2: return "the server responded, but with an unknown internal error";
    case 3: return "your store client doesn't have a connection to the back-end";
    case 15: return "your game isn't set to allow lobbies, or your client doesn't have rights to play the game";
    case 16: return "the message went to the store's servers, but they didn't respond";
    case 25: return "your game client has created too many lobbies";
    default: return {};
    }
}

void HLK_LobbyStore::OnLobbyCreated(const Store::LobbyCreated& answer, bool ioFailure)
{
    // Cleared on success and failure alike, so that a failed creation can be tried again.
    m_busy = false;
    if (ioFailure || answer.result != Store::kResultOk)
    {
        HostLobbyLog("Failure to create lobby.");
        HostLobbyLog(CreateFailureReason(answer.result));
        return;
    }
    // The id and the owner are stored first, since WriteLobbyData writes to the held lobby and
    // publishes its owner.
    m_lobbyId = answer.lobby;
    m_ownerId = Store::GetLobbyOwner(m_lobbyId);
    WriteLobbyData();
}

void HLK_LobbyStore::Join(uint64_t lobbyId)
{
    // The held id is cleared before the new call, so a failed join leaves no lobby held.
    if (m_lobbyId != 0)
    {
        HostLobbyLog("Leave lobby " + LowWord(m_lobbyId));
        Store::LeaveLobby(m_lobbyId);
        m_lobbyId = 0;
    }
    HostLobbyLog("Join to lobby " + LowWord(lobbyId));
    m_busy = true;
    const Store::ApiCall call = Store::JoinLobbyCall(lobbyId);
    if (call != 0)
        m_entered.Set(call, [this](const Store::LobbyEnter& answer) {
            // A store that answers without letting the user in reports it as a failed call.
            OnLobbyEnter(answer, answer.response != Store::kLobbyEnterSuccess);
        });
    else
        OnLobbyEnter(Store::LobbyEnter{0, lobbyId, Store::kLobbyEnterError}, true);
}

void HLK_LobbyStore::OnLobbyEnter(const Store::LobbyEnter& answer, bool ioFailure)
{
    m_busy = false;
    if (ioFailure)
    {
        HostLobbyLog("Failure to join lobby.");
        return;
    }
    // The owner check comes before the comparison, so the host entering its own lobby computes no
    // hash here.
    const uint64_t owner = Store::GetLobbyOwner(answer.lobby);
    if (Store::GetCurrentUser() == owner)
        return;
    const std::string md5 = GetLobbyData(answer.lobby, "md5");
    const std::string version = GetLobbyData(answer.lobby, "ver");
    if (md5 != ComputeDataHash() || version != VersionText())
    {
        HostLobbyLog("Failure to join lobby. Incorrect version of the game, or data file.");
        return;
    }
    // The ids are recorded before the event, so a listener that asks this object gets the new
    // lobby and server.
    m_lobbyId = answer.lobby;
    m_ownerId = owner;
    m_gameServerId = Store::GetLobbyGameServer(m_lobbyId);
    HostLobbyLog("   joined to lobby.");
    SendGlobalEvent(EventName("Hearthlink_ClientJoinedLobby"), Arguments1<uint64_t>(m_gameServerId));
}

// The server id is kept here and also set on the store lobby, where a joining player reads it back
// in OnLobbyEnter.
void HLK_LobbyStore::SetGameServer(uint64_t serverId)
{
    m_gameServerId = serverId;
    Store::SetLobbyGameServer(m_lobbyId, serverId);
}

void HLK_LobbyStore::SetTime(int32_t seconds) { SetLobbyData(m_lobbyId, "time", std::to_string(seconds)); }

// Sets two things that must agree: the store's own joinable state and the "enable" key, which is
// lobby data that others can read.
void HLK_LobbyStore::SetEnabled(bool enabled)
{
    Store::SetLobbyJoinable(m_lobbyId, enabled);
    SetLobbyData(m_lobbyId, "enable", enabled ? "true" : "false");
}
