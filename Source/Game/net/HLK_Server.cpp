// The second network layer's server: its slots, the join handshake, the per-frame update, the
// player list and the timed listeners.
#include "Source/Game/net/HLK_Server.h"

#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/HLK_ServerLink.h"
#include "Source/Game/net/HLK_ServerMessages.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "core/Container.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "core/NetNotifyFlag.h"
#include "core/Utf8.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <cmath>
#include <openssl/crypto.h>

namespace
{
void ServerLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }

const char* ServerStateName(int32_t state)
{
    switch (state)
    {
    case HLK_ServerState::kWaitingForPlayers: return "waiting for players";
    case HLK_ServerState::kActive: return "server active";
    case HLK_ServerState::kPlay: return "server play";
    default: return "unknown";
    }
}

constexpr int32_t kServerWorldCreatorAchievement = 56;
} // namespace

// The new object's pointer is not kept here: the return value relies on construction having
// registered it as the instance. A second call finds that instance and makes nothing.
HLK_Server* HLK_Server::CreateInstance()
{
    if (!Instance())
    {
        ServerLog("Create instance of HLK_ServerLink");
        new HLK_ServerLink();
    }
    return Instance();
}

// Each listener is registered with this as its owner, which lets the destructor drop them
// together. NetworkHelper gets the address of m_queue, not a copy, so it has to be withdrawn
// before the server goes.
HLK_Server::HLK_Server()
{
    m_settings.name = kDefaultName;
    // The hosted game's difficulty before the host's settings arrive.
    m_settings.params.difficulty = 2;
    m_settings.params.maxPlayers = m_maxPlayers;
    NetworkHelper::SetHlkServerQueue(&m_queue);
    AddGlobalEventListener(HashString("Hearthlink_WorldCreated"),
                           {new Container<HLK_Server, void()>(this, &HLK_Server::OnWorldCreated), this});
    AddGlobalEventListener(HashString("FiveSecondsTicker"),
                           {new Container<HLK_Server, void()>(this, &HLK_Server::OnFiveSecondsTick), this});
    AddGlobalEventListener(HashString("ThirtySecondsTicker"),
                           {new Container<HLK_Server, void()>(this, &HLK_Server::OnThirtySecondsTick), this});
    AddGlobalEventListener(HashString("Hearthlink_ActivateEndGame"),
                           {new Container<HLK_Server, void(bool)>(this, &HLK_Server::OnEndGame), this});
}

// Listeners and the queue pointer go first, so that no event and no queued message can reach a
// server that is being taken down; the queue is emptied after that.
HLK_Server::~HLK_Server()
{
    RemoveGlobalEventListeners(this);
    NetworkHelper::SetHlkServerQueue(nullptr);
    m_queue.Clear();
    // The password goes with the server; nothing of it stays in freed memory.
    if (!m_settings.password.empty())
        OPENSSL_cleanse(m_settings.password.data(), m_settings.password.size());
    ServerLog("Remove instance of HLK_Server");
}

bool HLK_Server::Init(const HLK_HostSettings& settings)
{
    // The old password is wiped before the assignment below, which may free its buffer or leave
    // the tail of a longer text behind.
    if (!m_settings.password.empty())
        OPENSSL_cleanse(m_settings.password.data(), m_settings.password.size());
    m_settings = settings;
    // These two members are derived from the settings and have to be refreshed with them:
    // OnConnectRequest counts against m_maxPlayers, not against the settings.
    m_maxPlayers = settings.params.maxPlayers;
    m_hasPassword = !settings.password.empty();
    m_loaded = false;
    // A slot whose server file was read whole holds a saved game: the hosted game then continues
    // from the slot's world file instead of making a new world.
    const bool loaded = LoadServerState();
    SetHasWorld(loaded);
    return loaded;
}

// Withdraws or offers again the queue that gameplay code writes to. Messages already in m_queue
// are left there.
void HLK_Server::SetDismissed(bool dismissed)
{
    m_dismissed = dismissed;
    NetworkHelper::SetHlkServerQueue(dismissed ? nullptr : &m_queue);
}

// The early return makes the achievement and the log line follow a change of state, not each call.
void HLK_Server::SetState(int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state == HLK_ServerState::kPlay)
        IHLK_ServerHost::Get().UnlockAchievement(kServerWorldCreatorAchievement, "ACH_WORLD_CREATOR");
    ServerLog(std::string("   ---server state: ") + ServerStateName(state));
}

// Runs one server frame. Messages are received first, so a join or a world request that arrives
// now is already seen by the switch below. The first active slot moves the server from waiting to
// active; the step on to play is made by OnWorldCreated, not here.
void HLK_Server::Update(float dt)
{
    NetNotifyFlag = true;
    ReceiveLoop();
    switch (m_state)
    {
    case HLK_ServerState::kWaitingForPlayers:
        if (std::any_of(m_slots.begin(), m_slots.end(), [](const HLK_PlayerSlot& slot) { return slot.active; }))
        {
            ServerLog("Server going active after waiting for players and wait for world is created.");
            SetState(HLK_ServerState::kActive);
        }
        break;
    case HLK_ServerState::kPlay:
    {
        // Worlds go out before the queues are drained. SendWorld marks its player as playing, so
        // DrainQueues below already counts that player as a recipient, and queued messages arrive
        // after the snapshot they build on.
        for (int32_t i = 0; i < kSlots; ++i)
            if (m_slots[static_cast<size_t>(i)].active && m_slots[static_cast<size_t>(i)].worldWanted)
                SendWorld(i);
        // Time is taken off before expired entries are dropped, so an entry with 0.05 s left goes
        // in a frame of 0.1 s instead of lasting one more.
        for (HLK_PresenceEntry& entry : m_presence)
            entry.remaining -= dt;
        std::erase_if(m_presence, [](const HLK_PresenceEntry& entry) { return entry.remaining <= 0.0f; });
        DrainQueues();
        SendWorldEvents();
        float speed = 0.0f;
        // The change is taken once and sent to the players connected now; one who joins later gets
        // the current speed at the end of SendWorld. The host's own client runs in this process
        // and is left out.
        if (IHLK_ServerHost::Get().TakeSpeedChange(speed))
        {
            const NetMessages::Buffer message = HLK_ServerMessages::GameSpeed(speed);
            for (const HLK_PlayerSlot& slot : m_slots)
                if (slot.active && !slot.host)
                    Send(slot.storeId, message, Store::kSendReliable);
        }
        break;
    }
    default: break;
    }
}

// Fixes the recipients once and then sends each queued message to all of them. A slot adds at most
// one id, so the array of kSlots ids cannot overflow. The send function points at a local, so it
// must not be used after this function returns.
void HLK_Server::DrainQueues()
{
    // Gameplay messages reach only players that have their world.
    struct Recipients
    {
        HLK_Server* server = nullptr;
        std::array<uint64_t, kSlots> ids{};
        size_t count = 0;
    } recipients;
    recipients.server = this;
    for (const HLK_PlayerSlot& slot : m_slots)
        if (slot.active && !slot.host && slot.clientState == HLK_ClientState::kPlaying)
            recipients.ids[recipients.count++] = slot.storeId;
    // One pointer captured: the send function keeps it without asking the heap.
    Recipients* to = &recipients;
    m_queue.Drain([to](const uint8_t* data, uint32_t size, int32_t sendType) {
        for (size_t i = 0; i < to->count; ++i)
            to->server->Send(to->ids[i], data, size, sendType);
    });
}

void HLK_Server::SendWorldEvents()
{
    HLK_WorldEvents events;
    IHLK_ServerHost::Get().TakeWorldEvents(events);
    // Sends each record as its own message: byte 0 is left for the id and the record is copied in
    // from byte 1, hence the size plus one. Of three records the first two go buffered and the
    // third plain reliable, which flushes the run.
    auto sendAll = [this](uint8_t id, const auto& records) {
        for (size_t i = 0; i < records.size(); ++i)
        {
            NetMessages::Buffer message = NetMessages::MakeMessage(id, static_cast<uint32_t>(records[i].size() + 1));
            std::copy(records[i].begin(), records[i].end(), message.bytes.get() + 1);
            const int32_t type = i + 1 == records.size() ? Store::kSendReliable : Store::kSendReliableWithBuffering;
            for (const HLK_PlayerSlot& slot : m_slots)
                if (slot.active && !slot.host)
                    Send(slot.storeId, message, type);
        }
    };
    sendAll(16, events.weatherSmall);
    sendAll(15, events.weatherLarge);
    sendAll(19, events.water);
}

// Sends to every active slot, the host's included, except the excluded id. Zero excludes nobody,
// as OnPlayerDisconnected uses it for the message that a slot was left.
void HLK_Server::Relay(const uint8_t* data, uint32_t size, uint64_t excluded)
{
    for (const HLK_PlayerSlot& slot : m_slots)
        if (slot.active && (excluded == 0 || slot.storeId != excluded))
            Send(slot.storeId, data, size, Store::kSendReliable);
}

void HLK_Server::Refuse(uint64_t peer, int32_t reason)
{
    Send(peer, HLK_ServerMessages::Refused(reason), Store::kSendReliable);
}

// Looks at active slots only. A player who left keeps the id in its slot but gives -1 here, while
// GetSlotTimestamp and GetPlayerName still find it.
int32_t HLK_Server::FindSlotById(uint64_t storeId) const
{
    for (int32_t i = 0; i < kSlots; ++i)
        if (m_slots[static_cast<size_t>(i)].active && m_slots[static_cast<size_t>(i)].storeId == storeId)
            return i;
    return -1;
}

// The result is packed, so a position in it is not a slot number: with slots 0 and 3 active, slot
// 3's data is entry 1.
std::vector<HLK_PlayerData> HLK_Server::GetActivePlayerData() const
{
    std::vector<HLK_PlayerData> data;
    for (int32_t i = 0; i < kSlots; ++i)
        if (m_slots[static_cast<size_t>(i)].active)
            data.push_back(m_data[static_cast<size_t>(i)]);
    return data;
}

uint32_t HLK_Server::GetSlotTimestamp(uint64_t storeId) const
{
    // Unused slots carry id 0, so a search for 0 would match one of them.
    if (storeId == 0)
        return 0;
    for (const HLK_PlayerSlot& slot : m_slots)
        if (slot.storeId == storeId)
            return slot.timestamp;
    return 0;
}

// A slot's name is returned as it is, even when empty and even when its player is away; the
// persona name serves ids that no slot holds.
std::string HLK_Server::GetPlayerName(uint64_t storeId) const
{
    if (storeId != 0)
        for (const HLK_PlayerSlot& slot : m_slots)
            if (slot.storeId == storeId)
                return slot.name;
    return IHLK_ServerHost::Get().GetPersonaName(storeId);
}

std::u16string HLK_Server::GetSlotName(uint64_t storeId) const
{
    const WString name = Utf8ToWide(GetPlayerName(storeId));
    return std::u16string(name.begin(), name.end());
}

// Enters a player in the slots without connecting it. The slot already holding the id is
// preferred, so that one player does not take two; otherwise the first unused slot is filled. When
// there is neither, the call changes nothing.
void HLK_Server::SetPlayerSlot(uint64_t storeId, const std::u16string& name, int64_t lastVisit)
{
    if (storeId == 0)
        return;
    auto slot = std::find_if(m_slots.begin(), m_slots.end(), [&](const auto& s) { return s.storeId == storeId; });
    if (slot == m_slots.end())
        slot = std::find_if(m_slots.begin(), m_slots.end(), [](const auto& s) { return s.storeId == 0; });
    if (slot == m_slots.end())
        return;
    slot->storeId = storeId;
    slot->name = WideToUtf8(name);
    // The stamp has 32 bits, so the value is clamped before the cast: -5 becomes 0 and anything
    // above 4294967295 becomes that limit, where a bare cast would wrap around.
    slot->timestamp = static_cast<uint32_t>(std::clamp<int64_t>(lastVisit, 0, UINT32_MAX));
}

bool HLK_Server::IsOwnClient(uint64_t storeId) const
{
    // Needs a running client in this process, so a server without one treats nobody as the host.
    // The test for 0 keeps an unset id from matching a client that has no id yet.
    const HLK_Client* client = HLK_Client::Running();
    return client && storeId != 0 && client->GetOwnStoreId() == storeId;
}

// A peer holds at most one nonce: a new greeting replaces the old one. New entries go to the end,
// which keeps the list in order of issue and makes the first entry the oldest.
std::array<uint8_t, HLK_Server::kNonceSize> HLK_Server::IssueNonce(uint64_t peer)
{
    std::erase_if(m_nonces, [peer](const Nonce& nonce) { return nonce.peer == peer; });
    // Strangers greeting without end push out the oldest nonces, never the memory's limits.
    if (m_nonces.size() >= kMaxNonces)
        m_nonces.erase(m_nonces.begin());
    Nonce nonce;
    nonce.peer = peer;
    if (!Store::RandomBytes(nonce.bytes.data(), nonce.bytes.size()))
        ServerLog("No random bytes for a join nonce; that peer cannot prove a password.");
    m_nonces.push_back(nonce);
    return nonce.bytes;
}

// Removes the nonce as it hands it out, so each serves for a single attempt. The erase invalidates
// the iterator, which is why the loop has to end there. Without a nonce for the peer, out is left
// unchanged.
bool HLK_Server::TakeNonce(uint64_t peer, std::array<uint8_t, kNonceSize>& out)
{
    for (auto it = m_nonces.begin(); it != m_nonces.end(); ++it)
        if (it->peer == peer)
        {
            out = it->bytes;
            m_nonces.erase(it);
            return true;
        }
    return false;
}

// The nonce is spent before the comparison, so a wrong proof uses it up as well and the peer needs
// a new one from IssueNonce to try again.
bool HLK_Server::CheckPasswordProof(const std::string& proof, uint64_t sender)
{
    std::array<uint8_t, kNonceSize> nonce{};
    if (!TakeNonce(sender, nonce))
        return false;
    std::string expected = Store::PasswordProof(m_settings.password, nonce.data(), nonce.size(), sender);
    // An empty expected value means that no proof could be made; without this test an empty proof
    // from the peer would match it.
    const bool match = !expected.empty() && Store::ConstantTimeEquals(proof, expected);
    OPENSSL_cleanse(expected.data(), expected.size());
    return match;
}

// First half of a join: checks the request, parks it in m_pending and starts the ticket check.
// OnAuthCompleted does the second half, given the index of the pending entry. A sender already in
// an active slot is ignored without an answer.
void HLK_Server::OnConnectRequest(uint64_t storeId, const uint8_t* ticket, uint32_t ticketLength, uint8_t requestByte,
                                  const std::string& name)
{
    if (FindSlotById(storeId) >= 0)
        return;
    // Pending joins count as well as active players. With a limit of 4, three active and one
    // pending already make 4, so the next request is refused rather than granted a place that the
    // pending one may take.
    int32_t count = 0;
    for (int32_t i = 0; i < kSlots; ++i)
        count += (m_slots[static_cast<size_t>(i)].active ? 1 : 0) + (m_pending[static_cast<size_t>(i)].active ? 1 : 0);
    const auto free = std::find_if(m_pending.begin(), m_pending.end(), [](const auto& p) { return !p.active; });
    // Every pending entry in use counts as full too (max players above ten would index past them).
    if (count >= m_maxPlayers || free == m_pending.end())
    {
        ServerLog("Server is full.");
        Refuse(storeId, HLK_RefuseReason::kFull);
        return;
    }
    if (std::any_of(m_bans.begin(), m_bans.end(), [storeId](const auto& ban) { return ban.storeId == storeId; }))
    {
        ServerLog("Youre in ban list.");
        Refuse(storeId, HLK_RefuseReason::kBanned);
        return;
    }
    *free = HLK_PlayerSlot{};
    free->active = true;
    free->storeId = storeId;
    free->requestTime = IHLK_ServerHost::Get().GetEngineTime();
    free->requestByte = requestByte;
    free->name = name;
    if (BeginAuth(storeId, ticket, ticketLength))
        ServerLog(IHLK_ServerHost::Get().GetPersonaName(storeId) + " connecting...");
    else
    {
        ServerLog("Authenticate the user fails.");
        Refuse(storeId, HLK_RefuseReason::kAuthFailed);
    }
}

// Second half of a join: turns a pending entry into a player slot, or refuses it. The choice goes
// in three steps: the player's former slot, a slot never used, then the one left longest ago.
void HLK_Server::OnAuthCompleted(bool ok, int32_t pendingIndex)
{
    if (pendingIndex < 0 || pendingIndex >= kSlots)
    {
        ServerLog("Got auth completed callback for client who is not pending");
        return;
    }
    HLK_PlayerSlot& pending = PendingAt(pendingIndex);
    const uint64_t peer = pending.storeId;
    if (!ok)
    {
        Refuse(peer, HLK_RefuseReason::kAuthFailed);
        pending.active = false;
        pending.storeId = 0;
        return;
    }
    int32_t chosen = -1;
    bool returning = false;
    // A returning player gets its old slot back and with it the records kept in m_data. The test
    // for 0 is needed because unused slots hold that id.
    for (int32_t i = 0; i < kSlots && chosen < 0; ++i)
        if (peer != 0 && m_slots[static_cast<size_t>(i)].storeId == peer)
        {
            chosen = i;
            returning = true;
        }
    // A new player takes the first slot never used, else the one left longest ago.
    for (int32_t i = 0; i < kSlots && chosen < 0; ++i)
    {
        const HLK_PlayerSlot& slot = m_slots[static_cast<size_t>(i)];
        if (!slot.active && !slot.host && slot.storeId == 0)
            chosen = i;
    }
    // Runs only when no own and no unused slot was found. With free slots 2, 5 and 7 stamped 300,
    // 100 and 200, it starts with 2, changes to 5 and stays there; equal stamps keep the lower
    // slot.
    for (int32_t i = 0; i < kSlots && !returning && (chosen < 0 || m_slots[static_cast<size_t>(chosen)].storeId != 0);
         ++i)
    {
        const HLK_PlayerSlot& slot = m_slots[static_cast<size_t>(i)];
        if (slot.active || slot.host)
            continue;
        if (chosen < 0 || slot.timestamp < m_slots[static_cast<size_t>(chosen)].timestamp)
            chosen = i;
    }
    if (chosen < 0)
    {
        Refuse(peer, HLK_RefuseReason::kFull);
        return;
    }
    HLK_PlayerSlot& slot = SlotAt(chosen);
    // Copies the whole record, so host, timestamp and level have to be set after it or the pending
    // entry's values would replace them. The pending entry is released only once it has been
    // copied.
    slot = pending;
    pending.active = false;
    pending.storeId = 0;
    slot.host = IsOwnClient(slot.storeId);
    slot.timestamp = IHLK_ServerHost::Get().GetDateStamp();
    slot.level = 1;
    HLK_PlayerData& data = m_data[static_cast<size_t>(chosen)];
    // The slot may have belonged to somebody else, so a new player must not inherit that one's
    // resources, level or statistics. The fields below are reset for returning players too.
    if (!returning)
    {
        data.personalResources.clear();
        data.level = 1;
        data.statistics.fill(0.0f);
    }
    data.fastPanel.clear();
    data.technologies.clear();
    data.experience = 0;
    data.value94 = 0;
    // The player learns its slot number from the grant, and the others get a player event with 0
    // for a join; OnPlayerDisconnected sends the same event with 1.
    Send(slot.storeId, HLK_ServerMessages::Granted(chosen), Store::kSendReliable);
    Relay(HLK_ServerMessages::PlayerEvent(slot.storeId, slot.name, 0), slot.storeId);
    ServerLog("player " + IHLK_ServerHost::Get().GetPersonaName(slot.storeId) + " set to slot " +
              std::to_string(chosen) + ".");
}

// The host's notice, the save and both messages need the slot's id and state, so the slot is
// cleared last. The ten seconds count from the end of the world transfer: sent at 100, a player
// leaving at 108 is not saved, one leaving at 111 is.
void HLK_Server::OnPlayerDisconnected(int32_t slot)
{
    if (!IsValidSlot(slot))
    {
        ServerLog("Trying to remove ship at invalid position");
        return;
    }
    IHLK_ServerHost& host = IHLK_ServerHost::Get();
    host.OnPlayerLeft(slot);
    HLK_PlayerSlot& player = SlotAt(slot);
    // A player who leaves right after its world transfer keeps the file it came with.
    if (player.clientState == HLK_ClientState::kPlaying && host.GetEngineTime() - player.stateTime > 10.0f)
        SavePlayerState(GetPlayerFilePath(slot), slot);
    Relay(HLK_ServerMessages::PlayerLeft(slot), 0);
    Relay(HLK_ServerMessages::PlayerEvent(player.storeId, player.name, 1), player.storeId);
    // The id, name and records stay for the player's return.
    player.active = false;
    player.worldWanted = false;
    player.clientState = 0;
    ServerLog(host.GetPersonaName(player.storeId) + " dissconnected.");
}

// Sends the target one record for each slot that has an id, so players who have left stay on the
// list.
void HLK_Server::SendPlayerList(int32_t target)
{
    if (!IsValidSlot(target))
        return;
    const uint64_t peer = m_slots[static_cast<size_t>(target)].storeId;
    for (int32_t i = 0; i < kSlots; ++i)
    {
        const HLK_PlayerSlot& slot = m_slots[static_cast<size_t>(i)];
        if (slot.active || slot.storeId != 0)
            Send(peer, HLK_ServerMessages::PlayerRecord(slot, i), Store::kSendReliable);
    }
}

// Each active player gets the full list: three active among five known players make fifteen
// messages.
void HLK_Server::BroadcastPlayerList()
{
    for (int32_t i = 0; i < kSlots; ++i)
        if (m_slots[static_cast<size_t>(i)].active)
            SendPlayerList(i);
}

// Sends one player everything it needs to enter the game, in a fixed order: the map, the settings,
// the objects, the player's own stock and then the completion message. Only after that is the
// player marked as playing and given the queued gameplay messages.
void HLK_Server::SendWorld(int32_t slot)
{
    if (!IsValidSlot(slot))
        return;
    IHLK_ServerHost& host = IHLK_ServerHost::Get();
    HLK_PlayerSlot& player = SlotAt(slot);
    const uint64_t peer = player.storeId;
    ServerLog("Send world data to " + host.GetPersonaName(peer) + ".");
    // Cleared at the start, so that the next Update does not send the world again.
    player.worldWanted = false;
    const bool toHost = IsOwnClient(peer);
    auto send = [&](const NetMessages::Buffer& message, int32_t type = Store::kSendReliable) {
        Send(peer, message, type);
    };
    // A run of messages goes buffered and its last one flushes it.
    auto runType = [](size_t i, size_t n) {
        return i + 1 == n ? Store::kSendReliable : Store::kSendReliableWithBuffering;
    };
    HLK_WorldSnapshot world;
    const bool hasWorld = host.GetWorldSnapshot(world);
    if (hasWorld)
    {
        using HLK_ServerMessages::ChunkCount;
        using HLK_ServerMessages::kChunk;
        // Cuts n items into messages of at most kChunk. When n is twice kChunk plus 5 and makes
        // three messages, they start at 0, kChunk and twice kChunk, and the last one carries 5
        // items.
        auto chunks = [&](int64_t n, auto build) {
            const int32_t messages = ChunkCount(n);
            for (int32_t m = 0; m < messages; ++m)
            {
                const int32_t start = m * kChunk;
                send(build(start, static_cast<int32_t>(std::min<int64_t>(kChunk, n - start))));
            }
        };
        chunks(static_cast<int64_t>(world.blockTypes.size()), [&](int32_t start, int32_t count) {
            return HLK_ServerMessages::BlockTypes(world.blockTypes.data(), start, count);
        });
        // The count is held to both the world's area and the length of the array, so a mismatch
        // cannot lead to reading past the end. The cast comes before the product, which is then
        // made in 64 bits.
        const int64_t cells = world.cells ? std::min<int64_t>(static_cast<int64_t>(world.width) * world.height,
                                                              static_cast<int64_t>(world.cellCount))
                                          : 0;
        chunks(cells, [&](int32_t start, int32_t count) {
            return HLK_ServerMessages::WorldCells(world.width, world.height, world.cells, start, count);
        });
        // The background has a quarter as many cells as the world: 400 by 200 gives at most 80000
        // cells and 20000 background cells.
        const int64_t background = world.background
                                       ? std::min<int64_t>(static_cast<int64_t>(world.width) * world.height / 4,
                                                           static_cast<int64_t>(world.backgroundCount))
                                       : 0;
        chunks(background, [&](int32_t start, int32_t count) {
            return HLK_ServerMessages::BackgroundCells(world.width, world.height, world.background, start, count);
        });
        chunks(static_cast<int64_t>(world.regions.size()), [&](int32_t start, int32_t count) {
            return HLK_ServerMessages::Regions(world.regions.data(), start, count);
        });
        if (!toHost)
        {
            for (size_t i = 0; i < world.pairs.size(); ++i)
                send(HLK_ServerMessages::WorldPair(96, world.pairs[i].first, world.pairs[i].second),
                     runType(i, world.pairs.size()));
            for (size_t i = 0; i < world.trees.size(); ++i)
                send(HLK_ServerMessages::WorldPair(103, world.trees[i].first, world.trees[i].second),
                     runType(i, world.trees.size()));
        }
        send(HLK_ServerMessages::WorldState(world));
    }
    const std::string playerFile = GetPlayerFilePath(slot);
    // Looked up before the load, because the answer goes out with the settings and later tells a
    // missing file from one that fails to load.
    const bool hasPlayerFile = engFileSys::Instance()->IsFileExist(playerFile);
    send(HLK_ServerMessages::Settings(m_settings.params, hasPlayerFile));
    // Creatures, characters and the dynamic and placed entities, as the running game packs them.
    std::vector<NetMessages::Buffer> objects;
    std::vector<int32_t> sendTypes;
    host.CollectTypedWorldObjects(slot, objects, sendTypes);
    for (size_t i = 0; i < objects.size(); ++i)
        send(objects[i], i < sendTypes.size() ? sendTypes[i] : Store::kSendReliable);
    // A player new to this game has no file yet and starts afresh; only a file that does not
    // load is an error.
    if (!LoadPlayerState(playerFile, slot) && hasPlayerFile)
        ServerLog("Error loading player data for " + host.GetPersonaName(peer));
    // The player's stock: what it holds, and the world's stock it may see.
    const HLK_PlayerData& data = m_data[static_cast<size_t>(slot)];
    for (const HLK_WorldStock& resource : world.resources)
    {
        const HLK_PersonalResource* entry = nullptr;
        for (const HLK_PersonalResource& candidate : data.personalResources)
            if (candidate.resourceId == resource.resourceId)
            {
                entry = &candidate;
                break;
            }
        // A resource the player has no entry for counts as 0 held with both flags at 1.
        const int32_t count = entry ? entry->count : 0;
        const uint8_t flagA = entry ? entry->flagA : 1;
        const uint8_t flagB = entry ? entry->flagB : 1;
        // Skips what would tell the client nothing: none held, no world stock and flagA not 0.
        // Without an entry, a world stock of 0 is skipped, while one of 5 is sent as 0, 1, 1 and
        // 5. An entry whose flagA is 0 is sent even when both counts are 0.
        if (count <= 0 && resource.globalStock < 1 && flagA != 0)
            continue;
        send(HLK_ServerMessages::PlayerStock(resource.resourceId, count, flagA, flagB, resource.globalStock));
    }
    send(HLK_ServerMessages::WorldComplete());
    // From here DrainQueues includes the player, unless it is the host. The time noted below
    // starts the ten seconds that OnPlayerDisconnected waits for before it saves.
    player.clientState = HLK_ClientState::kPlaying;
    player.stateTime = host.GetEngineTime();
    if (!toHost)
    {
        // What burns now, and the speed the game runs at.
        std::vector<NetMessages::Buffer> fires;
        host.CollectBurningCells(fires);
        for (const NetMessages::Buffer& fire : fires)
            send(fire);
        send(HLK_ServerMessages::GameSpeed(host.GetAppliedSpeed()));
    }
    BroadcastPlayerList();
    // The test for an armed wave keeps a further join from scheduling another one. At difficulty 0
    // a join schedules none.
    if (GetDifficulty() != 0 && data.level >= host.GetWaveLevel() && !host.IsWaveArmed())
        host.ScheduleWave();
    int32_t active = 0;
    for (const HLK_PlayerSlot& s : m_slots)
        active += s.active ? 1 : 0;
    if (active >= 5)
        host.UnlockAchievement(62, "ACH_OVERPOPULATION");
}

// Ends the session through the ordinary leave path, so the player's state is saved under the same
// rule and its slot stays reserved. The refusal is addressed by id and can therefore follow the
// slot's clearing. The id is noted in m_kicked even when no active player has it.
void HLK_Server::Kick(uint64_t storeId)
{
    m_kicked.push_back(storeId);
    for (int32_t i = 0; i < kSlots; ++i)
    {
        if (!m_slots[static_cast<size_t>(i)].active || m_slots[static_cast<size_t>(i)].storeId != storeId)
            continue;
        ServerLog("Kicking player");
        OnPlayerDisconnected(i);
        Send(storeId, HLK_ServerMessages::Refused(HLK_RefuseReason::kKicked), Store::kSendReliable);
    }
}

// Takes effect at the next join, where OnConnectRequest searches this list; a player who is
// connected now stays until Kick is called.
void HLK_Server::Ban(uint64_t storeId)
{
    // The name the server keeps for the id (the store's display name when it keeps none).
    m_bans.push_back(HLK_BanEntry{storeId, GetSlotName(storeId)});
}

void HLK_Server::Unban(uint64_t storeId)
{
    auto it = std::find_if(m_bans.begin(), m_bans.end(),
                           [storeId](const HLK_BanEntry& entry) { return entry.storeId == storeId; });
    if (it != m_bans.end())
        m_bans.erase(it);
}

// Clears the slot of a player who is away; one still connected keeps its slot, and the call only
// notes the id. The stop at 0 is needed because that id would match an unused slot.
void HLK_Server::RemovePlayer(uint64_t storeId)
{
    m_removed.push_back(storeId);
    if (storeId == 0)
        return;
    for (int32_t i = 0; i < kSlots; ++i)
    {
        HLK_PlayerSlot& slot = SlotAt(i);
        if (slot.active || slot.storeId != storeId)
            continue;
        HLK_PlayerData& data = m_data[static_cast<size_t>(i)];
        // The player's warehouses, portals and blocks go, and what it held drops as one pack.
        IHLK_ServerHost::Get().RemovePlayerBelongings(i, data.personalResources);
        // The statistics are carried across the reset, while everything else in the record returns
        // to its defaults. The belongings had to be handled first, since they are read from this
        // record.
        const std::array<float, HLK_PlayerData::kStatistics> statistics = data.statistics;
        data = HLK_PlayerData{};
        data.statistics = statistics;
        // The file goes while the slot still holds its id. Clearing the id afterwards makes the
        // slot count as never used, so the next new player can take it.
        engFileSys::Instance()->DeleteFile(GetPlayerFilePath(i));
        slot.storeId = 0;
        BroadcastPlayerList();
        return;
    }
}

// Moves the server to play, after which Update starts sending worlds. The extra dwarfs are for a
// new creative game with unlimited resources; the test of m_loaded keeps a continued game from
// getting them again.
void HLK_Server::OnWorldCreated()
{
    SetState(HLK_ServerState::kPlay);
    const ServerInfo& params = m_settings.params;
    if (params.gameType == 1 && params.unlimitedResources != 0 && !m_loaded)
        IHLK_ServerHost::Get().SetExtraDwarfs(params.maxDwarfs);
}

// The local client is left out by its id, so without a running client nothing is sent at all.
void HLK_Server::OnFiveSecondsTick()
{
    const HLK_Client* client = HLK_Client::Running();
    if (!client)
        return;
    float timeLeft = 0.0f;
    float length = 0.0f;
    IHLK_ServerHost::Get().GetWaveCountdown(timeLeft, length);
    Relay(HLK_ServerMessages::WaveCountdown(timeLeft, length), client->GetOwnStoreId());
}

void HLK_Server::OnThirtySecondsTick()
{
    IHLK_ServerHost& host = IHLK_ServerHost::Get();
    const float seconds = host.GetPlayTime();
    // This has to come before the clamp, which lets a NaN through, and casting a NaN to an integer
    // is undefined. The upper bound lies below the 32-bit limit of 2147483647, so 3.0e9 becomes
    // 2000000000.
    if (!std::isfinite(seconds))
        return;
    if (HLK_Lobby* lobby = HLK_Lobby::Instance())
        lobby->SetTime(static_cast<int32_t>(std::clamp(seconds, 0.0f, 2.0e9f)));
}

// Sends the final statistics of each known player, including those who left, to all who are
// connected. The first pass finds the highest slot in use, so that its message can be marked as
// the last: with slots 0, 1 and 4 known, that is slot 4. The end flag is set before the save.
void HLK_Server::OnEndGame(bool result)
{
    m_endGame = !result;
    SaveServerState();
    int32_t last = -1;
    for (int32_t i = 0; i < kSlots; ++i)
        if (m_slots[static_cast<size_t>(i)].storeId != 0)
            last = i;
    for (int32_t i = 0; i < kSlots; ++i)
        if (m_slots[static_cast<size_t>(i)].storeId != 0)
            Relay(HLK_ServerMessages::EndStatistics(i == 0, i == last, i, result,
                                                    m_data[static_cast<size_t>(i)].statistics),
                  0);
}
