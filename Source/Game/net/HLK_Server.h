// The server of the second network layer; it exists while this machine hosts. It keeps the ten
// player slots, the connections waiting for their ticket check and each player's records, admits
// or refuses joining players (password proof, full, ban and ticket checks), relays and applies the
// players' messages, drains its outgoing queues to the players every frame and keeps the player
// list. It is transport-neutral: the class deriving from it sends, receives, checks tickets and
// knows the server's store id (HLK_ServerLink over the store; the tests use an in-memory one).
// The save slot's files (server.sav, the player files) are HLK_ServerSaves.cpp's.
#pragma once

#include "Source/Game/net/HLK_Common.h"
#include "Source/Game/net/HLK_Players.h"
#include "Source/Game/net/HLK_ServerTypes.h"
#include "Source/Game/net/NetMessages.h"
#include "core/Singleton.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IByteStream;
class engFile;

class HLK_Server : public IInstanceManual<HLK_Server>, public HLK_Common
{
public:
    static constexpr int32_t kSlots = 10;
    static constexpr uint32_t kNonceSize = 16;
    // Nonces kept for peers that greeted the server and have not yet asked to join.
    static constexpr size_t kMaxNonces = 64;
    // Presence entries one player may hold at once.
    static constexpr size_t kMaxPresencePerSlot = 256;
    static constexpr const char* kDefaultName = "qmt test server";
    // The server's file in its save slot, and the bans it takes from it.
    static constexpr const char* kServerFileName = "server.sav";
    static constexpr size_t kMaxBans = 50;

    // The store transport server (HLK_ServerLink); made when there is none.
    static HLK_Server* CreateInstance();
    static void DestroyInstance() { delete Instance(); }
    // The server exists and is not shutting down.
    static HLK_Server* Running()
    {
        HLK_Server* server = Instance();
        return server && !server->m_dismissed ? server : nullptr;
    }

    ~HLK_Server() override;

    // ---- The operations a transport fills ----
    // Copies the settings (name, max players, the settings block, the save slot, the password),
    // then reads server.sav of the save slot; true when it was read in full.
    virtual bool Init(const HLK_HostSettings& settings);
    // Reads the packets, then acts by state; in play: world requests, presence times, the queues,
    // the weather's and water's events and the game speed.
    virtual void Update(float dt);
    virtual void ReceiveLoop() = 0;
    // Handles one packet of a peer (HLK_ServerDispatch.cpp).
    virtual void Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender);
    virtual void SetLobbyId(uint64_t lobbyId) { m_lobbyId = lobbyId; }
    // Sends the player the refusal with the reason kick (the request is kept).
    virtual void Kick(uint64_t storeId);
    // Adds the id with the player's name to the ban list.
    virtual void Ban(uint64_t storeId);
    // Removes the id from the ban list; nothing when absent.
    virtual void Unban(uint64_t storeId);
    // Forgets the player's slot (the request is kept for the saved state).
    virtual void RemovePlayer(uint64_t storeId);
    virtual uint64_t GetServerId() const { return 0; }
    virtual void SetState(int32_t state);
    // One message to one peer with a store send type; the base sends nothing.
    virtual bool Send(uint64_t peer, const uint8_t* data, uint32_t size, int32_t sendType)
    {
        (void)peer, (void)data, (void)size, (void)sendType;
        return false;
    }
    // The slot's player went: the slot keeps its id and records for the player's return.
    virtual void OnPlayerDisconnected(int32_t slot);
    // The ticket check of the pending entry ended.
    virtual void OnAuthCompleted(bool ok, int32_t pendingIndex);
    virtual void OnConnectRequest(uint64_t storeId, const uint8_t* ticket, uint32_t ticketLength, uint8_t requestByte,
                                  const std::string& name);
    // Starts checking the peer's ticket; the base cannot, so it refuses every join.
    virtual bool BeginAuth(uint64_t storeId, const uint8_t* ticket, uint32_t ticketLength)
    {
        (void)storeId, (void)ticket, (void)ticketLength;
        return false;
    }

    // ---- Sending ----
    bool Send(uint64_t peer, const NetMessages::Buffer& message, int32_t sendType)
    {
        return Send(peer, message.data(), message.size, sendType);
    }
    // Type 2 to every active slot whose id is not the excluded one (0 excludes nobody).
    void Relay(const uint8_t* data, uint32_t size, uint64_t excluded);
    void Relay(const NetMessages::Buffer& message, uint64_t excluded) { Relay(message.data(), message.size, excluded); }
    // Message 73 for every slot in use, in slot order, to the slot's player; for every active slot.
    void SendPlayerList(int32_t slot);
    void BroadcastPlayerList();
    // The world transfer to the slot's player: the grids and lists of the host's world, its state,
    // the settings, the world's objects, the player's own file, its stock and the end; then the
    // player is playing and everyone gets the list.
    void SendWorld(int32_t slot);
    // The vote of every technology at once (after a player's state was loaded): each opens for
    // all when at least half the active players opened it.
    void RecountTechnologyVotes();
    // Waves and the player list follow a player's level.
    void OnLevelChanged(int32_t oldLevel, int32_t newLevel);
    // A fresh nonce for the peer's password proof (the peer's older one goes).
    std::array<uint8_t, kNonceSize> IssueNonce(uint64_t peer);

    // ---- The save slot's files ----
    // The save slot's folder ("" for a negative slot).
    std::string GetSaveFolder() const;
    // The played time into mp.sav, then server.sav (bans and every slot's record; the active
    // slots' timestamps become now). A failed save leaves the file before it.
    void SaveServerState();
    // server.sav of the save slot; false when it is missing or does not read in full (the records
    // read before stay). A complete read sets the loaded flag.
    bool LoadServerState();
    // server.sav's content; the reader takes the stream's size to check its counts against.
    bool WriteServerState(IByteStream& stream);
    bool ReadServerState(IByteStream& stream, int64_t size);
    // "player<slot + 1>.sav" in the save slot's folder.
    std::string GetPlayerFilePath(int32_t slot) const;
    // The player file of every active slot.
    void SavePlayers();
    // The slot's player file: its id, dwarves, level, experience, fast panel and research.
    void SavePlayerState(const std::string& path, int32_t slot);
    // Reads the slot's player file and sends the player its dwarves (78), value (94), level (85),
    // fast panel (84) and research (87); false when the file is missing, names another id or does
    // not read in full. The technology votes are counted again after a complete read and when
    // there is no file.
    bool LoadPlayerState(const std::string& path, int32_t slot);
    bool WritePlayerState(engFile& file, int32_t slot);
    bool ReadPlayerState(IByteStream& stream, int64_t size, int32_t slot);

    // ---- Queries ----
    int32_t FindSlotById(uint64_t storeId) const;
    bool IsValidSlot(int32_t index) const { return index >= 0 && index < kSlots; }
    std::vector<HLK_PlayerData> GetActivePlayerData() const;
    uint32_t GetSlotTimestamp(uint64_t storeId) const;
    // The name in the slot holding the id, active or not; else the store's display name.
    std::string GetPlayerName(uint64_t storeId) const;
    int32_t GetState() const { return m_state; }
    const HLK_HostSettings& GetSettings() const { return m_settings; }
    const ServerInfo& GetServerInfo() const { return m_settings.params; }
    int32_t GetMaxPlayers() const { return m_maxPlayers; }
    bool HasPassword() const { return m_hasPassword; }
    uint64_t GetLobbyId() const { return m_lobbyId; }
    bool IsStoreLoggedOn() const { return m_storeLoggedOn; }
    bool IsLoaded() const { return m_loaded; }
    bool IsEndGame() const { return m_endGame; }
    const std::array<HLK_PlayerSlot, kSlots>& GetSlots() const { return m_slots; }
    const std::array<HLK_PlayerSlot, kSlots>& GetPending() const { return m_pending; }
    const std::array<HLK_PlayerData, kSlots>& GetPlayerData() const { return m_data; }
    const std::vector<HLK_PresenceEntry>& GetPresence() const { return m_presence; }
    NetMessages::Queue& GetQueue() { return m_queue; }

    // ---- What the running game and the windows read and set ----
    bool IsDismissed() const { return m_dismissed; }
    // The closing mark: while it is set the game's messages no longer reach the server's queues.
    void SetDismissed(bool dismissed);
    int32_t GetSlot() const { return m_settings.saveSlot; }
    void SetSlot(int32_t slot) { m_settings.saveSlot = slot; }
    // The hosted game's difficulty (as the slot header counts it) and humidity (0 low, 1 normal,
    // 2 high).
    int32_t GetDifficulty() const { return m_settings.params.difficulty; }
    void SetDifficulty(int32_t difficulty) { m_settings.params.difficulty = difficulty; }
    int32_t GetHumidity() const { return m_humidity; }
    void SetHumidity(int32_t humidity) { m_humidity = humidity; }
    bool AreMonsterWavesEnabled() const { return m_monsterWaves; }
    void SetMonsterWavesEnabled(bool on) { m_monsterWaves = on; }
    // The server keeps a saved world to continue.
    bool HasWorld() const { return m_hasWorld; }
    void SetHasWorld(bool has) { m_hasWorld = has; }
    // A player's slot as a saved record gives it: the name and the last visit (seconds since the
    // epoch, 0 none); the slot holding the id, else the first never used.
    void SetPlayerSlot(uint64_t storeId, const std::u16string& name, int64_t lastVisit);
    std::u16string GetSlotName(uint64_t storeId) const;
    int64_t GetLastVisit(uint64_t storeId) const { return GetSlotTimestamp(storeId); }
    const std::vector<HLK_BanEntry>& GetBanList() const { return m_bans; }
    const std::vector<uint64_t>& GetKicked() const { return m_kicked; }
    const std::vector<uint64_t>& GetRemoved() const { return m_removed; }

protected:
    HLK_Server();
    HLK_PlayerSlot& PendingAt(int32_t index) { return m_pending[static_cast<size_t>(index)]; }
    HLK_PlayerSlot& SlotAt(int32_t index) { return m_slots[static_cast<size_t>(index)]; }
    void SetStoreLoggedOn(bool on) { m_storeLoggedOn = on; }
    // Sends 66 with the reason to the peer.
    void Refuse(uint64_t peer, int32_t reason);

private:
    // The handlers of HLK_ServerDispatch.cpp.
    void OnConnectMessage(const uint8_t* data, uint32_t size, uint64_t sender);
    bool CheckPasswordProof(const std::string& proof, uint64_t sender);
    void OnStockChange(const uint8_t* data);
    void OnTakeOne(const uint8_t* data, uint64_t sender);
    void OnPersonalResource(const uint8_t* data, int32_t slot);
    void OnPlaceEntity(const uint8_t* data, int32_t slot, uint64_t sender);
    void OnLevel(const uint8_t* data, int32_t slot);
    void OnExperienceShare(const uint8_t* data, uint64_t sender);
    void OnTechnology(const uint8_t* data, int32_t slot);
    void OnStatistic(const uint8_t* data, int32_t slot);
    void OnCreatureControl(const uint8_t* data, uint64_t sender);
    void OnCreatureState(const uint8_t* data, uint64_t sender);
    void OnPresence(const uint8_t* data, int32_t slot);
    void ApplyGameEvent(const uint8_t* data);
    void OpenTechnologyForAll(int32_t technologyId);

    void DrainQueues();
    void SendWorldEvents();
    void OnWorldCreated();
    void OnFiveSecondsTick();
    void OnThirtySecondsTick();
    void OnEndGame(bool result);
    bool IsOwnClient(uint64_t storeId) const;

    struct Nonce
    {
        uint64_t peer = 0;
        std::array<uint8_t, kNonceSize> bytes{};
    };
    // Takes the peer's nonce (used once); false when it has none.
    bool TakeNonce(uint64_t peer, std::array<uint8_t, kNonceSize>& out);

    HLK_HostSettings m_settings;
    int32_t m_state = HLK_ServerState::kWaitingForPlayers;
    std::vector<HLK_BanEntry> m_bans;
    bool m_loaded = false;
    bool m_endGame = false;
    uint64_t m_lobbyId = 0;
    bool m_storeLoggedOn = false;
    bool m_hasPassword = false;
    int32_t m_maxPlayers = 5;
    std::array<HLK_PlayerSlot, kSlots> m_slots{};
    std::array<HLK_PlayerSlot, kSlots> m_pending{};
    std::array<HLK_PlayerData, kSlots> m_data{};
    std::vector<HLK_PresenceEntry> m_presence;
    std::vector<Nonce> m_nonces;
    NetMessages::Queue m_queue;
    std::vector<uint64_t> m_kicked;
    std::vector<uint64_t> m_removed;
    bool m_dismissed = false;
    int32_t m_humidity = 1;
    bool m_monsterWaves = false;
    bool m_hasWorld = false;
};
