// The older network layer's shared state machine, sessions, receive loop, dispatcher and batches.
#include "Source/Game/net/NetworkBase.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/saves/StoreServices.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
// Runs one machine's side of a match on the older layer. Update reads the waiting packets in every
// state and Dispatch hands each to a handler by its id; only in kPlaying does it also turn the
// changes collected by the world and the enemy registry into messages and then empty the helper's
// queue. Most handlers that change the world hold a BaseQuiet while they do so. Entering kPlaying
// opens a session by setting a stored flag, EndSession clears it, and a flag found still set at
// the next start costs reputation.
void BaseLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }

int32_t BaseI32(const uint8_t* at) { return static_cast<int32_t>(NetMessages::GetU32(at)); }

// The achievement of a match reaching play.
constexpr int32_t kPlayingAchievement = 45;
// The parcel's place beside home: one or two columns to either side, one row up.
constexpr int32_t kParcelRowAbove = 1;

// Holds the network send switch pushed for a scope. The destructor pops it, so a handler that
// returns early still leaves the switch balanced; copying is deleted because a copy would pop
// twice for one push.
struct BaseQuiet
{
    BaseQuiet() { PushNetworkSendSwitch(); }
    ~BaseQuiet() { PopNetworkSendSwitch(); }
    BaseQuiet(const BaseQuiet&) = delete;
    BaseQuiet& operator=(const BaseQuiet&) = delete;
};

// Id 0 stands for no object. Null comes back for that, for a registry that does not exist yet and
// for an unknown id, so callers must expect it.
IEnemyBase* BaseFindObject(uint64_t id)
{
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    return registry && id != 0 ? registry->FindById(id) : nullptr;
}

// Cells received from another machine pass through here before they are used. A world 100 wide
// takes columns 0 to 99.
bool BaseInGrid(const IHLK_ClientWorld& world, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < world.GetWidth() && y < world.GetHeight();
}
} // namespace

NetworkBase::NetworkBase() { m_common.SetOlderLayerRules(true); }
NetworkBase::~NetworkBase() = default;

void NetworkBase::Start()
{
    m_running = true;
    SetState(kStarted);
}

void NetworkBase::SetState(int32_t state)
{
    // Setting the current state again does nothing. Without this a second kPlaying would begin
    // another session, find the flag of the first one set and lower the reputation.
    if (state == m_state)
        return;
    m_state = state;
    switch (state)
    {
    case kReadySync: BaseLog("change state to READY_SYNC"); break;
    case kSynchronizeWorldData: BaseLog("change state to SYNCHRONIZE_WORLD_DATA"); break;
    case kPlaying: BaseLog("change state to PLAYING"); break;
    default: break;
    }
    if (state != kPlaying)
        return;
    BeginSession();
    StoreAchievements::SetAchievement(kPlayingAchievement, StoreAchievements::kAchievementKeys[kPlayingAchievement],
                                      false);
}

// The flag lives in the store's stats, so it outlasts the program. No backend or a failed read
// counts as not set.
bool NetworkBase::IsSessionFlagSet() const
{
    Store::IStoreBackend* backend = Store::Backend();
    int32_t value = 0;
    return backend && backend->GetStat(Store::GetCurrentUser(), kSessionFlagStat, value) && value > 0;
}

void NetworkBase::SetSessionFlag(int32_t value)
{
    // Stored at once: a program that ends during the match must leave the flag set for the next.
    if (Store::IStoreBackend* backend = Store::Backend();
        backend && backend->SetStat(Store::GetCurrentUser(), kSessionFlagStat, value))
        backend->StoreStats(Store::GetCurrentUser());
}

void NetworkBase::BeginSession()
{
    BaseLog("Begin multiplayer session.");
    // The old flag must be read before it is set below, or every session would look like one that
    // follows a broken one.
    if (IsSessionFlagSet())
    {
        BaseLog("Last multiplayer session is not ended correctly. Decrement reputation.");
        if (Lobby* lobby = Lobby::Instance())
            lobby->DecreaseReputation();
    }
    SetSessionFlag(1);
}

void NetworkBase::EndSession()
{
    // Only an open session earns reputation, so a second call changes nothing.
    if (!IsSessionFlagSet())
        return;
    SetSessionFlag(0);
    BaseLog("Success end multiplayer session.");
    if (Lobby* lobby = Lobby::Instance())
        lobby->IncreaseReputation();
}

uint64_t NetworkBase::GetLocalStoreId() const { return Store::GetCurrentUser(); }

// The leading colons pick the free function; without them the method would call itself without
// end.
void NetworkBase::SetPlayedWith(uint64_t peer) { ::SetPlayedWith(peer); }

// Packs two words behind the id: a at bytes 1-4 and b at 5-8, which makes 9 bytes. The message
// goes through the helper instead of SendReliable.
void NetworkBase::SendPair(int32_t a, int32_t b)
{
    NetMessages::Buffer message = NetMessages::MakeMessage(54, 9);
    NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(a));
    NetMessages::PutU32(message.bytes.get() + 5, static_cast<uint32_t>(b));
    NetworkHelper::Push(std::move(message), false);
}

void NetworkBase::ReceiveLoop()
{
    NetMessages::ReceiveLoop(
        NetMessages::Layer::Older, [this](uint64_t sender) { return IsExpectedSender(sender); },
        [this](uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender) { Dispatch(id, data, size, sender); });
}

void NetworkBase::Update(float dt)
{
    (void)dt;
    ReceiveLoop();
    // Outside play nothing is sent from here; what the world, the registry and the helper have
    // collected is left for a later frame in kPlaying.
    if (m_state != kPlaying)
        return;
    SendBatches();
    DrainHelperQueues();
}

// Sends each fixed-size record as a message of its own, the id first and the record from byte 1.
// The records must lie back to back: with a size of 27, the second is read from offset 27 and each
// message is 28 bytes long. A count of 0 sends nothing, so the null pointer the callers pass for
// an empty batch is never read.
void NetworkBase::SendRecords(uint8_t id, const uint8_t* records, size_t recordSize, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        NetMessages::Buffer message = NetMessages::MakeMessage(id, static_cast<uint32_t>(recordSize + 1));
        std::copy(records + i * recordSize, records + (i + 1) * recordSize, message.bytes.get() + 1);
        // The last message alone passes true, which stands for send type 2 (see DrainHelperQueues)
        // and flushes the reliable ones buffered before it.
        SendReliable(message.data(), message.size, i + 1 == count);
    }
}

// Works through the batches in a fixed order, clearing each list after its messages so that
// nothing goes out twice. Batches 1, 2 and 6 to 10 come from the world by TakePending, 3 to 5 from
// the enemy registry, which is skipped when none exists.
void NetworkBase::SendBatches()
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (world)
        world->TakePending(m_batches);
    // 1. Dropped objects whose state changed: the record, then the sender's slot at 92-95.
    for (size_t i = 0; i < m_batches.droppedCreated.size(); ++i)
    {
        NetMessages::Buffer message = NetMessages::MakeMessage(25, 96);
        std::copy(m_batches.droppedCreated[i].begin(), m_batches.droppedCreated[i].end(), message.bytes.get() + 1);
        // Written after the copy, so that the local slot stands here whatever the record holds at
        // these bytes.
        NetMessages::PutU32(message.bytes.get() + 92, static_cast<uint32_t>(m_localSlot));
        SendReliable(message.data(), message.size, i + 1 == m_batches.droppedCreated.size());
    }
    m_batches.droppedCreated.clear();
    // 2. Dropped objects that moved.
    SendRecords(24, m_batches.droppedMoved.empty() ? nullptr : m_batches.droppedMoved[0].data(), 27,
                m_batches.droppedMoved.size());
    m_batches.droppedMoved.clear();
    if (EnemyManager* registry = EnemyManager::InstanceIfExists())
    {
        // 3. Object states, five to a message; the last message holds what is left.
        std::vector<EnemyManager::StateRecord>& states = registry->GetStateRecords();
        for (size_t first = 0; first < states.size(); first += kStateRecordsPerMessage)
        {
            const size_t n = std::min<size_t>(kStateRecordsPerMessage, states.size() - first);
            // The length is fixed: the id, five places of 32 bytes at 1-160 and the count at 161.
            // Twelve states give three messages with counts 5, 5 and 2; unused places stay zero,
            // and the reader goes by the count.
            NetMessages::Buffer message = NetMessages::MakeMessage(27, 162);
            for (size_t r = 0; r < n; ++r)
                std::copy(states[first + r].begin(), states[first + r].end(), message.bytes.get() + 1 + 32 * r);
            message.bytes[161] = static_cast<uint8_t>(n);
            SendUnreliable(message.data(), message.size, true);
        }
        states.clear();
        // 4. Position records, from the end, each with the session clock.
        std::vector<EnemyManager::PositionRecord>& positions = registry->GetPositionRecords();
        // Read once, so that all position records of this frame carry the same time.
        const float clock = IHLK_ClientHost::Get().GetSessionClock();
        for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        {
            NetMessages::Buffer message = NetMessages::MakeMessage(28, 21);
            NetMessages::PutF32(message.bytes.get() + 1, clock);
            std::copy(it->begin(), it->end(), message.bytes.get() + 5);
            SendUnreliable(message.data(), message.size, true);
        }
        positions.clear();
        // 5. The registry's own messages.
        std::vector<EnemyManager::QueuedMessage>& queued = registry->GetQueuedMessages();
        for (size_t i = 0; i < queued.size(); ++i)
        {
            const std::vector<uint8_t>& bytes = queued[i].bytes;
            // An empty message has no id byte to send.
            if (bytes.empty())
                continue;
            if (!queued[i].reliable)
                SendUnreliable(bytes.data(), static_cast<uint32_t>(bytes.size()), queued[i].sendAtOnce);
            else
                SendReliable(bytes.data(), static_cast<uint32_t>(bytes.size()), i + 1 == queued.size());
        }
        queued.clear();
    }
    // 6. Cell flags not yet sent.
    size_t unsent = 0;
    // Counted beforehand, because entries already sent are skipped and the last index need not be
    // the last message. With sent, unsent, unsent, sent the count is 2, and the third entry
    // carries the flush.
    for (const HLK_PendingBatches::CellFlags& change : m_batches.cellFlags)
        unsent += change.sent ? 0 : 1;
    size_t sent = 0;
    for (HLK_PendingBatches::CellFlags& change : m_batches.cellFlags)
    {
        if (change.sent)
            continue;
        change.sent = true;
        NetMessages::Buffer message = NetMessages::MakeMessage(26, 12);
        NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(change.x));
        NetMessages::PutU32(message.bytes.get() + 5, static_cast<uint32_t>(change.y));
        // The low 16 bits of the flags, low byte first: 0x0120 goes out as 0x20, 0x01.
        message.bytes[9] = static_cast<uint8_t>(change.flags);
        message.bytes[10] = static_cast<uint8_t>(change.flags >> 8);
        message.bytes[11] = change.value;
        SendReliable(message.data(), message.size, ++sent == unsent);
    }
    m_batches.cellFlags.clear();
    // 7. Block attacks: the attacker at 1-8 and in the record's own copy, 17-24 left 0.
    const auto& attacks = m_batches.blockAttacks;
    for (size_t i = 0; i < attacks.size(); ++i)
    {
        NetMessages::Buffer message = NetMessages::MakeMessage(32, 49);
        std::copy(attacks[i].begin(), attacks[i].begin() + 8, message.bytes.get() + 1);
        std::copy(attacks[i].begin(), attacks[i].begin() + 8, message.bytes.get() + 9);
        // Bytes 8-15 of the record are left out, so 17-24 keep the zeros of MakeMessage;
        // OnBlockAttack ignores a message with anything else there. It reads the cell from 25 and
        // 29, where this copy begins.
        std::copy(attacks[i].begin() + 16, attacks[i].end(), message.bytes.get() + 25);
        SendReliable(message.data(), message.size, i + 1 == attacks.size());
    }
    m_batches.blockAttacks.clear();
    // 8. Block effects (quakes): cell x, cell y and kind.
    const auto& effects = m_batches.blockEffects;
    for (size_t i = 0; i < effects.size(); ++i)
    {
        NetMessages::Buffer message = NetMessages::MakeMessage(33, 13);
        // The three words land at bytes 1, 5 and 9, which fills the 13 bytes.
        for (size_t k = 0; k < 3; ++k)
            NetMessages::PutU32(message.bytes.get() + 1 + 4 * k, static_cast<uint32_t>(effects[i][k]));
        SendReliable(message.data(), message.size, i + 1 == effects.size());
    }
    m_batches.blockEffects.clear();
    // 9. Placed entities.
    SendRecords(34, m_batches.itemEntities.empty() ? nullptr : m_batches.itemEntities[0].data(), 82,
                m_batches.itemEntities.size());
    m_batches.itemEntities.clear();
    // 10. Shared sounds.
    const auto& sounds = m_batches.sounds;
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        NetMessages::Buffer message = NetMessages::MakeMessage(38, 13);
        NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(sounds[i].id));
        NetMessages::PutF32(message.bytes.get() + 5, sounds[i].x);
        NetMessages::PutF32(message.bytes.get() + 9, sounds[i].y);
        SendReliable(message.data(), message.size, i + 1 == sounds.size());
    }
    m_batches.sounds.clear();
}

// Passes the helper's queued messages to this layer's own send methods, which pick the recipients.
// The queue's send types become flags: 0 and 1 are unreliable without and with the no-delay flag,
// 2 and 3 reliable.
void NetworkBase::DrainHelperQueues()
{
    NetworkHelper::GetQueue().Drain([this](const uint8_t* data, uint32_t size, int32_t sendType) {
        switch (sendType)
        {
        case 0: SendUnreliable(data, size, false); break;
        case 1: SendUnreliable(data, size, true); break;
        // Drain gives type 2 to the last reliable entry only, so just that one asks for the flush.
        default: SendReliable(data, size, sendType == 2); break;
        }
    });
}

// Splits a parcel into messages of at most ten ids, with the count at 1-4 and the ids from 5. For
// 23 items the counts are 10, 10 and 3; an empty list gives no message. OnParcel delivers each
// message by itself, so a long list arrives as several parcels.
std::vector<NetMessages::Buffer> NetworkBase::ParcelMessages(const std::vector<int32_t>& items)
{
    std::vector<NetMessages::Buffer> messages;
    for (size_t first = 0; first < items.size(); first += kParcelIdsPerMessage)
    {
        const size_t n = std::min<size_t>(kParcelIdsPerMessage, items.size() - first);
        NetMessages::Buffer message = NetMessages::MakeMessage(62, 45);
        NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i)
            NetMessages::PutU32(message.bytes.get() + 5 + 4 * i, static_cast<uint32_t>(items[first + i]));
        messages.push_back(std::move(message));
    }
    return messages;
}

// Settles the objects of one player slot, or of every slot when slot is -1. Remote dwarfs and
// player towers are removed; the others stay in the world and have their identity flag set to 0.
void NetworkBase::ReleaseRemoteCreatures(int32_t slot)
{
    EnemyManager* registry = EnemyManager::InstanceIfExists();
    if (!registry)
        return;
    // Removal may change the registry's list; act on a copy.
    const std::vector<IEnemyBase*> objects = registry->GetActive();
    for (IEnemyBase* object : objects)
    {
        if (!object || (slot != -1 && object->GetOwnerPlayerIndex() != slot))
            continue;
        if (object->IsAnyType({kRemoteDwarfType, kPlayerTowerType}))
        {
            object->Remove();
            continue;
        }
        // Flag 0 is what OnOwnerChange gives an object owned by the local slot, so the object now
        // counts as this machine's. Its owner index is left as it was.
        if (GameObject* owner = object->GetGameObject())
            if (BaseIdentifierItem* identity = owner->GetIdentity())
                identity->SetFlag(0);
    }
}

void NetworkBase::ShowPartnerLost()
{
    // Only a war match is over when the partner is gone; the banner shows in every kind of match.
    if (MatchKind == MatchStatistics::kMatchWar)
        MatchOverFlag = true;
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    host.ShowBanner(host.Localize("Disconnect"));
}

void NetworkBase::OnGameEvent(const NetworkHelper::SentGameEvent& event)
{
    // Other kinds are dropped here without a message.
    if (event.kind == 3 || event.kind == 5)
        IMatchNetHost::Get().OnGameEvent(event.kind, event.x, event.y, event.value);
}

// Routes one packet by its id. Several handlers read fixed offsets and ignore size, so the packet
// must already have passed the receive loop's check of the shortest length. Ids without a case are
// ignored.
void NetworkBase::Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)
{
    if (!data || size == 0 || data[0] != id)
        return;
    switch (id)
    {
    case 5: ShowPartnerLost(); break;
    case 24:
    case 25:
    case 28:
    case 29:
    case 30:
    case 34:
    case 35:
    case 36:
    case 37:
    case 41:
    case 42:
    case 43:
    case 46:
    case 49:
    case 50:
    case 51:
    case 58:
    case 63: ApplyCommon(id, data, size, sender); break;
    case 27: OnObjectStates(data, size); break;
    case 31: OnDwarf(data, size); break;
    case 32: OnBlockAttack(data, size); break;
    case 33:
        if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld())
        {
            BaseQuiet quiet;
            world->ApplyBlockEffect(data, size);
        }
        break;
    case 38: OnSound(data, size); break;
    case 40:
        // The event is declared in the condition and used only when the packet could be read into
        // it.
        if (NetworkHelper::SentGameEvent event; NetworkHelper::ReadGameEvent(data, size, event))
        {
            BaseQuiet quiet;
            OnGameEvent(event);
        }
        break;
    case 52: OnOwnerChange(data, size); break;
    case 53: OnDefeatNotice(data, size); break;
    case 55:
    case 56: OnSpotOff(id, data, size); break;
    case 57: MatchStatistics::ApplyPartnerTotal(data, size); break;
    case 60: OnPeerCell(data, size); break;
    case 62: OnParcel(data, size); break;
    default: break;
    }
}

void NetworkBase::OnObjectStates(const uint8_t* data, uint32_t size)
{
    // The count may claim no more records than the message holds.
    const uint32_t count = data[161];
    if (count > static_cast<uint32_t>(kStateRecordsPerMessage) || size < 162)
        return;
    BaseQuiet quiet;
    for (uint32_t r = 0; r < count; ++r)
    {
        const uint8_t* record = data + 1 + 32 * r;
        IEnemyBase* object = BaseFindObject(NetMessages::GetU64(record));
        if (!object)
            continue;
        // The object expects a whole message, so each record is put behind an id byte again: 1 +
        // 32 makes 33 bytes. Objects unknown here are skipped and the remaining records still
        // apply.
        uint8_t single[33];
        single[0] = 27;
        std::copy(record, record + 32, single + 1);
        object->HandleNetMessage(single, sizeof single);
    }
}

void NetworkBase::OnDwarf(const uint8_t* data, uint32_t size)
{
    constexpr uint32_t kDwarfSize = 129;
    // A packet that is too short is given id 0, so it leaves below before any other field is read.
    const uint64_t id = size >= kDwarfSize ? NetMessages::GetU64(data + 1) : 0;
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (id == 0 || !world)
        return;
    BaseQuiet quiet;
    IEnemyBase* known = BaseFindObject(id);
    // Byte 9 tells an announcement, which creates the dwarf, from a message about an existing one.
    if (data[9] != 0)
    {
        // A dwarf already known here is not made twice (a repeated announcement).
        if (known)
            return;
        // The partner's colour travels with the dwarf: red, green and blue in bits 16-23, 8-15, 0-7.
        IEnemyBase* dwarf = world->SpawnNetDwarf(data[125] == 1, BaseI32(data + 117) & 0xFFFFFF, data[126] != 0, id);
        if (!dwarf)
            return;
        // Later messages find the dwarf by this id. It is set before the dwarf takes its state
        // from the same message and before the registry is sorted.
        dwarf->SetNetworkId(id);
        dwarf->HandleNetMessage(data, size);
        if (const EnemyManager* registry = EnemyManager::InstanceIfExists())
            registry->SortRegistry();
        return;
    }
    // Without an earlier announcement there is nothing to change, and no dwarf is made from an
    // update.
    if (!known)
        return;
    // Byte 10 asks for removal; otherwise the dwarf reads the whole message itself.
    if (data[10] != 0)
        known->Remove();
    else
        known->HandleNetMessage(data, size);
}

void NetworkBase::OnBlockAttack(const uint8_t* data, uint32_t size)
{
    (void)size;
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    const int32_t x = BaseI32(data + 25);
    const int32_t y = BaseI32(data + 29);
    // Dropped are attacks with a non-zero word at 17-24, the marker for no cell and cells outside
    // the grid.
    if (!world || NetMessages::GetU64(data + 17) != 0 || (x == InvalidCellPosition.x && y == InvalidCellPosition.y) ||
        !BaseInGrid(*world, x, y))
        return;
    BaseQuiet quiet;
    // An attacker unknown here does not stop the attack: the call is then made with null.
    world->AttackBlock(BaseFindObject(NetMessages::GetU64(data + 1)), x, y);
}

void NetworkBase::OnSound(const uint8_t* data, uint32_t size)
{
    (void)size;
    const float x = NetMessages::GetF32(data + 5);
    const float y = NetMessages::GetF32(data + 9);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // A sound in a cell this player has not uncovered stays silent.
    if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld(); world && world->GetCellSize() > 0)
    {
        // Floor and not a cast, which would round -0.5 to column 0. The range is tested as float
        // too, since converting a float too large for int32_t is undefined.
        const float cx = std::floor(x / static_cast<float>(world->GetCellSize()));
        const float cy = std::floor(y / static_cast<float>(world->GetCellSize()));
        if (cx >= 0.0f && cy >= 0.0f && cx < static_cast<float>(world->GetWidth()) &&
            cy < static_cast<float>(world->GetHeight()))
            if (const WorldCell* cell =
                    world->CellAt(static_cast<int32_t>(cy) * world->GetWidth() + static_cast<int32_t>(cx));
                cell && (cell->flags & CellFlags::kHidden))
                return;
    }
    IHLK_ClientHost::Get().PlaySound(BaseI32(data + 1), x, y);
}

// Gives an object to the player slot in bytes 9-12. An object not known here is ignored, and one
// without a game object or identity changes its owner index only.
void NetworkBase::OnOwnerChange(const uint8_t* data, uint32_t size)
{
    (void)size;
    IEnemyBase* object = BaseFindObject(NetMessages::GetU64(data + 1));
    if (!object)
        return;
    const int32_t slot = BaseI32(data + 9);
    object->SetOwnerPlayerIndex(slot);
    if (GameObject* owner = object->GetGameObject())
        if (BaseIdentifierItem* identity = owner->GetIdentity())
            identity->SetFlag(slot == m_localSlot ? 0 : 1);
}

void NetworkBase::OnDefeatNotice(const uint8_t* data, uint32_t size)
{
    (void)size;
    // A zero in byte 1 means there is no defeat to report.
    if (data[1] == 0)
        return;
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    host.ShowBanner(host.Localize("OpponentDeath"));
    {
        BaseQuiet quiet;
        IMatchNetHost::Get().ClearPeerCellFlags();
    }
    BaseLog("Opponent death.");
    // The result and the end screen belong to war matches; in other kinds the match goes on after
    // the banner.
    if (MatchKind != MatchStatistics::kMatchWar)
        return;
    // Set first, so that the result is in place when the end of the match is shown.
    MatchResult = MatchStatistics::kResultVictory;
    IMatchNetHost::Get().ShowMatchEnd();
}

// Serves ids 55 and 56, which share one layout with the cell at 1-8 and differ only in which spot
// is switched off. Any id but 55 would count as the second, so Dispatch passes just these two.
void NetworkBase::OnSpotOff(uint8_t id, const uint8_t* data, uint32_t size)
{
    (void)size;
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    const int32_t x = BaseI32(data + 1);
    const int32_t y = BaseI32(data + 5);
    if (!world || !BaseInGrid(*world, x, y))
        return;
    BaseQuiet quiet;
    if (id == 55)
        IMatchNetHost::Get().DeactivateSpot(x, y);
    else
        IMatchNetHost::Get().DeactivateSecondSpot(x, y);
}

// Notes a cell named by the other machine, as long as a world exists and the cell lies in its
// grid.
void NetworkBase::OnPeerCell(const uint8_t* data, uint32_t size)
{
    (void)size;
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    const int32_t x = BaseI32(data + 1);
    const int32_t y = BaseI32(data + 5);
    if (!world || !BaseInGrid(*world, x, y))
        return;
    IMatchNetHost::Get().AddPeerCell(x, y);
}

void NetworkBase::OnParcel(const uint8_t* data, uint32_t size)
{
    // The count is held to the message's own length and to its ten places.
    const int32_t count = BaseI32(data + 1);
    // Whole ids that fit behind the five leading bytes: a size of 45 gives 10, a size of 17 gives
    // 3. Signed 64-bit arithmetic keeps a size below 5 from wrapping to a huge number.
    const int64_t room = (static_cast<int64_t>(size) - 5) / 4;
    if (count < 0 || count > kParcelIdsPerMessage || count > room)
        return;
    std::vector<int32_t> items;
    items.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        items.push_back(BaseI32(data + 5 + 4 * i));
    int32_t homeX = 0;
    int32_t homeY = 0;
    IMatchNetHost::Get().GetHomeCell(homeX, homeY);
    // Side and distance are drawn here, on the receiving machine, and the parcel never lands in
    // the home column itself. With home at 50, 30, side -1 and distance 2 it is delivered to 48,
    // 29.
    const int32_t side = Random::Int(2) == 0 ? -1 : 1;
    const int32_t distance = 1 + Random::Int(2);
    BaseQuiet quiet;
    IMatchNetHost::Get().DeliverParcel(homeX + side * distance, homeY - kParcelRowAbove, items);
}
