// The lobby of a hosted game of the second network layer: the store lobby through which the game
// is found, filtered and checked. It keeps the lobby's id, its owner, the session's game server
// and a copy of the host's settings, and writes the lobby data keys once the store made the
// lobby. The store lobby (HLK_LobbyStore) creates and enters lobbies through the store's call
// results: create and enter answer at a later callback pump, while the busy flag is set.
// The data-files hash ("md5") is an MD5 over twelve data files, computed once a run; it is a
// consistency check between peers, never a secret.
#pragma once

#include "Source/Game/net/HLK_ServerTypes.h"
#include "Tarnex/libs/store/StoreMatchmaking.h"
#include "core/Singleton.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the lobby publishes besides the host's settings.
struct HLK_LobbyPublished
{
    uint64_t ownerId = 0;
    std::string ownerName;
    // The planet's name ("" when the settings name no known planet).
    std::string planetName;
    std::vector<std::string> modIds;
    std::vector<std::string> modNames;
    std::string dataHash;
    std::string version;
};

class HLK_Lobby : public IInstanceManual<HLK_Lobby>
{
public:
    // The twelve data files the hash reads, in its order, under "data/".
    static const std::vector<std::string>& DataHashFiles();

    // Makes the store lobby when there is none; answers the lobby.
    static HLK_Lobby* CreateInstance();
    static void DestroyInstance() { delete Instance(); }
    ~HLK_Lobby() override;

    virtual void Create(const HLK_HostSettings& settings) { (void)settings; }
    virtual void Join(uint64_t lobbyId) { (void)lobbyId; }
    virtual void SetGameServer(uint64_t serverId) { (void)serverId; }
    virtual void SetTime(int32_t seconds) { (void)seconds; }
    virtual void SetEnabled(bool enabled) { (void)enabled; }
    // Writes the 18 keys on the held lobby, logs the creation and raises
    // "Hearthlink_ServerLobbyCreated".
    void WriteLobbyData();

    // The 18 keys with their values, in the order they are written.
    static std::vector<std::pair<std::string, std::string>> LobbyDataRecord(const HLK_HostSettings& settings,
                                                                            const HLK_LobbyPublished& published);
    // The hash of the data files, computed on the first call (read through the engine's file
    // system in 1024-byte blocks; a file that cannot be opened adds nothing) and kept for the run;
    // every call logs it.
    static const std::string& ComputeDataHash();
    // The hash of the twelve files under the folder ("data/" for the game's own).
    static std::string ComputeDataFilesHash(const std::string& folder = "data/");
    // Tests: the number of hash computations so far, and a cleared cache.
    static int GetDataHashComputations() { return s_hashComputations; }
    static void ResetDataHash()
    {
        s_dataHash.clear();
        s_hashComputations = 0;
    }
    // The version text compared and published: the client host's.
    static std::string VersionText();

    uint64_t GetLobbyId() const { return m_lobbyId; }
    uint64_t GetOwnerId() const { return m_ownerId; }
    uint64_t GetGameServerId() const { return m_gameServerId; }
    const HLK_HostSettings& GetSettings() const { return m_settings; }
    bool IsBusy() const { return m_busy; }

protected:
    HLK_Lobby() = default;

    uint64_t m_lobbyId = 0;
    uint64_t m_ownerId = 0;
    uint64_t m_gameServerId = 0;
    HLK_HostSettings m_settings;
    bool m_busy = false;

private:
    static inline std::string s_dataHash;
    static inline int s_hashComputations = 0;
};

// The lobby over the store's matchmaking.
class HLK_LobbyStore : public HLK_Lobby
{
public:
    HLK_LobbyStore() = default;
    // Leaves the held lobby and forgets the pending calls.
    ~HLK_LobbyStore() override;

    // Ignored while busy; otherwise a public lobby for one member more than the players.
    void Create(const HLK_HostSettings& settings) override;
    // Leaves the held lobby first.
    void Join(uint64_t lobbyId) override;
    void SetGameServer(uint64_t serverId) override;
    void SetTime(int32_t seconds) override;
    void SetEnabled(bool enabled) override;

    void OnLobbyCreated(const Store::LobbyCreated& answer, bool ioFailure);
    // The join check: a lobby this user owns records nothing; one whose hash or version differ
    // (byte for byte) is refused, neither recorded nor left.
    void OnLobbyEnter(const Store::LobbyEnter& answer, bool ioFailure);
    // The reason line of a creation failure ("" for a code without one).
    static std::string CreateFailureReason(int32_t result);

private:
    Store::CallResult<Store::LobbyCreated> m_created;
    Store::CallResult<Store::LobbyEnter> m_entered;
};
