// The server's handling of every message id: answered, applied to the host's world, relayed to
// the other players or dropped. Each packet is checked against its id's shortest length before
// a field is read, and a sender without an active slot may only greet, ask to join, leave or ping.
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/HLK_ServerMessages.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"

#include <algorithm>
#include <cmath>

namespace
{
using NetMessages::GetF32;
using NetMessages::GetU32;
using NetMessages::GetU64;

// Decides what the server does with each incoming message. A packet passes the id, length and slot
// checks, then goes to the shared handling if the host's own client runs and did not send it, and
// last to a table that drops it, relays it or picks a handler. Handlers read fields at fixed
// offsets and rely on the length check made before them. They change the host's world through
// IHLK_ServerHost and the per-slot records in m_data, then send the outcome to the players
// concerned. Technology votes and presence counts are worked out from those stored records.
void ServerDispatchLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
// Keeps the 32 bits and reads them as signed, so the bytes of 0xFFFFFFFF give -1.
int32_t ReadI32(const uint8_t* at) { return static_cast<int32_t>(GetU32(at)); }

// What the table does with an id.
enum class ServerHandling : uint8_t
{
    // Has to stay the first enumerator: the table starts zeroed, and zero must mean that an id not
    // listed is dropped.
    Dropped,
    Relayed,
    Handled,
};

constexpr std::array<ServerHandling, 256> BuildServerHandling()
{
    std::array<ServerHandling, 256> t{};
    for (int id = 23; id <= 32; ++id)
        t[id] = ServerHandling::Relayed;
    for (int id : {34, 35, 36, 37, 38, 41, 42, 43, 44, 46, 49, 50, 51, 58, 60, 63, 82, 88, 100, 104})
        t[id] = ServerHandling::Relayed;
    for (int id : {4, 17, 18, 21, 22, 40, 65, 69, 70, 75, 76, 77, 80, 83, 84, 85, 86, 87, 90, 92, 94, 95, 97, 99, 101})
        t[id] = ServerHandling::Handled;
    return t;
}
constexpr std::array<ServerHandling, 256> kServerHandling = BuildServerHandling();

// The ids a peer without an active slot may send: the greeting, the join request, the leave
// notice and the ping of the server list.
bool ServerStrangerMaySend(uint8_t id) { return id == 64 || id == 65 || id == 67 || id == 90; }

// The switch of world changes sending messages of their own, off while a handler applies one.
struct DispatchQuiet
{
    // The destructor sets the flag to true whatever it was before, so two of these must not be
    // nested: the end of the inner one would switch the messages on for the rest of the outer one.
    DispatchQuiet() { NetNotifyFlag = false; }
    ~DispatchQuiet() { NetNotifyFlag = true; }
    DispatchQuiet(const DispatchQuiet&) = delete;
    DispatchQuiet& operator=(const DispatchQuiet&) = delete;
};
} // namespace

void HLK_Server::Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)
{
    // The first byte of a packet repeats its id, so field offsets in the handlers start at 1.
    if (!data || size == 0 || data[0] != id)
        return;
    // A minimum of zero marks an id the server does not accept. A new handler that reads further
    // into the packet needs its minimum raised as well, since the handlers do not look at the size
    // again for their fixed fields.
    const uint32_t minimum = HLK_ServerMessages::MinLength(id);
    if (minimum == 0 || size < minimum)
        return;
    const int32_t slot = FindSlotById(sender);
    if (slot < 0 && !ServerStrangerMaySend(id))
        return;
    // The host's own client applies nothing (its host-applies flag): the server applies the shared
    // messages of the other players to the one world.
    if (HLK_Client::Running() && !IsOwnClient(sender))
        HLK_Common::Dispatch(id, data, size, sender);
    // Comes after the shared handling, so an id outside this range has still been offered to it.
    if (id < 4 || id > 104)
        return;
    switch (kServerHandling[id])
    {
    case ServerHandling::Dropped: return;
    case ServerHandling::Relayed: Relay(data, size, sender); return;
    case ServerHandling::Handled: break;
    }
    IHLK_ServerHost& host = IHLK_ServerHost::Get();
    // Both pointers are null for a sender without a slot. Of the ids such a sender may use, only
    // 65 and 90 are marked as handled, and neither case touches the pointers. Letting another
    // handled id through ServerStrangerMaySend requires the same of its case.
    HLK_PlayerSlot* player = slot >= 0 ? &SlotAt(slot) : nullptr;
    HLK_PlayerData* records = slot >= 0 ? &m_data[static_cast<size_t>(slot)] : nullptr;
    switch (id)
    {
    // Names 0 as the sender, unlike the ids relayed by the table, which name the real one.
    case 4: Relay(data, size, 0); break;
    case 17: Send(sender, HLK_ClientMessages::Bare(HLK_MessageId::kPing), Store::kSendReliable); break;
    case 18:
    {
        float clock = 0.0f;
        float phaseTime = 0.0f;
        int32_t phase = 0;
        host.GetClock(clock, phaseTime, phase);
        Send(sender, HLK_ServerMessages::Clock(clock, phaseTime, phase), Store::kSendReliable);
        break;
    }
    case 21: host.SummonRain(data, size); break;
    case 22:
        // A non-zero byte 31 sends the packet to the host's own client alone. Without that client,
        // or with a zero byte, it is relayed like an ordinary message.
        if (data[31] != 0 && HLK_Client::Running())
            Send(HLK_Client::Running()->GetOwnStoreId(), data, size, Store::kSendReliable);
        else
            Relay(data, size, sender);
        break;
    case 40:
        // Checked before both steps, so a position that is infinite or no number reaches neither
        // the host's water nor the other players.
        if (!std::isfinite(GetF32(data + 5)) || !std::isfinite(GetF32(data + 9)) || !std::isfinite(GetF32(data + 13)))
            return;
        ApplyGameEvent(data);
        Relay(data, size, sender);
        break;
    case 65: OnConnectMessage(data, size, sender); break;
    case 69: player->worldWanted = true; break;
    case 70:
        player->clientState = ReadI32(data + 1);
        // Stamped with the server's own engine time, so the age of a state does not depend on the
        // sender's clock.
        player->stateTime = host.GetEngineTime();
        break;
    case 75: OnStockChange(data); break;
    case 76:
    {
        const uint64_t creature = GetU64(data + 1);
        // Lives to the end of this case's block, which covers the host call and nothing after it.
        DispatchQuiet quiet;
        host.ApplyCreatureMessage(creature, data, size);
        break;
    }
    case 77: OnPersonalResource(data, slot); break;
    case 80: OnTakeOne(data, sender); break;
    case 83: OnPlaceEntity(data, slot, sender); break;
    case 84:
        // Emptied first, so the list always ends with exactly kFastPanel entries instead of
        // growing with each message. The values lie four bytes apart from offset 1: 1, 5, 9 and so
        // on.
        records->fastPanel.clear();
        for (int i = 0; i < HLK_PlayerData::kFastPanel; ++i)
            records->fastPanel.push_back(ReadI32(data + 1 + 4 * i));
        break;
    case 85: OnLevel(data, slot); break;
    case 86: OnExperienceShare(data, sender); break;
    case 87: OnTechnology(data, slot); break;
    case 90: Send(sender, HLK_ServerMessages::PingAnswer(GetF32(data + 1)), Store::kSendReliable); break;
    case 92: records->personalResources.clear(); break;
    case 94: records->value94 = ReadI32(data + 1); break;
    case 95: OnCreatureControl(data, sender); break;
    case 97: OnStatistic(data, slot); break;
    case 99: OnCreatureState(data, sender); break;
    case 101: OnPresence(data, slot); break;
    default: break;
    }
}

void HLK_Server::OnConnectMessage(const uint8_t* data, uint32_t size, uint64_t sender)
{
    HLK_ServerMessages::ConnectRequestMsg request;
    if (!HLK_ServerMessages::ReadConnectRequest(data, size, request))
        return;
    // Only this machine's own client may skip the password: any other peer could set the byte.
    const bool exempt = request.exempt && IsOwnClient(sender);
    // Worked out for the exempt client too; the result only decides for the others.
    const bool proven = CheckPasswordProof(request.proof, sender);
    if (!exempt && !proven)
    {
        ServerDispatchLog("Password incorrect.");
        Refuse(sender, HLK_RefuseReason::kWrongPassword);
        return;
    }
    // The request fields go on only after the password step, so a refused peer never reaches the
    // slot handling.
    OnConnectRequest(sender, request.ticket, request.ticketLength, request.requestByte, request.name);
}

void HLK_Server::OnStockChange(const uint8_t* data)
{
    const int32_t index = ReadI32(data + 1);
    const int32_t delta = ReadI32(data + 5);
    int32_t stock = 0;
    int32_t resourceId = 0;
    if (!IHLK_ServerHost::Get().GetStock(index, stock, resourceId))
        return;
    // In 64 bits: a sum that leaves the stock's 32 bits is refused like a negative one.
    const int64_t result = static_cast<int64_t>(stock) + delta;
    // With a stock of 10, a delta of -4 stores 6 and is announced, while -11 is dropped whole:
    // nothing is stored and nobody is told.
    if (result < 0 || result > INT32_MAX)
        return;
    IHLK_ServerHost::Get().SetStock(index, static_cast<int32_t>(result));
    Relay(HLK_ServerMessages::ResourceCount(index, static_cast<int32_t>(result), delta, ReadI32(data + 9),
                                            ReadI32(data + 13)),
          0);
}

void HLK_Server::OnTakeOne(const uint8_t* data, uint64_t sender)
{
    const int32_t index = ReadI32(data + 9);
    int32_t stock = 0;
    int32_t resourceId = 0;
    // The test for a positive stock keeps the subtraction below from going under zero. A request
    // against an empty stock gets no answer.
    if (!IHLK_ServerHost::Get().GetStock(index, stock, resourceId) || stock <= 0)
        return;
    IHLK_ServerHost::Get().SetStock(index, stock - 1);
    Relay(HLK_ServerMessages::ResourceCount(resourceId, stock - 1, -1, 0, 0), 0);
    // Besides the general count, the sender gets an answer of its own that carries back the values
    // it sent at offsets 1, 5 and 13, next to the resource's id.
    Send(sender,
         HLK_ServerMessages::TakeOneAnswer(ReadI32(data + 1), ReadI32(data + 5), resourceId, ReadI32(data + 13)),
         Store::kSendReliable);
}

// Keeps one entry per resource id in the sender's record. The count in the message is a new total
// that replaces the old one; it is not added.
void HLK_Server::OnPersonalResource(const uint8_t* data, int32_t slot)
{
    std::vector<HLK_PersonalResource>& resources = m_data[static_cast<size_t>(slot)].personalResources;
    const int32_t resourceId = ReadI32(data + 1);
    auto entry = std::find_if(resources.begin(), resources.end(),
                              [resourceId](const HLK_PersonalResource& r) { return r.resourceId == resourceId; });
    if (entry == resources.end())
    {
        resources.push_back(HLK_PersonalResource{resourceId});
        // Adding to the vector may move its storage, so the iterator is taken anew.
        entry = resources.end() - 1;
    }
    entry->count = ReadI32(data + 5);
    entry->flagA = data[9];
    entry->flagB = data[10];
}

void HLK_Server::OnPlaceEntity(const uint8_t* data, int32_t slot, uint64_t sender)
{
    const uint64_t networkId = GetU64(data + 1);
    const uint32_t templateHash = GetU32(data + 9);
    const float x = GetF32(data + 13);
    const float y = GetF32(data + 17);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // Joins two bytes, low byte first, and passes them through a signed 16-bit type so that
    // negative variants survive: FF FF becomes 65535 and then -1.
    const int32_t variant = static_cast<int16_t>(static_cast<uint16_t>(data[21] | data[22] << 8));
    // Starts as the requested template, which is what the others are told if the host leaves the
    // value unchanged.
    uint32_t shownHash = templateHash;
    {
        // The inner block ends the quiet period before the relay below, and an early return from
        // it also switches the world's messages back on.
        DispatchQuiet quiet;
        if (!IHLK_ServerHost::Get().PlaceEntity(templateHash, x, y, slot, networkId, variant, shownHash))
            return;
    }
    NetMessages::Buffer message = NetMessages::MakeMessage(34, 83);
    uint8_t* at = message.bytes.get();
    NetMessages::PutU32(at + 1, static_cast<uint32_t>(slot));
    NetMessages::PutU64(at + 5, networkId);
    NetMessages::PutU32(at + 13, shownHash);
    NetMessages::PutF32(at + 17, x);
    NetMessages::PutF32(at + 21, y);
    // Sent in 32 bits with the sign kept, so a variant of -1 goes out as FFFFFFFF.
    NetMessages::PutU32(at + 25, static_cast<uint32_t>(variant));
    Relay(message, sender);
}

void HLK_Server::OnLevel(const uint8_t* data, int32_t slot)
{
    HLK_PlayerData& records = m_data[static_cast<size_t>(slot)];
    // Read before the record is overwritten, as OnLevelChanged needs both values. The level is
    // kept in the record and in the slot, and the two must be set together.
    const int32_t old = records.level;
    records.level = ReadI32(data + 1);
    SlotAt(slot).level = records.level;
    records.experience = ReadI32(data + 5);
    OnLevelChanged(old, records.level);
}

void HLK_Server::OnLevelChanged(int32_t oldLevel, int32_t newLevel)
{
    IHLK_ServerHost& host = IHLK_ServerHost::Get();
    // Tested on every level message, even when the level stays the same. The armed check is what
    // keeps the wave from being scheduled again.
    if (newLevel >= host.GetWaveLevel() && !host.IsWaveArmed())
    {
        host.ShowTutorial("wave");
        host.ScheduleWave();
    }
    if (oldLevel != newLevel)
    {
        BroadcastPlayerList();
        host.OnPlayerLevelChange(newLevel);
    }
}

void HLK_Server::OnExperienceShare(const uint8_t* data, uint64_t sender)
{
    // Half of the sent amount, cut toward zero: 7 gives 3. Each other player gets this whole half;
    // it is not divided among them.
    const int32_t share = static_cast<int32_t>(static_cast<float>(ReadI32(data + 1)) * 0.5f);
    Relay(HLK_ServerMessages::ExperienceShare(share), sender);
    for (int32_t i = 0; i < kSlots; ++i)
    {
        const HLK_PlayerSlot& slot = m_slots[static_cast<size_t>(i)];
        // Adds the share to the server's records of the same players the relay is meant for,
        // leaving out empty slots and the sender.
        if (slot.active && slot.storeId != sender)
        {
            // Held inside 32 bits however many shares arrive.
            int32_t& experience = m_data[static_cast<size_t>(i)].experience;
            experience = static_cast<int32_t>(
                std::clamp<int64_t>(static_cast<int64_t>(experience) + share, INT32_MIN, INT32_MAX));
        }
    }
}

void HLK_Server::OnTechnology(const uint8_t* data, int32_t slot)
{
    const int32_t technologyId = ReadI32(data + 1);
    const uint8_t state = data[5];
    const float progress = GetF32(data + 6);
    std::vector<HLK_TechnologyState>& states = m_data[static_cast<size_t>(slot)].technologies;
    auto entry = std::find_if(states.begin(), states.end(),
                              [technologyId](const HLK_TechnologyState& s) { return s.technologyId == technologyId; });
    if (entry == states.end())
    {
        states.push_back(HLK_TechnologyState{technologyId, state, progress});
        return;
    }
    // Kept before the overwrite, because only a change into state 2 starts a count; repeated
    // reports of that state and mere progress updates do not.
    const uint8_t old = entry->state;
    entry->state = state;
    entry->progress = progress;
    if (old == state || state != 2)
        return;
    int32_t active = 0;
    int32_t votes = 0;
    for (int32_t i = 0; i < kSlots; ++i)
    {
        if (!m_slots[static_cast<size_t>(i)].active)
            continue;
        ++active;
        for (const HLK_TechnologyState& s : m_data[static_cast<size_t>(i)].technologies)
            votes += s.technologyId == technologyId && s.state == 2 ? 1 : 0;
    }
    // Half of the active players is enough: 2 of 4 opens the technology, 1 of 3 does not, and a
    // lone player decides alone. The sender's new state is already stored and counts as a vote.
    if (static_cast<float>(votes) >= 0.5f * static_cast<float>(active))
        OpenTechnologyForAll(technologyId);
}

// Tells the players, then brings every active slot's record to state 2 with full progress. It may
// add to the technology lists, so a caller must not hold an iterator or reference into them across
// this call.
void HLK_Server::OpenTechnologyForAll(int32_t technologyId)
{
    Relay(HLK_ServerMessages::TechnologyOpened(technologyId), 0);
    for (int32_t i = 0; i < kSlots; ++i)
    {
        if (!m_slots[static_cast<size_t>(i)].active)
            continue;
        std::vector<HLK_TechnologyState>& states = m_data[static_cast<size_t>(i)].technologies;
        auto entry = std::find_if(states.begin(), states.end(), [technologyId](const HLK_TechnologyState& s) {
            return s.technologyId == technologyId;
        });
        if (entry == states.end())
            states.push_back(HLK_TechnologyState{technologyId, 2, 1.0f});
        else
        {
            entry->state = 2;
            entry->progress = 1.0f;
        }
    }
}

void HLK_Server::RecountTechnologyVotes()
{
    // The ids are gathered in a first pass, since opening a technology can add entries to the very
    // lists being walked. Each id is taken once, in the order it is first met.
    std::vector<int32_t> order;
    int32_t active = 0;
    for (int32_t i = 0; i < kSlots; ++i)
    {
        if (!m_slots[static_cast<size_t>(i)].active)
            continue;
        ++active;
        for (const HLK_TechnologyState& s : m_data[static_cast<size_t>(i)].technologies)
            if (s.state == 2 && std::find(order.begin(), order.end(), s.technologyId) == order.end())
                order.push_back(s.technologyId);
    }
    for (int32_t technologyId : order)
    {
        int32_t votes = 0;
        for (int32_t i = 0; i < kSlots; ++i)
            if (m_slots[static_cast<size_t>(i)].active)
                for (const HLK_TechnologyState& s : m_data[static_cast<size_t>(i)].technologies)
                    votes += s.technologyId == technologyId && s.state == 2 ? 1 : 0;
        // Fewer active players lower the bar: one vote among three is short of 1.5, but among two
        // it reaches 1 and opens the technology. One that everybody already has passes as well and
        // is announced again.
        if (static_cast<float>(votes) >= 0.5f * static_cast<float>(active))
            OpenTechnologyForAll(technologyId);
    }
}

void HLK_Server::OnStatistic(const uint8_t* data, int32_t slot)
{
    const uint8_t index = data[1];
    const float amount = GetF32(data + 2);
    // The record has seven statistics; another index or an amount that is no number is dropped.
    if (index >= HLK_PlayerData::kStatistics || !std::isfinite(amount))
        return;
    // Amounts add up over the session, so a single value that is no number would spoil the sum for
    // good; hence the check above.
    m_data[static_cast<size_t>(slot)].statistics[index] += amount;
}

void HLK_Server::OnCreatureControl(const uint8_t* data, uint64_t sender)
{
    const uint64_t creature = GetU64(data + 1);
    const HLK_CreatureControl control = IHLK_ServerHost::Get().GetCreatureControl(creature);
    if (control.found)
    {
        // A creature that exists but is not networked, or has no valid owner slot, gets no reply
        // at all.
        if (!control.networked || !IsValidSlot(control.ownerSlot))
            return;
        const HLK_PlayerSlot& owner = m_slots[static_cast<size_t>(control.ownerSlot)];
        if (owner.active && owner.storeId != sender)
        {
            // Another active player controls the creature, so the request is passed to that owner
            // as 9 bytes: the id and the creature. The sender hears nothing from this call.
            NetMessages::Buffer message = NetMessages::MakeMessage(95, 9);
            NetMessages::PutU64(message.bytes.get() + 1, creature);
            Send(owner.storeId, message, Store::kSendReliable);
            return;
        }
        // Reached when the sender is the owner or the owner's slot is inactive. The host's own
        // client needs no message, as the release is made directly in the world.
        if (IsOwnClient(sender))
        {
            IHLK_ServerHost::Get().ReleaseCreatureControl(creature);
            return;
        }
    }
    // Also the answer for a creature the host does not find, so the asking player is not left
    // waiting for it.
    Send(sender, HLK_ServerMessages::CreatureReleased(creature), Store::kSendReliable);
}

void HLK_Server::OnCreatureState(const uint8_t* data, uint64_t sender)
{
    const uint64_t creature = GetU64(data + 1);
    std::vector<uint8_t> battle;
    std::vector<uint8_t> packed;
    IHLK_ServerHost::Get().GetCreatureState(creature, battle, packed);
    if (!battle.empty())
        Send(sender, battle.data(), static_cast<uint32_t>(battle.size()), Store::kSendReliable);
    if (!packed.empty())
    {
        NetMessages::Buffer message = NetMessages::MakeMessage(50, 59);
        NetMessages::PutU64(message.bytes.get() + 1, creature);
        // The 59 bytes are one for the id, eight for the creature and 50 for the state. The cap
        // keeps a longer state from being written past the buffer; a state of 20 bytes fills
        // positions 9 to 28.
        std::copy(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(std::min<size_t>(packed.size(), 50)),
                  message.bytes.get() + 9);
        Send(sender, message, Store::kSendReliable);
    }
}

void HLK_Server::OnPresence(const uint8_t* data, int32_t slot)
{
    const uint64_t objectId = GetU64(data + 1);
    const bool add = data[9] != 0;
    const uint8_t kind = data[10];
    const int32_t keyA = ReadI32(data + 11);
    const int32_t keyB = ReadI32(data + 15);
    const float seconds = GetF32(data + 19);
    if (!add)
    {
        const auto entry = std::find_if(m_presence.begin(), m_presence.end(),
                                        [&](const HLK_PresenceEntry& e) { return e.keyA == keyA && e.keyB == keyB; });
        if (entry != m_presence.end())
            m_presence.erase(entry);
        return;
    }
    if (!std::isfinite(seconds))
        return;
    // One player's entries are capped, so that a flood cannot grow the list without end.
    const auto own = std::count_if(m_presence.begin(), m_presence.end(),
                                   [slot](const HLK_PresenceEntry& e) { return e.requesterSlot == slot; });
    if (static_cast<size_t>(own) >= kMaxPresencePerSlot)
        return;
    m_presence.push_back(HLK_PresenceEntry{keyA, keyB, kind, objectId, slot, seconds});
    auto same = [&](const HLK_PresenceEntry& e) { return e.kind == kind && e.keyA == keyA && e.keyB == keyB; };
    // The new entry is already in the list and is counted. When it is the third match, all three
    // entries are answered with 3, each with its own object id, so a player holding two of them
    // gets two messages.
    const int32_t count = static_cast<int32_t>(std::count_if(m_presence.begin(), m_presence.end(), same));
    for (const HLK_PresenceEntry& entry : m_presence)
        if (same(entry) && IsValidSlot(entry.requesterSlot))
            Send(m_slots[static_cast<size_t>(entry.requesterSlot)].storeId,
                 HLK_ServerMessages::PresenceCount(entry.objectId, kind, keyA, keyB, count), Store::kSendReliable);
}

void HLK_Server::ApplyGameEvent(const uint8_t* data)
{
    const int32_t kind = ReadI32(data + 1);
    // Other kinds change nothing here; the caller relays them all the same.
    if (kind == 0 || kind == 10)
        IHLK_ServerHost::Get().ApplyWaterEvent(kind, GetF32(data + 5), GetF32(data + 9));
}
