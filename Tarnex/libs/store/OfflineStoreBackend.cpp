// The offline store backend.
#include "Tarnex/libs/store/OfflineStoreBackend.h"

#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Store
{
namespace
{
// Read packets' byte buffers kept for reuse: all the buffers of the largest world's transfer
// (12,500 packets of a few hundred bytes each) fit in the budget, none larger than a few
// messages (larger packets go back to the heap).
constexpr size_t kSpareByteBudget = 16u * 1024u * 1024u;
// Compared with a buffer's capacity, not with the length of the packet in it. At this limit the 16
// MiB budget holds 4096 buffers; smaller ones fit in greater number.
constexpr size_t kSpareByteCapacity = 4096;
// How much of the next waiting packet a take asks into the cache.
constexpr size_t kPrefetchBytes = 1024;
// The room of a statistics save: the encoded record (and the writer's copy of it), the answers of
// stores not yet written and the writes' results a pump takes.
constexpr size_t kStatsBytesRoom = 4096;
// A starting room, not a limit: the vectors reserved with it grow past 16 entries when a store
// brings more.
constexpr size_t kDueAnswerRoom = 16;
constexpr size_t kWrittenRoom = 16;

// An unset USER and an empty one both give "Player", so the logged-on user never starts with an
// empty name.
std::string DefaultPersona()
{
    const char* name = std::getenv("USER");
    return name && *name ? std::string(name) : std::string("Player");
}
} // namespace

OfflineStoreBackend::OfflineStoreBackend(std::string folder) : m_folder(std::move(folder))
{
    // File names are appended straight to the folder, so "saves" becomes "saves/" here. An empty
    // folder must stay empty, since that is the sign for keeping the statistics in memory.
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
    m_loggedOn = CreateUser(DefaultPersona());
}

OfflineStoreBackend::~OfflineStoreBackend()
{
    // Zero means that nothing was registered. A registered callback has to go before the object it
    // was registered for.
    if (m_downloadedHandle != 0)
        UnregisterCallback(m_downloadedHandle);
}

UserId OfflineStoreBackend::CreateUser(const std::string& personaName)
{
    // The account number fills the low half: the first user gets 0x0110000100000001, the next one
    // 0x0110000100000002.
    const UserId id = kUserIdBase | m_nextAccount++;
    m_users[id].persona = personaName;
    return id;
}

bool OfflineStoreBackend::AddUser(UserId id, const std::string& personaName)
{
    if (id == 0 || m_users.count(id))
        return false;
    // The entry of a new user needs no change to FindUser's memory of the last user: misses are
    // not remembered there, and adding to a map leaves the other entries in place.
    m_users[id].persona = personaName;
    return true;
}

bool OfflineStoreBackend::StartGameServer(UserId server, const std::string& name)
{
    // One game server at a time: starting the running one again succeeds, while another id is
    // refused until StopGameServer.
    if (server == 0 || (m_gameServer != 0 && m_gameServer != server))
        return false;
    // A user that exists already keeps its persona; the name serves a new entry.
    if (!FindUser(server))
        AddUser(server, name);
    m_gameServer = server;
    return true;
}

void OfflineStoreBackend::StopGameServer(UserId server)
{
    if (server == 0 || server != m_gameServer)
        return;
    // A fresh queue drops the packets still waiting, so a later start under the same id does not
    // read those of the earlier run.
    if (User* user = FindUser(server))
        user->packets = PacketQueue{};
    m_gameServer = 0;
}

bool OfflineStoreBackend::SetLoggedOnUser(UserId id)
{
    if (!FindUser(id))
        return false;
    // The user logged on until now is dropped if its statistics were not loaded, no packet waits
    // for it and it played with nobody. For example, a new backend given AddUser(X) and
    // SetLoggedOnUser(X) is left with X alone. Logging on the current user again must not erase
    // it, hence the comparison of the ids.
    if (const User* first = FindUser(m_loggedOn);
        first && m_loggedOn != id && !first->statsLoaded && first->packets.empty() && first->playedWith.empty())
    {
        // The lookup in the condition has just made this user the remembered one, so the memory is
        // cleared together with the entry; otherwise the next FindUser of the id would return a
        // dangling pointer.
        m_users.erase(m_loggedOn);
        m_lastUserId = 0;
        m_lastUser = nullptr;
    }
    m_loggedOn = id;
    return true;
}

void OfflineStoreBackend::SetSchema(std::vector<SchemaAchievement> schema)
{
    m_schema = std::move(schema);
    // Users whose statistics are not loaded yet get their entries from StatsUser at the first use,
    // once it is known what they have unlocked.
    for (auto& [id, user] : m_users)
        if (user.statsLoaded)
            KeepUnlockRoom(user);
}

std::string OfflineStoreBackend::StatsPath(UserId user) const
{
    if (m_folder.empty())
        return {};
    // The cast keeps the low 32 bits, the account number: 0x0110000100000001 gives "user_1.stats".
    return m_folder + "user_" + std::to_string(static_cast<uint32_t>(user)) + ".stats";
}

OfflineStoreBackend::User* OfflineStoreBackend::FindUser(UserId user)
{
    // Zero marks an empty memory, and no user has that id. The pointer stays good while other
    // users are added; code that erases a user has to clear it.
    if (user != 0 && user == m_lastUserId)
        return m_lastUser;
    const auto found = m_users.find(user);
    // A miss is not remembered, so a user added afterwards is found at the next call.
    if (found == m_users.end())
        return nullptr;
    m_lastUserId = user;
    m_lastUser = &found->second;
    return m_lastUser;
}

const OfflineStoreBackend::User* OfflineStoreBackend::FindUser(UserId user) const
{
    // This overload uses the remembered user but does not replace it.
    if (user != 0 && user == m_lastUserId)
        return m_lastUser;
    const auto found = m_users.find(user);
    return found == m_users.end() ? nullptr : &found->second;
}

std::string OfflineStoreBackend::GetPersonaName(UserId user) const
{
    const User* found = FindUser(user);
    return found ? found->persona : std::string();
}

void OfflineStoreBackend::SetPlayedWith(UserId self, UserId other)
{
    User* found = FindUser(self);
    if (!found || other == 0 || other == self)
        return;
    // Each player is listed once, in the order first met. The other player need not be a user of
    // this process.
    if (std::find(found->playedWith.begin(), found->playedWith.end(), other) == found->playedWith.end())
        found->playedWith.push_back(other);
}

std::vector<UserId> OfflineStoreBackend::GetPlayedWith(UserId self) const
{
    const User* found = FindUser(self);
    return found ? found->playedWith : std::vector<UserId>();
}

bool OfflineStoreBackend::SendP2PPacket(UserId from, UserId to, const void* data, uint32_t size, int32_t sendType,
                                        int32_t channel)
{
    // The recipient's pointer stays good through the sender's lookup below, because a lookup moves
    // no map entry.
    User* recipient = FindUser(to);
    // An empty packet is allowed, even with null data; a null pointer with a size above zero is
    // refused. The sender has to be a known user too.
    if (!FindUser(from) || !recipient || size > kMaxPacketSize || (size > 0 && !data) || sendType < 0 ||
        sendType > kSendReliableWithBuffering)
        return false;
    Packet packet;
    packet.sender = from;
    packet.channel = channel;
    // The buffer kept last is used first, and the heap is asked when no spare is left or the spare
    // is too small for the packet.
    if (!m_spareBytes.empty())
    {
        packet.bytes = std::move(m_spareBytes.back());
        m_spareBytes.pop_back();
        // Must come before the bytes are assigned: assign may grow the buffer, and the sum would
        // then lose more than KeepSpare added for it and could wrap below zero.
        m_spareCapacity -= packet.bytes.capacity();
    }
    if (size > 0)
        packet.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    else
        packet.bytes.clear();
    recipient->packets.push_back(std::move(packet));
    return true;
}

// The packet must point into this queue, and pointers into the queue are not to be used after the
// call, since packets may have moved.
std::vector<uint8_t> OfflineStoreBackend::PacketQueue::erase(Packet* packet)
{
    std::vector<uint8_t> bytes = std::move(packet->bytes);
    // The index counts from the start of the storage, read front included, so it compares directly
    // with m_head.
    const size_t at = static_cast<size_t>(packet - m_packets.data());
    // Taking the oldest packet moves no other one: with m_head at 3, the packet at index 3 goes
    // and m_head becomes 4.
    if (at == m_head)
        ++m_head;
    else
    {
        // A packet behind the front is taken when older ones of other channels still wait. The
        // later ones move down one place, which keeps the order sent, and the emptied last place
        // is dropped.
        std::move(m_packets.begin() + static_cast<std::ptrdiff_t>(at) + 1, m_packets.end(),
                  m_packets.begin() + static_cast<std::ptrdiff_t>(at));
        m_packets.pop_back();
    }
    // The read front is given back once it is most of the storage; the moved-out packets own
    // nothing, so this frees nothing and the storage keeps its capacity.
    if (m_head == m_packets.size())
    {
        m_packets.clear();
        m_head = 0;
    }
    else if (m_head >= 64 && m_head * 2 >= m_packets.size())
    {
        // With 128 places the front goes once 64 are read; with 200 places it stays until 100 are.
        // No more packets are moved than were read before them, so the cost per read stays small,
        // and the 64 spares short queues the moving.
        m_packets.erase(m_packets.begin(), m_packets.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
    return bytes;
}

// Sets user as well, to null for an unknown id, so that the caller can erase the packet from the
// same queue without a second lookup. Packets of other channels are passed over and keep their
// places.
OfflineStoreBackend::Packet* OfflineStoreBackend::FirstPacket(UserId self, int32_t channel, User*& user)
{
    user = FindUser(self);
    if (!user)
        return nullptr;
    for (Packet* it = user->packets.begin(); it != user->packets.end(); ++it)
        if (it->channel == channel)
            return it;
    return nullptr;
}

void OfflineStoreBackend::KeepSpare(std::vector<uint8_t> bytes)
{
    // Read before the buffer is moved into the list, as the sum needs it afterwards.
    const size_t capacity = bytes.capacity();
    // A buffer without storage, such as the empty vector a caller may hand to TakeP2PPacket, is
    // not worth a place. A refused buffer is freed when the parameter goes out of scope.
    if (capacity == 0 || capacity > kSpareByteCapacity || m_spareCapacity + capacity > kSpareByteBudget)
        return;
    // Clearing drops the contents and keeps the capacity, which is what the next send reuses.
    bytes.clear();
    m_spareBytes.push_back(std::move(bytes));
    m_spareCapacity += capacity;
}

bool OfflineStoreBackend::IsP2PPacketAvailable(UserId self, uint32_t& size, int32_t channel)
{
    User* user = nullptr;
    const Packet* packet = FirstPacket(self, channel, user);
    if (!packet)
        return false;
    // The size is set on success alone and the packet stays queued, so a caller can size its
    // buffer and then read.
    size = static_cast<uint32_t>(packet->bytes.size());
    return true;
}

bool OfflineStoreBackend::ReadP2PPacket(UserId self, void* dest, uint32_t capacity, uint32_t& size, UserId& sender,
                                        int32_t channel)
{
    User* user = nullptr;
    Packet* packet = FirstPacket(self, channel, user);
    // A packet larger than the caller's buffer is not cut: the call fails, leaves size and sender
    // as they were and keeps the packet waiting for a read with more room.
    if (!packet || packet->bytes.size() > capacity || (!dest && !packet->bytes.empty()))
        return false;
    size = static_cast<uint32_t>(packet->bytes.size());
    // Size, sender and bytes are copied out before the erase, which empties the packet and may
    // move others into its place.
    sender = packet->sender;
    if (size > 0)
        std::memcpy(dest, packet->bytes.data(), size);
    KeepSpare(user->packets.erase(packet));
    return true;
}

bool OfflineStoreBackend::TakeP2PPacket(UserId self, std::vector<uint8_t>& bytes, UserId& sender, int32_t channel)
{
    User* user = nullptr;
    Packet* packet = FirstPacket(self, channel, user);
    if (!packet)
        return false;
    sender = packet->sender;
    // The caller's old buffer is set aside before the packet's takes its place, then joins the
    // spares. In a steady stream the same buffers thus circle between sender, queue and reader.
    std::vector<uint8_t> given = std::move(bytes);
    bytes = user->packets.erase(packet);
    KeepSpare(std::move(given));
    // A stream is read packet after packet: the next one's first bytes are asked into the cache
    // while the caller handles this one.
    if (!user->packets.empty())
    {
        // The oldest packet left, whatever its channel. It is a guess at the next read, and a
        // wrong one costs only the fetch.
        const std::vector<uint8_t>& next = user->packets.begin()->bytes;
        const size_t ahead = std::min<size_t>(next.size(), kPrefetchBytes);
        // One request per 64 bytes: a packet of 300 bytes takes five, and the limit of 1024 bytes
        // allows sixteen.
        for (size_t at = 0; at < ahead; at += 64)
            __builtin_prefetch(next.data() + at);
    }
    return true;
}

LobbyId OfflineStoreBackend::CreateLobby(UserId owner) { return CreateLobby(owner, kLobbyPublic, kMaxLobbyMembers); }

LobbyId OfflineStoreBackend::CreateLobby(UserId owner, int32_t type, int32_t maxMembers)
{
    if (!FindUser(owner))
        return 0;
    // The counter moves on only after the table has accepted the lobby, so a refused creation uses
    // up no id. The first lobby gets 0x0186000000000001.
    const LobbyId id = kLobbyIdBase | m_nextLobby;
    if (!m_lobbies.Create(id, owner, type, maxMembers))
        return 0;
    ++m_nextLobby;
    return id;
}

std::vector<LobbyId> OfflineStoreBackend::GetLobbies() const { return m_lobbies.Listed(); }

int32_t OfflineStoreBackend::GetLobbyMemberLimit(LobbyId lobby) const
{
    const LobbyRecord* record = m_lobbies.Find(lobby);
    return record ? record->maxMembers : 0;
}

bool OfflineStoreBackend::SetLobbyJoinable(UserId self, LobbyId lobby, bool joinable)
{
    return m_lobbies.SetJoinable(self, lobby, joinable);
}

UserId OfflineStoreBackend::GetLobbyOwner(LobbyId lobby) const
{
    const LobbyRecord* record = m_lobbies.Find(lobby);
    return record ? record->owner : 0;
}

bool OfflineStoreBackend::SetLobbyGameServer(UserId self, LobbyId lobby, UserId server)
{
    return m_lobbies.SetGameServer(self, lobby, server);
}

UserId OfflineStoreBackend::GetLobbyGameServer(LobbyId lobby) const
{
    const LobbyRecord* record = m_lobbies.Find(lobby);
    return record ? record->gameServer : 0;
}

void OfflineStoreBackend::PostMemberChange(LobbyId lobby, UserId changed, uint8_t change)
{
    // Checked after the table has made the change: if the lobby is no longer there, no update is
    // posted.
    if (m_lobbies.Find(lobby))
        PostCallback(LobbyChatUpdate{lobby, changed, changed, change});
}

bool OfflineStoreBackend::JoinLobby(LobbyId lobby, UserId user)
{
    if (!FindUser(user))
        return false;
    // Has to be read before the join, after which the user is a member in either case. A repeated
    // join that the table accepts returns true without a second entered update.
    const bool member = m_lobbies.IsMember(lobby, user);
    if (m_lobbies.Join(lobby, user) != kLobbyEnterSuccess)
        return false;
    if (!member)
        PostMemberChange(lobby, user, kLobbyMemberEntered);
    return true;
}

void OfflineStoreBackend::LeaveLobby(LobbyId lobby, UserId user)
{
    // The update follows a leave that the table carried out; a refused one posts nothing.
    if (m_lobbies.Leave(lobby, user))
        PostMemberChange(lobby, user, kLobbyMemberLeft);
}

std::vector<UserId> OfflineStoreBackend::GetLobbyMembers(LobbyId lobby) const
{
    const LobbyRecord* record = m_lobbies.Find(lobby);
    return record ? record->members : std::vector<UserId>();
}

std::string OfflineStoreBackend::GetLobbyData(LobbyId lobby, const std::string& key) const
{
    const LobbyRecord* record = m_lobbies.Find(lobby);
    // An unknown lobby and an unset key both read as an empty string, so the caller cannot tell
    // them apart.
    if (!record)
        return {};
    const auto value = record->data.find(key);
    return value == record->data.end() ? std::string() : value->second;
}

bool OfflineStoreBackend::SetLobbyData(UserId self, LobbyId lobby, const std::string& key, const std::string& value)
{
    // Only the lobby's owner writes its data.
    return m_lobbies.SetData(self, lobby, key, value);
}

bool OfflineStoreBackend::SendLobbyChatMsg(UserId self, LobbyId lobby, const void* data, int32_t size)
{
    const LobbyRecord* record = m_lobbies.Find(lobby);
    // Unlike a packet, a chat message must hold at least one byte, and its sender must be a member
    // of the lobby.
    if (!record || size <= 0 || size > kMaxLobbyChatSize || !data || !m_lobbies.IsMember(lobby, self))
        return false;
    const std::vector<UserId>& members = record->members;
    LobbyChatEntry entry;
    entry.lobby = lobby;
    entry.sender = self;
    entry.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    // Each member gets its own copy, to be read at its own pace. Members that are not users of
    // this process have no queue here and are passed over.
    for (UserId member : members)
        if (User* user = FindUser(member))
            user->chat.push_back(entry);
    return true;
}

bool OfflineStoreBackend::ReadLobbyChat(UserId member, LobbyChatEntry& out)
{
    User* found = FindUser(member);
    if (!found || found->chat.empty())
        return false;
    // One queue holds the messages of all the member's lobbies, oldest first; the entry's lobby
    // field tells them apart.
    out = std::move(found->chat.front());
    found->chat.pop_front();
    return true;
}

// The way to a user's statistics for the calls that read or change them: the first call loads the
// file, later ones return at once.
OfflineStoreBackend::User* OfflineStoreBackend::StatsUser(UserId user)
{
    User* found = FindUser(user);
    if (!found || found->statsLoaded)
        return found;
    // Set before the load, so the file is read once, whatever the outcome. A second read would
    // replace changes made in memory.
    found->statsLoaded = true;
    found->statsPath = StatsPath(user);
    const std::string& path = found->statsPath;
    if (path.empty())
    {
        KeepUnlockRoom(*found);
        return found;
    }
    // The saves' storage takes its room with the first name: the first save in play takes none.
    m_statsBytes.reserve(kStatsBytesRoom);
    m_statsWritten.reserve(kWrittenRoom);
    m_statsWriter.Prepare(user, path, kStatsBytesRoom);
    switch (LoadUserStatsFile(path, found->stats))
    {
    // A missing file is no error: a user without a save begins with an empty record.
    case StatsLoad::Loaded:
    case StatsLoad::Missing: break;
    case StatsLoad::FromBackup:
        // StoreStats passes this on with each save until one is written, which keeps the
        // unreadable file from taking the place of the good backup.
        found->fileRefused = true;
        CoreServices::Log(CoreServices::kWarning, "Store: '" + path + "' could not be read; its backup was loaded");
        break;
    case StatsLoad::Refused:
        found->fileRefused = true;
        CoreServices::Log(CoreServices::kWarning,
                          "Store: '" + path + "' and its backup could not be read; the statistics start anew");
        break;
    }
    // Must follow the load, because achievements already unlocked get no entry made ahead.
    KeepUnlockRoom(*found);
    return found;
}

void OfflineStoreBackend::KeepUnlockRoom(User& user)
{
    user.unlockedSinceStore.reserve(kDueAnswerRoom);
    user.dueAnswers.reserve(kDueAnswerRoom);
    // Keys that SetAchievement would refuse are left out. Inserting a key that is there already
    // changes nothing, so the method can run again after each SetSchema.
    for (const SchemaAchievement& entry : m_schema)
        if (!entry.key.empty() && entry.key.size() <= kMaxKeyLength && user.stats.achievements.count(entry.key) == 0)
            user.unlockNodes.insert(entry.key);
    KeepAnswersReady<UserStatsStored>(kDueAnswerRoom);
    KeepAnswersReady<UserAchievementStored>(kDueAnswerRoom);
}

bool OfflineStoreBackend::RequestCurrentStats(UserId user)
{
    // The load happens within this call, so the statistics can be read before the answer arrives.
    // The answer reports success even when the file was refused and the record starts anew.
    if (!StatsUser(user))
        return false;
    UserStatsReceived answer;
    answer.gameId = kOfflineAppId;
    answer.result = kResultOk;
    answer.user = user;
    PostCallback(answer);
    return true;
}

bool OfflineStoreBackend::GetStat(UserId user, const std::string& key, int32_t& value)
{
    User* found = StatsUser(user);
    if (!found || key.empty())
        return false;
    const auto stat = found->stats.intStats.find(key);
    // A statistic never set reads as 0 and the call still succeeds; false means an unknown user or
    // an empty key. Integers and floats are kept in separate maps, so a key set as one reads as
    // zero through the other.
    value = stat == found->stats.intStats.end() ? 0 : stat->second;
    return true;
}

bool OfflineStoreBackend::GetStat(UserId user, const std::string& key, float& value)
{
    User* found = StatsUser(user);
    if (!found || key.empty())
        return false;
    const auto stat = found->stats.floatStats.find(key);
    value = stat == found->stats.floatStats.end() ? 0.0f : stat->second;
    return true;
}

bool OfflineStoreBackend::SetStat(UserId user, const std::string& key, int32_t value)
{
    User* found = StatsUser(user);
    if (!found || key.empty() || key.size() > kMaxKeyLength)
        return false;
    // Changes the record in memory; the file follows at the next StoreStats.
    found->stats.intStats[key] = value;
    return true;
}

bool OfflineStoreBackend::SetStat(UserId user, const std::string& key, float value)
{
    User* found = StatsUser(user);
    if (!found || key.empty() || key.size() > kMaxKeyLength)
        return false;
    found->stats.floatStats[key] = value;
    return true;
}

bool OfflineStoreBackend::GetAchievement(UserId user, const std::string& key, bool& achieved)
{
    User* found = StatsUser(user);
    if (!found || key.empty())
        return false;
    achieved = found->stats.achievements.count(key) > 0;
    return true;
}

bool OfflineStoreBackend::SetAchievement(UserId user, const std::string& key)
{
    User* found = StatsUser(user);
    if (!found || key.empty() || key.size() > kMaxKeyLength)
        return false;
    std::set<std::string>& achievements = found->stats.achievements;
    bool added = false;
    // For an achievement of the schema, the entry made ahead moves from one set to the other
    // without asking the heap.
    if (auto node = found->unlockNodes.extract(key))
    {
        // If the key is unlocked already, the set hands the entry back and it returns to the spare
        // ones.
        auto placed = achievements.insert(std::move(node));
        added = placed.inserted;
        if (!added)
            found->unlockNodes.insert(std::move(placed.node));
    }
    else
        added = achievements.insert(key).second;
    // Setting an achievement again succeeds but is not listed again, so the next store answers
    // each new unlock once.
    if (added)
        found->unlockedSinceStore.push_back(key);
    return true;
}

bool OfflineStoreBackend::ClearAchievement(UserId user, const std::string& key)
{
    User* found = StatsUser(user);
    if (!found || key.empty())
        return false;
    // The entry goes back to the spare ones, ready for the next unlock of the key.
    if (auto node = found->stats.achievements.extract(key))
        found->unlockNodes.insert(std::move(node));
    std::vector<std::string>& pending = found->unlockedSinceStore;
    // An unlock cleared before the store gets no UserAchievementStored. Answers of stores already
    // made stay in dueAnswers and still come.
    pending.erase(std::remove(pending.begin(), pending.end(), key), pending.end());
    return true;
}

std::string OfflineStoreBackend::GetAchievementDisplayAttribute(const std::string& key,
                                                                const std::string& attribute) const
{
    for (const SchemaAchievement& entry : m_schema)
        if (entry.key == key)
        {
            if (attribute == "name")
                return entry.name;
            if (attribute == "desc")
                return entry.description;
            // The achievement exists but the attribute is neither "name" nor "desc"; the caller
            // gets the same empty text as for an unknown key.
            return {};
        }
    return {};
}

bool OfflineStoreBackend::IndicateAchievementProgress(UserId user, const std::string& key, uint32_t current,
                                                      uint32_t maximum)
{
    // Shown, not answered: an answer would come back as another progress report.
    User* found = StatsUser(user);
    // Progress is shown while the achievement is incomplete: 9 of 10 is accepted, 10 of 10 is
    // refused, and so is any call with a maximum of 0.
    if (!found || key.empty() || current >= maximum)
        return false;
    found->shownProgress[key] = {current, maximum};
    return true;
}

std::pair<uint32_t, uint32_t> OfflineStoreBackend::GetShownProgress(UserId user, const std::string& key) const
{
    // Does not load the statistics: progress is kept in memory alone, so there is nothing to read
    // from the file.
    const User* found = FindUser(user);
    if (!found)
        return {0, 0};
    const auto shown = found->shownProgress.find(key);
    return shown == found->shownProgress.end() ? std::pair<uint32_t, uint32_t>(0, 0) : shown->second;
}

bool OfflineStoreBackend::StoreStats(UserId user)
{
    User* found = StatsUser(user);
    if (!found)
        return false;
    // The record is encoded here, as it stands now; the writer puts it on the disk, and the
    // answers wait until it has. Kept in memory only, it is stored at once.
    const std::string& path = found->statsPath;
    // Ticket 0 stands for a store without a file, which is answered at the end of this call.
    uint64_t ticket = 0;
    if (!path.empty())
    {
        EncodeUserStats(found->stats, m_statsBytes);
        ticket = m_statsWriter.Submit(user, path, m_statsBytes, found->fileRefused);
    }
    // The empty name marks the UserStatsStored answer; no achievement can be mistaken for it, as
    // SetAchievement refuses an empty key. Unlocking A and B and storing under ticket 7 queues {7,
    // ""}, {7, "A"}, {7, "B"}.
    found->dueAnswers.push_back({ticket, std::string()});
    for (std::string& key : found->unlockedSinceStore)
        found->dueAnswers.push_back({ticket, std::move(key)});
    // The names were moved out above; clearing keeps the list's room and lets the next store
    // report later unlocks alone.
    found->unlockedSinceStore.clear();
    if (path.empty())
        PostStoreAnswers(*found, ticket, true);
    return true;
}

void OfflineStoreBackend::PostStoreAnswers(User& user, uint64_t ticket, bool written)
{
    std::vector<User::DueAnswer>& due = user.dueAnswers;
    size_t answered = 0;
    // Relies on tickets standing in rising order. With 3, 3, 4, 5 due and a write of ticket 4, the
    // first three are answered and the last waits for its own write.
    for (; answered < due.size() && due[answered].ticket <= ticket; ++answered)
    {
        if (due[answered].achievement.empty())
        {
            UserStatsStored stored;
            stored.gameId = kOfflineAppId;
            stored.result = written ? kResultOk : kResultFail;
            PostCallback(stored);
            continue;
        }
        UserAchievementStored answer;
        answer.gameId = kOfflineAppId;
        answer.name = std::move(due[answered].achievement);
        PostCallback(std::move(answer));
    }
    // The answered entries leave together after the loop, so the rest move down once.
    due.erase(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(answered));
}

void OfflineStoreBackend::Service()
{
    // The stores made since the last pump are answered at this one, as when the file was written
    // in the store's own call: the write runs in the time between (the rest of the frame), and the
    // pump waits only for what is left of it. The answers, and what the game does on them, keep
    // their frame whatever the disk's speed.
    m_statsWriter.WaitForHandedOver();
    // Taken after the wait, so that the results of the writes just finished are among them.
    m_statsWriter.TakeFinished(m_statsWritten);
    for (const StatsFileWriter::Result& written : m_statsWritten)
    {
        // StoreStats submits each record under the user's id, so the result's file leads back to
        // the user.
        User* found = FindUser(written.file);
        if (!found)
            continue;
        // The file on the disk is good again, so later saves may renew the backup from it. After a
        // failed write the mark stays as it was for the next try.
        if (written.ok)
            found->fileRefused = false;
        else
            CoreServices::Log(CoreServices::kWarning,
                              "Store: the statistics could not be written to '" + found->statsPath + "'");
        // The write answers every store of the user up to its record: a record replaced while it
        // waited is held whole by the newer one written.
        PostStoreAnswers(*found, written.ticket, written.ok);
    }
}
} // namespace Store
