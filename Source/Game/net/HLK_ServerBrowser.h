// The list of hosted games of the second network layer: the rows the host/join window shows. The
// browser keeps the rows and their count and tells its owner when a refresh is complete; it turns
// one lobby's data keys into a row. The store browser (HLK_LobbyBrowserStore) fills it from the
// store's lobby list: the lobbies of this game whose version, data hash and "enable" key match.
// No local-network list is offered. Every value of a row comes from another player's lobby: the
// numbers are read saturated, the lists split at "," with empty parts dropped, and nothing of a
// row is used as a path.
#pragma once

#include "Tarnex/libs/store/StoreMatchmaking.h"
#include "core/Singleton.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ServerBrowserEntry
{
    // The lobby's "guid" (its low 32 bits as the lobby publishes them).
    uint64_t guid = 0;
    uint32_t serverIp = 0;
    uint16_t serverPort = 0;
    // The rows already read in this refresh, minus 100.
    int32_t ping = 0;
    std::string map;
    std::string secondText;
    int32_t members = 0;
    int32_t maxPlayers = 0;
    int32_t reserved1 = 0;
    bool hasPassword = false;
    bool reserved2 = false;
    int32_t reserved3 = 0;
    std::string serverName;
    std::string text;
    uint64_t serverId = 0;
    uint64_t lobbyId = 0;
    uint64_t ownerId = 0;
    std::string ownerName;
    int32_t value = 0;
    std::vector<std::string> tags;
    std::vector<std::string> modIds;
    std::vector<std::string> mods;
    int32_t techMode = 0;
    int32_t manaNerf = 0;
    int32_t time = 0;
    int32_t difficulty = 0;
};

class HLK_ServerBrowser : public IInstanceManual<HLK_ServerBrowser>
{
public:
    // The store browser; made when there is none.
    static HLK_ServerBrowser* CreateInstance();
    static void DestroyInstance() { delete Instance(); }
    ~HLK_ServerBrowser() override = default;

    virtual void RequestList() = 0;
    virtual void RequestLanList() = 0;
    virtual void Update(float dt) { (void)dt; }
    // One lobby's row.
    virtual void ReadEntry(uint64_t lobbyId, ServerBrowserEntry& row) { ReadLobbyData(lobbyId, row); }
    // The lobby's data keys into the row (missing keys read as empty texts, zeros and no elements).
    void ReadLobbyData(uint64_t lobbyId, ServerBrowserEntry& row) const;
    // The same from a reader of the keys.
    static void ReadLobbyValues(const std::function<std::string(const std::string&)>& read, uint64_t lobbyId,
                                int32_t count, ServerBrowserEntry& row);

    // The engine's text-to-int reading: the leading decimal digits with an optional sign (after
    // leading blanks), 0 when there are none, saturated at the 32-bit limits.
    static int32_t ReadInt(const std::string& text);
    // Unsigned decimal digits at the start, 0 when there are none, saturated at the type's limit.
    static uint32_t ReadUnsigned32(const std::string& text);
    static uint64_t ReadUnsigned64(const std::string& text);
    // The non-empty pieces of a list split at ",".
    static std::vector<std::string> SplitList(const std::string& text);

    // Invoked once a list is complete (RequestList's answer, or RequestLanList at once).
    void SetCompletion(std::function<void()> completion) { m_completion = std::move(completion); }
    int32_t GetCount() const { return m_count; }
    bool IsRefreshing() const { return m_refreshing; }
    std::vector<ServerBrowserEntry>& GetEntries() { return m_rows; }
    const std::vector<ServerBrowserEntry>& GetEntries() const { return m_rows; }

protected:
    HLK_ServerBrowser() = default;
    void Complete()
    {
        if (m_completion)
            m_completion();
    }

    std::function<void()> m_completion;
    int32_t m_count = 0;
    bool m_refreshing = false;
    std::vector<ServerBrowserEntry> m_rows;
};

class HLK_LobbyBrowserStore : public HLK_ServerBrowser
{
public:
    HLK_LobbyBrowserStore() = default;
    ~HLK_LobbyBrowserStore() override { m_list.Cancel(); }

    // Ignored while a request waits; otherwise the rows go and the store is asked for the lobbies
    // whose "gametype", "ver", "enable" and "md5" match this game's.
    void RequestList() override;
    // Empties the list at once, logs that no local list exists and completes; a pending store
    // request stays pending.
    void RequestLanList() override;
    // The base row, then the lobby's game server and member count.
    void ReadEntry(uint64_t lobbyId, ServerBrowserEntry& row) override;
    void OnLobbyMatchList(const Store::LobbyMatchList& answer, bool ioFailure);

private:
    Store::CallResult<Store::LobbyMatchList> m_list;
};
