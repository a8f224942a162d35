// The one interface behind the store client: whatever keeps the store's users, statistics,
// achievements, lobbies and peer-to-peer packets. The offline backend (OfflineStoreBackend.h)
// keeps them in this process and the user folder; a backend that carries the same between
// processes plugs in through the same operations.
#pragma once

#include "Tarnex/libs/store/StoreWorkshopTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Store
{
using UserId = uint64_t;
using LobbyId = uint64_t;

// The store's answer codes carried by the callbacks.
constexpr int32_t kResultOk = 1;
constexpr int32_t kResultFail = 2;
constexpr int32_t kResultNoConnection = 3;

// Peer-to-peer send types, in the store's numbering.
constexpr int32_t kSendUnreliable = 0;
constexpr int32_t kSendUnreliableNoDelay = 1;
constexpr int32_t kSendReliable = 2;
constexpr int32_t kSendReliableWithBuffering = 3;
// The longest packet a backend carries.
constexpr uint32_t kMaxPacketSize = 1024 * 1024;
// The longest lobby chat message a backend carries.
constexpr int32_t kMaxLobbyChatSize = 4096;

// The answers delivered by the callback pump, each with the store's callback id.
// A member of a lobby this user is in entered, left or lost its connection (LobbyTable.h names
// the changes); every member hears of it.
struct LobbyChatUpdate
{
    static constexpr int kCallbackId = 506;
    uint64_t lobby = 0;
    UserId changed = 0;
    UserId makingChange = 0;
    uint32_t change = 0;
};
struct UserStatsReceived
{
    static constexpr int kCallbackId = 1101;
    uint64_t gameId = 0;
    int32_t result = 0;
    UserId user = 0;
};
struct UserStatsStored
{
    static constexpr int kCallbackId = 1102;
    uint64_t gameId = 0;
    int32_t result = 0;
};
// An unlock (both progress values 0) or the progress shown towards one.
struct UserAchievementStored
{
    static constexpr int kCallbackId = 1103;
    uint64_t gameId = 0;
    std::string name;
    uint32_t currentProgress = 0;
    uint32_t maxProgress = 0;
};

// Another user opened a peer-to-peer session with this one (the loopback broker tells when a
// further game joins it).
struct P2PSessionRequest
{
    static constexpr int kCallbackId = 1202;
    UserId remote = 0;
};
// The session with a user failed; error is the store's session error: 3 the user left the
// store's network, 4 the user stopped answering.
struct P2PSessionConnectFail
{
    static constexpr int kCallbackId = 1203;
    UserId remote = 0;
    uint8_t error = 0;
};
constexpr uint8_t kSessionErrorNoConnection = 3;
constexpr uint8_t kSessionErrorTimeout = 4;

// One lobby chat message as a member receives it.
struct LobbyChatEntry
{
    LobbyId lobby = 0;
    UserId sender = 0;
    std::vector<uint8_t> bytes;
};

class IStoreBackend
{
public:
    virtual ~IStoreBackend() = default;

    // True when a store service beyond this machine answers.
    virtual bool IsOnline() const = 0;
    virtual uint32_t GetAppId() const = 0;
    // The user logged on in this process (0 for none).
    virtual UserId GetLoggedOnUser() const = 0;
    virtual bool IsLoggedOn(UserId user) const = 0;
    // The user's persona name; "" for a user the store does not know.
    virtual std::string GetPersonaName(UserId user) const = 0;
    virtual void SetPlayedWith(UserId self, UserId other) = 0;
    virtual std::vector<UserId> GetPlayedWith(UserId self) const = 0;

    // Peer-to-peer packets. Send answers false for an unknown recipient or a packet over
    // kMaxPacketSize; read answers false when nothing waits or the buffer is too small.
    virtual bool SendP2PPacket(UserId from, UserId to, const void* data, uint32_t size, int32_t sendType,
                               int32_t channel) = 0;
    virtual bool IsP2PPacketAvailable(UserId self, uint32_t& size, int32_t channel) = 0;
    virtual bool ReadP2PPacket(UserId self, void* dest, uint32_t capacity, uint32_t& size, UserId& sender,
                               int32_t channel) = 0;
    // Takes the oldest waiting packet of the channel out whole: bytes becomes the packet (its
    // size the packet's) and sender its sender. A backend that keeps each packet in a buffer of
    // its own hands that buffer over and keeps the one bytes held for later packets, so that a
    // stream of packets is neither copied nor asks the heap for each one; this one reads through
    // ReadP2PPacket. False, bytes unchanged, when nothing waits or the read fails.
    virtual bool TakeP2PPacket(UserId self, std::vector<uint8_t>& bytes, UserId& sender, int32_t channel)
    {
        uint32_t size = 0;
        if (!IsP2PPacketAvailable(self, size, channel) || size > kMaxPacketSize)
            return false;
        std::vector<uint8_t> read(size);
        uint32_t got = 0;
        if (!ReadP2PPacket(self, read.data(), size, got, sender, channel) || got > size)
            return false;
        read.resize(got);
        bytes = std::move(read);
        return true;
    }

    // Lobbies: made by their owner, joined by others; the data is kept per lobby, the chat goes to
    // every member, the sender included.
    virtual LobbyId CreateLobby(UserId owner) = 0;
    // A lobby of the type (LobbyTable.h: 0 private, 1 friends only, 2 public, 3 invisible) for at
    // most the number of members; a backend without types makes a plain one.
    virtual LobbyId CreateLobby(UserId owner, int32_t type, int32_t maxMembers)
    {
        (void)type, (void)maxMembers;
        return CreateLobby(owner);
    }
    // The lobby's member limit (0 when the backend keeps none or holds no such lobby).
    virtual int32_t GetLobbyMemberLimit(LobbyId lobby) const
    {
        (void)lobby;
        return 0;
    }
    // The owner opens or closes the lobby to joins and lists; false for anyone else.
    virtual bool SetLobbyJoinable(UserId self, LobbyId lobby, bool joinable)
    {
        (void)self, (void)lobby, (void)joinable;
        return false;
    }
    // A member invites a friend: the friend's game hears of it as a rich-presence join request
    // carrying "+connect_lobby" and the lobby's id. False when the backend cannot carry it.
    virtual bool InviteUserToLobby(UserId self, LobbyId lobby, UserId invitee)
    {
        (void)self, (void)lobby, (void)invitee;
        return false;
    }
    // The user's friends the backend knows (none by default).
    virtual std::vector<UserId> GetFriends(UserId self) const
    {
        (void)self;
        return {};
    }
    // The lobby's owner (0 for a lobby this backend does not hold).
    virtual UserId GetLobbyOwner(LobbyId lobby) const
    {
        (void)lobby;
        return 0;
    }
    // The owner names the game server of the lobby's session (0 for none); false for anyone else.
    virtual bool SetLobbyGameServer(UserId self, LobbyId lobby, UserId server)
    {
        (void)self, (void)lobby, (void)server;
        return false;
    }
    // The game server the owner named (0 until named, or for a lobby this backend does not hold).
    virtual UserId GetLobbyGameServer(LobbyId lobby) const
    {
        (void)lobby;
        return 0;
    }
    virtual bool JoinLobby(LobbyId lobby, UserId user) = 0;
    virtual void LeaveLobby(LobbyId lobby, UserId user) = 0;
    virtual std::string GetLobbyData(LobbyId lobby, const std::string& key) const = 0;
    // The lobby's members in the order they joined (empty for a lobby this backend does not hold).
    virtual std::vector<UserId> GetLobbyMembers(LobbyId lobby) const
    {
        (void)lobby;
        return {};
    }
    // The lobbies a list request finds (public and joinable ones), in the order they were made
    // (none by default); the caller applies its list filters to their data.
    virtual std::vector<LobbyId> GetLobbies() const { return {}; }
    virtual bool SetLobbyData(UserId self, LobbyId lobby, const std::string& key, const std::string& value) = 0;
    virtual bool SendLobbyChatMsg(UserId self, LobbyId lobby, const void* data, int32_t size) = 0;
    virtual bool ReadLobbyChat(UserId member, LobbyChatEntry& out) = 0;

    // Statistics and achievements of a user. RequestCurrentStats answers with UserStatsReceived
    // at a later pump; the other calls answer false until the stats have arrived.
    virtual bool RequestCurrentStats(UserId user) = 0;
    virtual bool GetStat(UserId user, const std::string& key, int32_t& value) = 0;
    virtual bool GetStat(UserId user, const std::string& key, float& value) = 0;
    virtual bool SetStat(UserId user, const std::string& key, int32_t value) = 0;
    virtual bool SetStat(UserId user, const std::string& key, float value) = 0;
    virtual bool GetAchievement(UserId user, const std::string& key, bool& achieved) = 0;
    virtual bool SetAchievement(UserId user, const std::string& key) = 0;
    virtual bool ClearAchievement(UserId user, const std::string& key) = 0;
    // "name" or "desc" of an achievement of the schema; "" otherwise.
    virtual std::string GetAchievementDisplayAttribute(const std::string& key, const std::string& attribute) const = 0;
    // Shows the user progress towards an achievement (current below maximum).
    virtual bool IndicateAchievementProgress(UserId user, const std::string& key, uint32_t current,
                                             uint32_t maximum) = 0;
    // Keeps the user's statistics and achievements; answers with UserStatsStored, and with
    // UserAchievementStored for each achievement unlocked since the last store.
    virtual bool StoreStats(UserId user) = 0;

    // The game server this process hosts: its own id receives and sends packets like a user of
    // this process, and a backend that carries packets between processes announces it to them.
    // False when the backend cannot carry it.
    virtual bool StartGameServer(UserId server, const std::string& name)
    {
        (void)server, (void)name;
        return false;
    }
    virtual void StopGameServer(UserId server) { (void)server; }
    // A ticket of this process's user was handed out or cancelled: a backend that carries packets
    // between processes tells its broker, which checks it for the game servers of other processes.
    virtual void OnTicketIssued(const uint8_t* ticket, uint32_t size) { (void)ticket, (void)size; }
    virtual void OnTicketCancelled(const uint8_t* ticket, uint32_t size) { (void)ticket, (void)size; }
    // The game server asks for the check of a ticket this process did not hand out; the answer
    // follows as ValidateAuthTicketResponse at a later pump. False when nobody can be asked.
    virtual bool CheckRemoteTicket(UserId server, UserId user, const uint8_t* ticket, uint32_t size)
    {
        (void)server, (void)user, (void)ticket, (void)size;
        return false;
    }

    // Called by the client's pump on the main thread before it delivers the answers: a backend
    // that carries packets between processes reads and sends them here. Nothing by default.
    virtual void Service() {}

    // The workshop. A backend without one keeps these answers: no query, no item, no call.
    // Queries: made for a user's list (kUserListSubscribed or kUserListPublished, one page of
    // kResultsPerPage) or for the details of given items, sent once (answered by
    // UgcQueryCompleted with the call's number), read by result index and released by the caller.
    virtual UgcQueryHandle CreateQueryUserItems(UserId user, int32_t list, uint32_t page)
    {
        (void)user, (void)list, (void)page;
        return 0;
    }
    virtual UgcQueryHandle CreateQueryDetails(const std::vector<ItemId>& items)
    {
        (void)items;
        return 0;
    }
    virtual bool SetReturnKeyValueTags(UgcQueryHandle query, bool on)
    {
        (void)query, (void)on;
        return false;
    }
    virtual ApiCall SendQuery(UgcQueryHandle query)
    {
        (void)query;
        return 0;
    }
    virtual bool GetQueryResult(UgcQueryHandle query, uint32_t index, UgcDetails& out)
    {
        (void)query, (void)index, (void)out;
        return false;
    }
    virtual uint32_t GetQueryNumKeyValueTags(UgcQueryHandle query, uint32_t index)
    {
        (void)query, (void)index;
        return 0;
    }
    virtual bool GetQueryKeyValueTag(UgcQueryHandle query, uint32_t index, uint32_t tag, std::string& key,
                                     std::string& value)
    {
        (void)query, (void)index, (void)tag, (void)key, (void)value;
        return false;
    }
    virtual bool ReleaseQuery(UgcQueryHandle query)
    {
        (void)query;
        return false;
    }
    // Items on this machine: their state bits, a download (answered by ItemDownloaded), its
    // progress in bytes, and the folder an installed item's files are in.
    virtual uint32_t GetItemState(UserId user, ItemId item)
    {
        (void)user, (void)item;
        return 0;
    }
    virtual bool DownloadItem(UserId user, ItemId item, bool highPriority)
    {
        (void)user, (void)item, (void)highPriority;
        return false;
    }
    virtual bool GetItemDownloadInfo(ItemId item, uint64_t& downloaded, uint64_t& total)
    {
        (void)item, (void)downloaded, (void)total;
        return false;
    }
    virtual bool GetItemInstallInfo(ItemId item, uint64_t& sizeOnDisk, std::string& folder, uint32_t& timeStamp)
    {
        (void)item, (void)sizeOnDisk, (void)folder, (void)timeStamp;
        return false;
    }
    // Publishing: a new item (answered by CreateItemResult), and an update of an item prepared
    // field by field and submitted (answered by SubmitItemUpdateResult).
    virtual ApiCall CreateItem(UserId user, uint32_t appId, int32_t fileType)
    {
        (void)user, (void)appId, (void)fileType;
        return 0;
    }
    virtual UgcUpdateHandle StartItemUpdate(UserId user, uint32_t appId, ItemId item)
    {
        (void)user, (void)appId, (void)item;
        return 0;
    }
    virtual bool SetItemTitle(UgcUpdateHandle update, const std::string& title)
    {
        (void)update, (void)title;
        return false;
    }
    virtual bool SetItemDescription(UgcUpdateHandle update, const std::string& description)
    {
        (void)update, (void)description;
        return false;
    }
    virtual bool AddItemKeyValueTag(UgcUpdateHandle update, const std::string& key, const std::string& value)
    {
        (void)update, (void)key, (void)value;
        return false;
    }
    virtual bool RemoveItemKeyValueTags(UgcUpdateHandle update, const std::string& key)
    {
        (void)update, (void)key;
        return false;
    }
    // Absolute paths of the picture file and of the folder whose tree becomes the content.
    virtual bool SetItemPreview(UgcUpdateHandle update, const std::string& path)
    {
        (void)update, (void)path;
        return false;
    }
    virtual bool SetItemContent(UgcUpdateHandle update, const std::string& folder)
    {
        (void)update, (void)folder;
        return false;
    }
    virtual ApiCall SubmitItemUpdate(UgcUpdateHandle update, const std::string& changeNote)
    {
        (void)update, (void)changeNote;
        return 0;
    }
    virtual bool GetItemUpdateProgress(UgcUpdateHandle update, uint64_t& processed, uint64_t& total)
    {
        (void)update, (void)processed, (void)total;
        return false;
    }
};
} // namespace Store
