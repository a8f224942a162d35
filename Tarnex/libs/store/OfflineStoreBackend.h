// The offline store backend, the default one: everything lives in this process, and each user's
// statistics and achievements in the user folder ("store/user_<account>.stats", replaced safely).
// One user is logged on from the start (account 1, persona from $USER or "Player"); more users
// made with CreateUser share the process, so that two players' packets, lobbies and chat meet
// without a network. Packets go to the recipient's queue at once, in the order sent, whatever the
// send type; lobby chat reaches every member, the sender included.
// A user's statistics are written by the backend's writer thread (StatsFileWriter.h): StoreStats
// hands the record over and returns, and its answers (UserStatsStored with the write's result, then
// UserAchievementStored for each achievement unlocked since the store before) come at the next
// callback pump, which waits for what is left of the writes handed over before it: the file is
// written in the time between, and the answers keep the pump they had when the store wrote the
// file in its own call. Destroying the backend waits for the writes it holds.
// The local workshop is a folder ("workshop/" in the user folder, set with SetWorkshopFolder) with
// one sub-folder per item holding its manifest ("manifest.txt", WorkshopManifest.h), its preview
// picture and its content folder. Queries, downloads, creations and submissions answer at the next
// callback pump; a download copies nothing (the files are on this machine already) and a
// submission copies the content tree and the preview into the item's folder.
#pragma once

#include "Tarnex/libs/store/LobbyTable.h"
#include "Tarnex/libs/store/StatsFileWriter.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/libs/store/StoreStatsFile.h"
#include "Tarnex/libs/store/WorkshopManifest.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace Store
{
// The application id the offline store answers with.
constexpr uint32_t kOfflineAppId = 730301;
// The high half of every user id; the low half is the account number (1 for the logged-on user).
constexpr uint64_t kUserIdBase = 0x0110000100000000ULL;
// The high half of every lobby id.
constexpr uint64_t kLobbyIdBase = 0x0186000000000000ULL;

// One achievement of the store's schema with its display texts.
struct SchemaAchievement
{
    std::string key;
    std::string name;
    std::string description;
};

class OfflineStoreBackend : public IStoreBackend
{
public:
    // folder: where the users' files live ("" keeps them in memory only).
    explicit OfflineStoreBackend(std::string folder);
    ~OfflineStoreBackend() override;

    // A further user of this process with its persona name.
    UserId CreateUser(const std::string& personaName);
    // A user of a given id (a user of another process, or this one under an id that processes
    // share); false when the id is 0 or taken.
    bool AddUser(UserId id, const std::string& personaName);
    // Makes a user of the process the logged-on one; the first user is dropped when it is
    // replaced before anything used it.
    bool SetLoggedOnUser(UserId id);
    void SetSchema(std::vector<SchemaAchievement> schema);
    const std::string& GetFolder() const { return m_folder; }
    // The file that keeps the user's statistics ("" without a folder).
    std::string StatsPath(UserId user) const;
    // The last progress shown towards the user's achievement ({0, 0} when none).
    std::pair<uint32_t, uint32_t> GetShownProgress(UserId user, const std::string& key) const;

    bool IsOnline() const override { return false; }
    uint32_t GetAppId() const override { return kOfflineAppId; }
    UserId GetLoggedOnUser() const override { return m_loggedOn; }
    bool IsLoggedOn(UserId user) const override { return m_users.count(user) > 0; }
    std::string GetPersonaName(UserId user) const override;
    void SetPlayedWith(UserId self, UserId other) override;
    std::vector<UserId> GetPlayedWith(UserId self) const override;

    bool SendP2PPacket(UserId from, UserId to, const void* data, uint32_t size, int32_t sendType,
                       int32_t channel) override;
    // The game server becomes a user of this process (kept after it stops, with nothing waiting).
    bool StartGameServer(UserId server, const std::string& name) override;
    void StopGameServer(UserId server) override;
    UserId GetGameServer() const { return m_gameServer; }
    bool IsP2PPacketAvailable(UserId self, uint32_t& size, int32_t channel) override;
    bool ReadP2PPacket(UserId self, void* dest, uint32_t capacity, uint32_t& size, UserId& sender,
                       int32_t channel) override;
    // Hands the packet's own buffer over; the buffer bytes held joins the spares.
    bool TakeP2PPacket(UserId self, std::vector<uint8_t>& bytes, UserId& sender, int32_t channel) override;

    LobbyId CreateLobby(UserId owner) override;
    LobbyId CreateLobby(UserId owner, int32_t type, int32_t maxMembers) override;
    int32_t GetLobbyMemberLimit(LobbyId lobby) const override;
    bool SetLobbyJoinable(UserId self, LobbyId lobby, bool joinable) override;
    UserId GetLobbyOwner(LobbyId lobby) const override;
    bool SetLobbyGameServer(UserId self, LobbyId lobby, UserId server) override;
    UserId GetLobbyGameServer(LobbyId lobby) const override;
    bool JoinLobby(LobbyId lobby, UserId user) override;
    void LeaveLobby(LobbyId lobby, UserId user) override;
    std::string GetLobbyData(LobbyId lobby, const std::string& key) const override;
    std::vector<UserId> GetLobbyMembers(LobbyId lobby) const override;
    std::vector<LobbyId> GetLobbies() const override;
    bool SetLobbyData(UserId self, LobbyId lobby, const std::string& key, const std::string& value) override;
    bool SendLobbyChatMsg(UserId self, LobbyId lobby, const void* data, int32_t size) override;
    bool ReadLobbyChat(UserId member, LobbyChatEntry& out) override;

    bool RequestCurrentStats(UserId user) override;
    bool GetStat(UserId user, const std::string& key, int32_t& value) override;
    bool GetStat(UserId user, const std::string& key, float& value) override;
    bool SetStat(UserId user, const std::string& key, int32_t value) override;
    bool SetStat(UserId user, const std::string& key, float value) override;
    bool GetAchievement(UserId user, const std::string& key, bool& achieved) override;
    bool SetAchievement(UserId user, const std::string& key) override;
    bool ClearAchievement(UserId user, const std::string& key) override;
    std::string GetAchievementDisplayAttribute(const std::string& key, const std::string& attribute) const override;
    bool IndicateAchievementProgress(UserId user, const std::string& key, uint32_t current, uint32_t maximum) override;
    bool StoreStats(UserId user) override;
    // Answers the statistics stores whose files are written.
    void Service() override;

    // The folder of the local workshop ("" for none: lists are empty and creations refused).
    void SetWorkshopFolder(std::string folder);
    const std::string& GetWorkshopFolder() const { return m_workshopFolder; }
    // The first id a created item gets when the workshop holds none above it.
    static constexpr ItemId kFirstItemId = 1000;

    UgcQueryHandle CreateQueryUserItems(UserId user, int32_t list, uint32_t page) override;
    UgcQueryHandle CreateQueryDetails(const std::vector<ItemId>& items) override;
    bool SetReturnKeyValueTags(UgcQueryHandle query, bool on) override;
    ApiCall SendQuery(UgcQueryHandle query) override;
    bool GetQueryResult(UgcQueryHandle query, uint32_t index, UgcDetails& out) override;
    uint32_t GetQueryNumKeyValueTags(UgcQueryHandle query, uint32_t index) override;
    bool GetQueryKeyValueTag(UgcQueryHandle query, uint32_t index, uint32_t tag, std::string& key,
                             std::string& value) override;
    bool ReleaseQuery(UgcQueryHandle query) override;
    uint32_t GetItemState(UserId user, ItemId item) override;
    bool DownloadItem(UserId user, ItemId item, bool highPriority) override;
    bool GetItemDownloadInfo(ItemId item, uint64_t& downloaded, uint64_t& total) override;
    bool GetItemInstallInfo(ItemId item, uint64_t& sizeOnDisk, std::string& folder, uint32_t& timeStamp) override;
    ApiCall CreateItem(UserId user, uint32_t appId, int32_t fileType) override;
    UgcUpdateHandle StartItemUpdate(UserId user, uint32_t appId, ItemId item) override;
    bool SetItemTitle(UgcUpdateHandle update, const std::string& title) override;
    bool SetItemDescription(UgcUpdateHandle update, const std::string& description) override;
    bool AddItemKeyValueTag(UgcUpdateHandle update, const std::string& key, const std::string& value) override;
    bool RemoveItemKeyValueTags(UgcUpdateHandle update, const std::string& key) override;
    bool SetItemPreview(UgcUpdateHandle update, const std::string& path) override;
    bool SetItemContent(UgcUpdateHandle update, const std::string& folder) override;
    ApiCall SubmitItemUpdate(UgcUpdateHandle update, const std::string& changeNote) override;
    bool GetItemUpdateProgress(UgcUpdateHandle update, uint64_t& processed, uint64_t& total) override;

private:
    struct Packet
    {
        UserId sender = 0;
        int32_t channel = 0;
        std::vector<uint8_t> bytes;
    };
    // A user's waiting packets in the order sent. Read packets leave their place at the front and
    // their byte buffers to the backend's spares, so that a steady stream of packets reuses the
    // storage of those already read instead of asking the heap for each one.
    class PacketQueue
    {
    public:
        bool empty() const { return m_head == m_packets.size(); }
        void push_back(Packet packet) { m_packets.push_back(std::move(packet)); }
        // The waiting packets, oldest first.
        Packet* begin() { return m_packets.data() + m_head; }
        Packet* end() { return m_packets.data() + m_packets.size(); }
        const Packet* begin() const { return m_packets.data() + m_head; }
        const Packet* end() const { return m_packets.data() + m_packets.size(); }
        // Takes the packet out and gives its bytes, as they are, to the caller.
        std::vector<uint8_t> erase(Packet* packet);

    private:
        std::vector<Packet> m_packets;
        size_t m_head = 0;
    };
    struct User
    {
        std::string persona;
        PacketQueue packets;
        std::deque<LobbyChatEntry> chat;
        std::vector<UserId> playedWith;
        // The statistics, read from the user's file at the first use.
        bool statsLoaded = false;
        // The file failed to load: the next save keeps its backup as it is.
        bool fileRefused = false;
        UserStatsRecord stats;
        // The user's statistics file, named at the first use (empty without a folder).
        std::string statsPath;
        // The last progress shown per achievement (current, maximum).
        std::map<std::string, std::pair<uint32_t, uint32_t>> shownProgress;
        // Unlocked since the last StoreStats, in the order set.
        std::vector<std::string> unlockedSinceStore;
        // The entries, made ahead, of the schema's achievements the user has not unlocked: an
        // unlock moves its entry into the achievements, a clear moves it back.
        std::set<std::string> unlockNodes;
        // The answers of stores whose file is not written yet, in the order of the stores: each
        // store's UserStatsStored (no achievement) followed by its UserAchievementStored answers,
        // with the writer's ticket of the store's record.
        struct DueAnswer
        {
            uint64_t ticket = 0;
            std::string achievement;
        };
        std::vector<DueAnswer> dueAnswers;
    };
    // Tells the lobby's members of a member's change (LobbyChatUpdate).
    void PostMemberChange(LobbyId lobby, UserId changed, uint8_t change);

    User* FindUser(UserId user);
    const User* FindUser(UserId user) const;
    // The oldest waiting packet of the user on the channel; null for none or an unknown user.
    Packet* FirstPacket(UserId self, int32_t channel, User*& user);
    // Keeps a read packet's buffer (emptied) for the next packets sent, while the spares stay
    // within their byte budget; beyond it the buffer is freed.
    void KeepSpare(std::vector<uint8_t> bytes);
    // Byte buffers of read packets, kept for the next packets sent, and their capacities' sum.
    std::vector<std::vector<uint8_t>> m_spareBytes;
    size_t m_spareCapacity = 0;
    // The user found last: a stream of packets between two users looks each of them up once.
    // Users are kept in a map, whose entries stay in place until erased.
    mutable UserId m_lastUserId = 0;
    mutable User* m_lastUser = nullptr;
    // The user with the statistics read; null for an unknown user.
    User* StatsUser(UserId user);
    // Makes ahead what the user's first unlocks in play need: the entries of the schema's
    // achievements not unlocked, the room of the list of unlocks and the answers of the stores.
    void KeepUnlockRoom(User& user);
    // Posts the user's answers of the stores up to the record of the ticket, whose write went as
    // told, in the order of the stores.
    void PostStoreAnswers(User& user, uint64_t ticket, bool written);

    // One item of the local workshop as read from its folder.
    struct LocalItem
    {
        WorkshopManifest manifest;
        // The item's folder, with a '/' at the end.
        std::string folder;
    };
    struct Query
    {
        std::vector<UgcDetails> results;
        std::vector<std::vector<std::pair<std::string, std::string>>> tags;
        bool returnTags = false;
        bool sent = false;
    };
    struct PendingUpdate
    {
        UserId user = 0;
        ItemId item = 0;
        bool hasTitle = false;
        bool hasDescription = false;
        std::string title;
        std::string description;
        // Tag changes in call order: a key with an empty value removes every tag of the key.
        std::vector<std::pair<std::string, std::string>> tagAdds;
        std::vector<std::string> tagRemovals;
        std::string preview;
        std::string content;
        bool submitted = false;
        uint64_t bytes = 0;
    };

    // The items of the workshop folder, by id; a folder whose manifest is bad is logged and
    // skipped, and so is a second item of an id.
    std::map<ItemId, LocalItem> ScanWorkshop() const;
    const LocalItem* FindItem(const std::map<ItemId, LocalItem>& items, ItemId item) const;
    bool WriteManifest(const LocalItem& item) const;
    UgcQueryHandle AddQuery(Query query);
    ApiCall NextCall() { return m_nextCall++; }

    std::string m_folder;
    // The encoded record of a statistics save, kept from save to save.
    std::vector<uint8_t> m_statsBytes;
    // The writes' results taken at a pump, kept from pump to pump.
    std::vector<StatsFileWriter::Result> m_statsWritten;
    std::string m_workshopFolder;
    std::map<UgcQueryHandle, Query> m_queries;
    std::map<UgcUpdateHandle, PendingUpdate> m_updates;
    // Items whose content changed since this machine's copy was last downloaded.
    std::set<ItemId> m_needsUpdate;
    // Downloads whose answer waits for the pump: they report no bytes downloaded until then.
    std::set<ItemId> m_downloading;
    CallbackHandle m_downloadedHandle = 0;
    UgcQueryHandle m_nextQuery = 1;
    UgcUpdateHandle m_nextUpdate = 1;
    ApiCall m_nextCall = 1;
    std::map<UserId, User> m_users;
    UserId m_gameServer = 0;
    LobbyTable m_lobbies;
    std::vector<SchemaAchievement> m_schema;
    UserId m_loggedOn = 0;
    uint32_t m_nextAccount = 1;
    uint32_t m_nextLobby = 1;
    // Writes the users' statistics files; its destruction waits for the records it holds.
    StatsFileWriter m_statsWriter;
};
} // namespace Store
