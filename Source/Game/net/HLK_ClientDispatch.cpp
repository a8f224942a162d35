// The client's handlers of the handshake, session and world-transfer messages. Every packet has
// passed the receive loop's checks (its id's shortest length, the server as its sender); each
// handler reads through its checked reader and drops what the reader refuses.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/NetNotifyFlag.h"
#include "core/Utf8.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
namespace M = HLK_ClientMessages;
namespace Id = HLK_MessageId;

void DispatchLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }

// The gameplay messages the client reads itself.
constexpr uint8_t kBlockQuake = 33;
constexpr uint8_t kSound = 38;
constexpr uint8_t kParticleEffect = 100;
constexpr uint8_t kTechnology = 87;
constexpr uint8_t kColonyLevel = 85;
// The game events another player's machine reports (message 40) and the event-log kinds they
// become.
constexpr int32_t kEventNotice = 3;
constexpr int32_t kEventAtCell = 4;
// Adds nothing to the event log, so it has no kLog partner; OnGameEvent answers it by uncovering
// cells around the event's point.
constexpr int32_t kEventReveal = 9;
constexpr int32_t kLogNotice = 19;
constexpr int32_t kLogAtCell = 17;
constexpr uint8_t kGameSpeed = 39;
constexpr uint8_t kCreature = 43;
constexpr uint8_t kObjectMessage = 88;
constexpr uint8_t kWaveTimers = 89;
constexpr uint8_t kCurrentMana = 94;
constexpr uint8_t kCreatureCheck = 95;
constexpr uint8_t kObjectMessage2 = 102;
constexpr uint8_t kResourceCount = 74;
constexpr uint8_t kCellWater = 19;
constexpr uint8_t kBlockAttack = 32;
constexpr uint8_t kEquip = 81;
constexpr uint8_t kResourceValues = 77;
constexpr uint8_t kQuickSlots = 84;
constexpr uint8_t kWaterSurface = 20;
// The length handed to the water in place of the packet's own size. It counts the id byte, because
// the record is passed from its first byte.
constexpr uint32_t kWaterSurfaceSize = 13;
constexpr uint8_t kPeerCell = 60;
constexpr uint8_t kLevelUp = 86;
constexpr uint8_t kBlockInstance = 93;
// Id byte, cell x at 1, cell y at 5, then eight bytes that only the world reads. Dispatch checks
// the cell and passes exactly this length on.
constexpr uint32_t kBlockInstanceSize = 17;
constexpr uint32_t kColonyLevelSize = 9;

// Null when there is no registry, when the id is 0 or when nothing carries that id. Callers must
// expect null: kCreatureCheck takes it as "not known here", and kBlockAttack passes it on as the
// attacker.
IEnemyBase* FindObject(uint64_t id)
{
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    return registry && id != 0 ? registry->FindById(id) : nullptr;
}

// Lists a server fills without end are held to these sizes: block indices are 16-bit, a game has
// 16 slots, a probe waits for 5 answers.
constexpr size_t kMaxRemap = 32768;
// Caps both the player records and the end-statistics rows. Entries past the 64th are dropped and
// the earlier ones stay.
constexpr size_t kMaxListed = 64;
constexpr size_t kMaxAnswers = 64;

// The copy goes through c_str(), so the result ends at the first zero character.
std::u16string ToWide(const std::string& text) { return std::u16string(Utf8ToWide(text).c_str()); }

// The text with every "%1" replaced.
std::u16string ReplaceMark(std::u16string text, const std::u16string& with)
{
    const std::u16string mark = u"%1";
    // The search goes on behind the inserted text, so a "%1" inside the replacement is left alone.
    // A player named "a%1" would otherwise be expanded without end.
    for (size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

// Switches the network send off while a received change is applied.
struct QuietApply
{
    // The switch is off for exactly this object's lifetime, so a handler that returns early still
    // restores it. Declare it after the refusals and before the first call that applies the
    // change.
    QuietApply() { PushNetworkSendSwitch(); }
    ~QuietApply() { PopNetworkSendSwitch(); }
    // A copy would pop a second time for a single push, so copying is ruled out.
    QuietApply(const QuietApply&) = delete;
    QuietApply& operator=(const QuietApply&) = delete;
};
} // namespace

// Handles one received packet. Small messages are applied in the switch itself, with fields read
// at fixed offsets behind the id byte; larger ones go to the On... handlers. The direct reads rely
// on the receive loop's shortest length for the id, so a case that reads further needs that length
// raised too.
void HLK_Client::Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)
{
    // The id argument picks the case, but subsystems get the whole packet and may look at its
    // first byte, so the two must agree.
    if (!data || size == 0 || data[0] != id)
        return;
    // Runs for every id before the client's own part, including ids the switch below has no case
    // for.
    HLK_Common::Dispatch(id, data, size, sender);
    switch (id)
    {
    case Id::kServerInfo:
    {
        M::ServerInfoMsg info;
        // The server being joined answers for itself; it cannot hand the join on to another id.
        if (!M::ReadServerInfo(data, size, info) || info.serverId != m_serverId)
            return;
        DispatchLog("Client received MsgServerSendInfo_t.");
        // The request carries back the server id, the secure flag and the nonce just received, so
        // a join goes on only from a readable answer by the chosen server.
        SendConnectRequest(info.serverId, info.secure, info.nonce);
        break;
    }
    case Id::kChat: OnChat(data, size); break;
    case Id::kWorldCells: OnWorldCells(data, size); break;
    case Id::kBlockNames: OnBlockNames(data, size); break;
    case Id::kBackgroundCells: OnBackgroundCells(data, size); break;
    case Id::kBackgroundRegions: OnRegions(data, size); break;
    case Id::kSettings: OnSettings(data, size); break;
    case Id::kWorldState: OnWorldState(data, size); break;
    case Id::kPing:
        // The packet's content is not read: the arrival time on the session clock is the whole
        // record. Once 64 times are stored, further answers are ignored.
        if (m_pingAnswered.size() < kMaxAnswers)
            m_pingAnswered.push_back(IHLK_ClientHost::Get().GetSessionClock());
        break;
    case Id::kClock: OnClock(data, size); break;
    case Id::kPlayerView: OnPlayerView(data, size); break;
    case Id::kOwnColour:
        if (NetworkHelper::Colour colour; M::ReadOwnColour(data, size, colour))
        {
            // Kept twice: in this client and in NetworkHelper, for code that asks there. Both must
            // change together.
            m_ownColour = colour;
            NetworkHelper::SetHlkClientColor(colour);
        }
        break;
    case Id::kPlayerLeft: OnPlayerLeft(data, size); break;
    case Id::kRefused: OnRefused(data, size); break;
    case Id::kGranted:
        // A grant whose slot cannot be read is ignored, so it neither completes nor fails the
        // join.
        if (int32_t slot = 0; M::ReadSlot(data, size, Id::kGranted, slot))
            OnJoinResult(true, slot);
        break;
    case Id::kPlayerEvent: OnPlayerEvent(data, size); break;
    case Id::kServerClosed: OnServerLost(); break;
    case Id::kPlayerRecord: OnPlayerRecord(data, size); break;
    case Id::kWorldComplete: OnWorldComplete(); break;
    case Id::kPingTime: OnPingTime(data, size, sender); break;
    case Id::kPortalCell:
    {
        int32_t x = 0;
        int32_t y = 0;
        IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
        // The hosting machine keeps the world itself, so messages that only copy world data to the
        // other players are passed over there. The same test guards most of the world-transfer
        // handlers.
        if (HostSkips() || !world || !M::ReadPortalCell(data, size, x, y))
            return;
        world->AddPortalCell(x, y);
        break;
    }
    case Id::kEndStatistics: OnEndStatistics(data, size); break;
    case kBlockQuake:
        if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld())
        {
            QuietApply quiet;
            world->ApplyBlockEffect(data, size);
        }
        break;
    case kGameSpeed:
        // Zero is accepted; negative, infinite and not-a-number speeds leave the current speed as
        // it is.
        if (const float speed = NetMessages::GetF32(data + 1); std::isfinite(speed) && speed >= 0.0f)
            IHLK_ClientHost::Get().SetGameSpeed(speed);
        break;
    case kObjectMessage:
    case kObjectMessage2:
        // Both ids carry the target's 64-bit id behind the id byte. The object gets the packet
        // whole and tells the two apart itself; a message for an object not known here is dropped.
        if (IEnemyBase* object = FindObject(NetMessages::GetU64(data + 1)))
            object->HandleNetMessage(data, size);
        break;
    case kWaveTimers:
    {
        const float next = NetMessages::GetF32(data + 1);
        const float second = NetMessages::GetF32(data + 5);
        // Both times are checked before either is used, so a bad second value also discards a good
        // first one.
        if (HostSkips() || !std::isfinite(next) || !std::isfinite(second))
            return;
        // The next wave's time is the server's plus the way here; -1 (none) stays.
        HLK_MonstersWaves::Instance()->SetTimers(next == -1.0f ? next : next + m_latency, second);
        break;
    }
    case kCurrentMana:
        if (const float mana = NetMessages::GetF32(data + 1); std::isfinite(mana))
            IHLK_ClientHost::Get().SetCurrentMana(mana);
        break;
    case kSound:
    {
        const float x = NetMessages::GetF32(data + 5);
        const float y = NetMessages::GetF32(data + 9);
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        // A sound in a cell this player has not uncovered stays silent.
        if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld(); world && world->GetCellSize() > 0)
        {
            // World position to cell: with cells of 16 units, x = 100 gives 6.25, which the cast
            // further down cuts to column 6.
            const float cx = x / static_cast<float>(world->GetCellSize());
            const float cy = y / static_cast<float>(world->GetCellSize());
            // The range is tested on the floats, before the casts, because converting a float too
            // large for int32_t is undefined. A sound outside the grid has no cell to look up and
            // is played without the hidden-cell test.
            if (cx >= 0.0f && cy >= 0.0f && cx < static_cast<float>(world->GetWidth()) &&
                cy < static_cast<float>(world->GetHeight()))
                if (const WorldCell* cell =
                        world->CellAt(static_cast<int32_t>(cy) * world->GetWidth() + static_cast<int32_t>(cx));
                    cell && (cell->flags & CellFlags::kHidden))
                    return;
        }
        QuietApply quiet;
        IHLK_ClientHost::Get().PlaySound(static_cast<int32_t>(NetMessages::GetU32(data + 1)), x, y);
        break;
    }
    case kParticleEffect:
    {
        // The fields are packed without padding, so the numbers after the flag at 9 sit at
        // unaligned offsets and are read through the Get helpers. The name fills bytes 32 to 51.
        HLK_EffectRequest effect;
        effect.x = NetMessages::GetF32(data + 1);
        effect.y = NetMessages::GetF32(data + 5);
        effect.looping = data[9] != 0;
        effect.lifeTime = NetMessages::GetF32(data + 10);
        effect.layer = static_cast<int32_t>(NetMessages::GetU32(data + 14));
        effect.fadeIn = NetMessages::GetF32(data + 18);
        effect.cull = data[22] != 0;
        effect.lit = data[23] != 0;
        effect.fadeOut = NetMessages::GetF32(data + 24);
        effect.endTime = NetMessages::GetF32(data + 28);
        effect.name = M::FixedText(data + 32, 20);
        // One value that is not finite drops the whole effect; no field is replaced by a default.
        for (float value : {effect.x, effect.y, effect.lifeTime, effect.fadeIn, effect.fadeOut, effect.endTime})
            if (!std::isfinite(value))
                return;
        if (effect.name.empty())
            return;
        IHLK_ClientHost::Get().PlayEffect(effect);
        break;
    }
    case NetworkHelper::kGameEventId: OnGameEvent(data, size); break;
    case kColonyLevel:
        // The level table reads its 9 bytes; what a longer packet carries beyond them is nothing.
        if (CharLevels* levels = CharLevels::InstanceIfExists(); levels && !HostSkips())
            levels->ApplyNetMessage(data, kColonyLevelSize);
        break;
    case kLevelUp:
        if (CharLevels* levels = CharLevels::InstanceIfExists())
        {
            // Keeps the level-up from being sent back out by the machine that has just been told
            // of it.
            QuietApply quiet;
            levels->OnLevelUp(static_cast<int32_t>(NetMessages::GetU32(data + 1)));
        }
        break;
    case kWaterSurface:
        // The water reads its own 13-byte record and refuses a kind or cell it does not know.
        if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld(); world && !HostSkips())
            world->ApplyWaterEffect(data, kWaterSurfaceSize);
        break;
    case kPeerCell:
        if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld())
        {
            // The coordinates arrive unsigned and are read as signed, so 0xFFFFFFFF becomes -1 and
            // fails the test for negative cells below.
            const CellPos cell{static_cast<int32_t>(NetMessages::GetU32(data + 1)),
                               static_cast<int32_t>(NetMessages::GetU32(data + 5))};
            AIManager* jobs = AIManager::InstanceIfExists();
            if (jobs && cell.x >= 0 && cell.y >= 0 && cell.x < world->GetWidth() && cell.y < world->GetHeight())
                jobs->AddPeerCell(cell);
        }
        break;
    case kBlockInstance:
        if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld())
        {
            const int32_t x = static_cast<int32_t>(NetMessages::GetU32(data + 1));
            const int32_t y = static_cast<int32_t>(NetMessages::GetU32(data + 5));
            // The cell is checked here, before the world is given the record, and the switch is
            // pushed only once the message is accepted.
            if (x < 0 || y < 0 || x >= world->GetWidth() || y >= world->GetHeight())
                return;
            QuietApply quiet;
            world->ApplyBlockInstanceMessage(data, kBlockInstanceSize);
        }
        break;
    case kTechnology:
        // The technology tree applies it (quietly); a progress that is not a number is refused.
        if (Reciper* recipes = Reciper::InstanceIfExists(); recipes && std::isfinite(NetMessages::GetF32(data + 6)))
            recipes->ReceiveTechState(data, size);
        break;
    case Weather::kRecordMessage:
        // The weather reads its own records and refuses what it cannot use.
        if (Weather* weather = Weather::InstanceIfExists(); weather && !HostSkips())
        {
            QuietApply quiet;
            weather->ApplyRecordMessage(data, size);
        }
        break;
    case Weather::kCellMessage:
        if (Weather* weather = Weather::InstanceIfExists(); weather && !HostSkips())
        {
            QuietApply quiet;
            weather->ApplyCellMessage(data, size);
        }
        break;
    case kResourceCount: OnResourceCount(data, size); break;
    case kQuickSlots:
    {
        // The hosting machine keeps its own quick slots and does not take them from a message.
        if (HostSkips())
            return;
        // Each slot holds nothing (-1) or a resource this game knows; any other value drops the
        // whole message.
        std::array<int32_t, 18> slots{};
        // Slot i lies at byte 1 + 4 * i, so slot 17 starts at byte 69 and the loop reads up to
        // byte 72. The values are gathered in a local array first, so a refused message leaves the
        // current slots untouched.
        for (size_t i = 0; i < slots.size(); ++i)
        {
            slots[i] = static_cast<int32_t>(NetMessages::GetU32(data + 1 + 4 * i));
            if (slots[i] != -1 && !VoduvResource::Get(slots[i]))
                return;
        }
        QuietApply quiet;
        IHLK_ClientHost::Get().SetQuickSlots(slots);
        break;
    }
    case kResourceValues:
    {
        // Another machine's stock of the resource and its two inventory marks.
        VoduvResource* d = VoduvResource::Get(static_cast<int32_t>(NetMessages::GetU32(data + 1)));
        const int32_t stock = static_cast<int32_t>(NetMessages::GetU32(data + 5));
        if (!d || stock < 0)
            return;
        // An absolute count, not a change: receiving the same message twice gives the same stock.
        d->SetStockCount(stock);
        d->newMark = data[9];
        d->neverCollected = data[10];
        break;
    }
    case kCellWater:
    {
        IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
        // A flat cell index, row by row. The bound is multiplied in 64 bits because width times
        // height can pass the int32_t range: 70000 by 70000 is 4.9 billion, above 2147483647.
        const int32_t index = static_cast<int32_t>(NetMessages::GetU32(data + 1));
        if (HostSkips() || !world || index < 0 ||
            static_cast<int64_t>(index) >= static_cast<int64_t>(world->GetWidth()) * world->GetHeight())
            return;
        world->SetCellWater(index, data[5]);
        break;
    }
    case kBlockAttack:
    {
        // An attack on the no-cell point, or one that names a second target, is none.
        IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
        // Attacker id at byte 1, second target at 17, cell at 25 and 29. The cell is read before
        // the tests because the no-cell point is refused along with the second target.
        const int32_t x = static_cast<int32_t>(NetMessages::GetU32(data + 25));
        const int32_t y = static_cast<int32_t>(NetMessages::GetU32(data + 29));
        if (!world || NetMessages::GetU64(data + 17) != 0 || (x == InvalidCellPosition.x && y == InvalidCellPosition.y))
            return;
        if (x < 0 || y < 0 || x >= world->GetWidth() || y >= world->GetHeight())
            return;
        QuietApply quiet;
        // The attacker may be unknown on this machine. FindObject then gives null and the attack
        // is still applied to the block.
        world->AttackBlock(FindObject(NetMessages::GetU64(data + 1)), x, y);
        break;
    }
    case kEquip:
    {
        // A unit the other machine's dwarf put on comes back into this colony's stock first.
        const uint64_t dwarf = NetMessages::GetU64(data + 1);
        const int32_t resource = static_cast<int32_t>(NetMessages::GetU32(data + 9));
        const int32_t slot = static_cast<int32_t>(NetMessages::GetU32(data + 13));
        VoduvResource* d = VoduvResource::Get(resource);
        if (!d)
            return;
        QuietApply quiet;
        // The stock rises before the event goes out, so whatever answers EquipWorker already finds
        // the returned unit counted.
        d->ChangeStock(1, true);
        SendGlobalEvent(EventName("EquipWorker"), Arguments3<uint64_t, int32_t, int32_t>(dwarf, resource, slot));
        break;
    }
    case Id::kReturningDwarf:
        // The hosting machine's own dwarves are kept with its world; the copies its player file
        // holds would make them twice.
        if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld(); world && !HostSkips())
        {
            // Read into a local record first; nothing is created unless the reader accepts the
            // whole message.
            HLK_ReturningDwarf dwarf;
            if (!M::ReadReturningDwarf(data, size, dwarf))
                return;
            QuietApply quiet;
            world->CreateReturningDwarf(dwarf);
        }
        break;
    case kCreatureCheck:
        // An object known here needs no answer. Id 0 is never found, so it is answered like an
        // unknown creature.
        if (const uint64_t creature = NetMessages::GetU64(data + 1); !FindObject(creature))
        {
            // Not known here: the server is asked to remove it for this player.
            NetMessages::Buffer answer = NetMessages::MakeMessage(kCreature, 54);
            // The answer is a creature message of 54 bytes: the creature's id behind the message
            // id, and the 1 at byte 40 that marks the removal.
            NetMessages::PutU64(answer.bytes.get() + 1, creature);
            answer.bytes[40] = 1;
            SendToServer(answer, Store::kSendReliable);
        }
        break;
    case Id::kTreeId:
    {
        uint64_t tree = 0;
        IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
        if (HostSkips() || !world || !M::ReadTreeId(data, size, tree))
            return;
        world->AddTreeId(tree);
        break;
    }
    // Ids without a case here do nothing beyond what HLK_Common::Dispatch did with them.
    default: break;
    }
}

// Stores the shared warehouse's new count and tells the rest of the game. The resource must exist
// here and the count must not be negative; otherwise neither the count nor the events change
// anything.
void HLK_Client::OnResourceCount(const uint8_t* data, uint32_t size)
{
    (void)size;
    const int32_t resource = static_cast<int32_t>(NetMessages::GetU32(data + 1));
    const int32_t count = static_cast<int32_t>(NetMessages::GetU32(data + 5));
    // Value and player are not stored or checked here; they only travel on with the first event.
    const int32_t value = static_cast<int32_t>(NetMessages::GetU32(data + 9));
    const uint64_t player = NetMessages::GetU64(data + 13);
    VoduvResource* d = VoduvResource::Get(resource);
    if (!d || count < 0)
        return;
    // The shared warehouse's count of the resource as the server now knows it.
    d->sharedCount = count;
    // Both events follow the assignment, so a listener that reads sharedCount sees the new number.
    // The first event carries the details, the second only names the resource to refresh.
    SendGlobalEvent(EventName("Hearthlink_GlobalResourceChange"),
                    Arguments4<int32_t, int32_t, int32_t, uint64_t>(resource, count, value, player));
    SendGlobalEvent(EventName("RefreshResourceCount"), resource);
}

// Applies an event reported from another player's machine. Log entries and uncovered cells are
// made here, while weather and fire get the raw packet and read it again themselves. Each target
// may be absent, and the event is then dropped.
void HLK_Client::OnGameEvent(const uint8_t* data, uint32_t size)
{
    NetworkHelper::SentGameEvent event;
    if (!NetworkHelper::ReadGameEvent(data, size, event))
        return;
    // The event's point names a cell.
    constexpr float kLimit = 1.0e9f;
    // Keeps the casts below within int32_t, whose largest value is about 2.147e9; a coordinate of
    // 3.0e9 is refused here.
    if (std::fabs(event.x) > kLimit || std::fabs(event.y) > kLimit)
        return;
    // The casts cut towards zero, so 12.7 becomes cell 12 and -0.5 becomes cell 0. No test against
    // the world's size is made here.
    const vec2i cell(static_cast<int32_t>(event.x), static_cast<int32_t>(event.y));
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    EventsManager* log = EventsManager::InstanceIfExists();
    switch (event.kind)
    {
    case kEventNotice:
        // The entry is created only when there is a log to take it. A notice belongs to no place,
        // so it gets the no-cell point and the event's own point is ignored.
        if (log)
            log->AddEvent(new InfoEvent(kLogNotice, vec2i(InvalidCellPosition.x, InvalidCellPosition.y)));
        break;
    case kEventAtCell:
        if (log)
            log->AddEvent(new InfoEvent(kLogAtCell, cell));
        break;
    case kEventReveal:
        if (IHLK_ClientWorld* world = host.GetWorld())
            world->RevealCells(cell.x, cell.y, 2);
        break;
    case Weather::kLightningEvent:
        // The weather reads the event again and flashes with the send switch off.
        if (Weather* weather = Weather::InstanceIfExists())
            weather->ApplyGameEventMessage(data, size);
        break;
    case FireManager::kEventStart:
    case FireManager::kEventExtinguish:
    case FireManager::kEventBurnOut:
    case FireManager::kEventSteam:
        // The fire reads the event itself (a cell outside its grid is ignored) and applies it with
        // the send switch off.
        if (FireManager* fires = FireManager::InstanceIfExists())
            fires->ApplyGameEventMessage(data, size);
        break;
    default: break;
    }
}

// Shows one text twice: as a chat line with an empty sender and as a banner. OnRefused and
// OnPlayerEvent use it for messages that come from the game and not from a player.
void HLK_Client::Announce(const std::u16string& text)
{
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    host.AddChatLine(text, u"");
    host.ShowBanner(text);
}

// The message carries the sender's store id and slot but no name, so the name is looked up in the
// records OnPlayerRecord has gathered. A sender without a record still gets the line shown, with
// an empty name.
void HLK_Client::OnChat(const uint8_t* data, uint32_t size)
{
    M::ChatMsg chat;
    if (!M::ReadChat(data, size, chat))
        return;
    std::string name;
    for (const PlayerInfo& player : m_playerInfos)
        if (player.storeId == chat.sender)
        {
            name = player.name;
            break;
        }
    const std::u16string slot = ToWide(std::to_string(chat.slot));
    // The name is wrapped in a tag numbered by the slot: slot 3 and the name Bo give
    // "<p3>Bo</p3>".
    IHLK_ClientHost::Get().AddChatLine(ToWide(chat.text), u"<p" + slot + u">" + ToWide(name) + u"</p" + slot + u">");
}

// Cells are applied with m_blockRemap, which OnBlockNames fills, so the block names have to arrive
// before the cells that use them.
void HLK_Client::OnWorldCells(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    // A world arrives as thousands of these chunks: each cell goes from the packet to the grid
    // in one pass.
    if (!HostSkips() && world)
        M::ReadAndApplyWorldCells(*world, data, size, m_blockRemap);
}

// Fills the table that OnWorldCells uses, held to kMaxRemap entries. The message is parsed only
// when there is a world to apply it to and this is not the hosting machine.
void HLK_Client::OnBlockNames(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    M::BlockNamesMsg msg;
    if (!HostSkips() && world && M::ReadBlockNames(data, size, msg))
        M::ApplyBlockNames(*world, msg, m_blockRemap, kMaxRemap);
}

// Writes a run of consecutive background cells. The first and the last index are tested before any
// cell is written, so a run that sticks out of the grid changes nothing.
void HLK_Client::OnBackgroundCells(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    M::BackgroundCellsMsg msg;
    if (HostSkips() || !world || !M::ReadBackgroundCells(data, size, msg))
        return;
    // Every record must land inside the background grid; a message reaching past it is dropped.
    if (!world->BackgroundAt(msg.first) || !world->BackgroundAt(msg.first + msg.count - 1))
        return;
    // With first = 100 and count = 20, the test above looked at 100 and 119, and the loop
    // overwrites 100 to 119 whole.
    for (int32_t i = 0; i < msg.count; ++i)
        if (BackgroundCell* cell = world->BackgroundAt(msg.first + i))
            *cell = msg.cells[static_cast<size_t>(i)];
}

void HLK_Client::OnRegions(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    M::RegionsMsg msg;
    if (HostSkips() || !world || !M::ReadRegions(data, size, msg))
        return;
    // Regions are added to what the world has; nothing here clears earlier ones. A box sent with
    // left 9 and right 4 goes in as 4 to 9.
    for (int32_t i = 0; i < msg.count; ++i)
    {
        const M::Region& r = msg.regions[static_cast<size_t>(i)];
        // The box from its two corners, whichever way round they came.
        world->AddBackgroundRegion(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                                   std::max(r.top, r.bottom), r.background);
    }
}

// Unlike the world handlers, this one also runs on the hosting machine; the host flag is passed on
// so that ApplySettings can tell the difference.
void HLK_Client::OnSettings(const uint8_t* data, uint32_t size)
{
    M::SettingsMsg msg;
    if (!M::ReadSettings(data, size, msg))
        return;
    m_playerSaveFound = msg.playerSaveFound;
    // Must come before ApplySettings, which is given m_settings and not the message.
    SetServerInfo(msg.settings);
    IHLK_ClientHost::Get().ApplySettings(m_settings, m_playerSaveFound, HostSkips());
    // Sent last, so listeners start with the settings already applied.
    SendGlobalEvent(EventName("Hearthlink_ClientStarted"));
}

void HLK_Client::OnWorldState(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    M::WorldStateMsg msg;
    if (HostSkips() || !world || !M::ReadWorldState(data, size, msg))
        return;
    world->SetWorldState(msg.dayPhase, msg.dayTime, msg.landTop, msg.shopX, msg.shopY, msg.homeX, msg.homeY);
}

// Sets the session clock and the day clock from the server. The hosting machine skips it, as its
// own clocks are the source.
void HLK_Client::OnClock(const uint8_t* data, uint32_t size)
{
    M::ClockMsg msg;
    if (HostSkips() || !M::ReadClock(data, size, msg))
        return;
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    // The message was under way for m_latency seconds, so that time is added: a clock of 100.0
    // with a latency of 0.05 is set to 100.05. The session clock is set even without a world; the
    // day clock needs one.
    host.SetSessionClock(msg.clock + m_latency);
    if (IHLK_ClientWorld* world = host.GetWorld())
        world->SetDayClock(msg.dayTime + m_latency, msg.dayPhase);
}

// Keeps one view per slot in the shared list: a known slot is overwritten in place, a new one is
// appended. OnPlayerLeft takes the slot's view out again.
void HLK_Client::OnPlayerView(const uint8_t* data, uint32_t size)
{
    NetworkHelper::PlayerView view;
    if (!M::ReadPlayerView(data, size, view))
        return;
    std::vector<NetworkHelper::PlayerView>& views = NetworkHelper::GetPlayerViews();
    for (NetworkHelper::PlayerView& known : views)
        if (known.slot == view.slot)
        {
            known = view;
            return;
        }
    views.push_back(view);
}

// Removes what the player left behind, by slot. The player's record in m_playerInfos is not
// touched here; OnPlayerEvent marks it inactive.
void HLK_Client::OnPlayerLeft(const uint8_t* data, uint32_t size)
{
    int32_t slot = 0;
    if (!M::ReadSlot(data, size, Id::kPlayerLeft, slot))
        return;
    {
        // The inner block ends the quiet stretch right after the entities are removed, before the
        // list of views is edited.
        QuietApply quiet;
        IHLK_ClientHost::Get().RemovePlayerEntities(slot);
    }
    std::erase_if(NetworkHelper::GetPlayerViews(),
                  [slot](const NetworkHelper::PlayerView& v) { return v.slot == slot; });
}

void HLK_Client::OnRefused(const uint8_t* data, uint32_t size)
{
    int32_t reason = 0;
    if (!M::ReadRefused(data, size, reason))
        return;
    // Indexed by the reason number: 1 gives "server_full", 3 "server_kick", and 0 and 2 share one
    // text. A new entry needs the upper bound 5 below raised with it.
    static const char* const kKeys[] = {"server_lost", "server_full", "server_lost",
                                        "server_kick", "server_ban",  "server_pass_incorrect"};
    const std::u16string text =
        reason >= 0 && reason <= 5 ? IHLK_ClientHost::Get().Localize(kKeys[reason]) : std::u16string();
    Announce(text);
    // The join ends as failed for every readable refusal, including a reason outside the table,
    // which only lacks a text.
    OnJoinResult(false, 0);
}

void HLK_Client::OnPlayerEvent(const uint8_t* data, uint32_t size)
{
    M::PlayerEventMsg msg;
    if (!M::ReadPlayerEvent(data, size, msg))
        return;
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    // The name is wrapped in its colour tag before it replaces "%1", so the localized text stays
    // free of markup for it.
    const std::u16string name = u"<blue>" + ToWide(msg.name) + u"</blue>";
    std::u16string text;
    if (msg.event == 0)
        text = ReplaceMark(host.Localize("hlk_connected"), name);
    else if (msg.event == 1)
    {
        text = ReplaceMark(host.Localize("hlk_disconnected"), name);
        MarkInactive(msg.storeId);
    }
    Announce(text);
}

// The player list arrives one record per message. The record marked first empties both lists, and
// each later one adds to them, so m_playerInfos and m_players stay in the same order.
void HLK_Client::OnPlayerRecord(const uint8_t* data, uint32_t size)
{
    M::PlayerRecordMsg msg;
    if (!M::ReadPlayerRecord(data, size, msg))
        return;
    if (msg.first)
    {
        m_playerInfos.clear();
        m_players.clear();
    }
    // A full list drops the record before either list grows, and no event is sent for it.
    if (m_playerInfos.size() >= kMaxListed)
        return;
    m_playerInfos.push_back(msg.player);
    HLK_PlayerEntry entry;
    entry.storeId = msg.player.storeId;
    // The slot number doubles as the colour, and the host flag is any value other than 0.
    entry.colour = msg.player.slot;
    entry.host = msg.player.value != 0;
    entry.active = msg.player.active;
    entry.name = ToWide(msg.player.name);
    entry.level = msg.player.value2;
    m_players.push_back(std::move(entry));
    // Sent after each record and not once at the end, so listeners see the list while it is still
    // growing.
    SendGlobalEvent(EventName(kPlayersChanged));
}

// Ends the world transfer; the message has no content to read. The state changes first, so code
// reached through the host's OnWorldComplete already sees kPlaying.
void HLK_Client::OnWorldComplete()
{
    SetState(HLK_ClientState::kPlaying);
    const bool host = HostSkips();
    QuietApply quiet;
    IHLK_ClientHost::Get().OnWorldComplete(host);
}

// The message brings back a send time, which is subtracted from this machine's engine time: sent
// at 12.00 and received at 12.08 gives a round trip of 0.08 seconds. This holds only if the send
// time came from the same clock.
void HLK_Client::OnPingTime(const uint8_t* data, uint32_t size, uint64_t sender)
{
    float sent = 0.0f;
    if (!M::ReadPingTime(data, size, sent))
        return;
    const float roundTrip = IHLK_ClientHost::Get().GetEngineTime() - sent;
    SendGlobalEvent(EventName("Hearthlink_PingTime"), Arguments2<uint64_t, float>(sender, roundTrip));
}

// The end table arrives one row per message and is gathered in m_endStatistics. The message marked
// first sets the result and empties the rows, and the one marked last hands the table over, so the
// order of arrival matters.
void HLK_Client::OnEndStatistics(const uint8_t* data, uint32_t size)
{
    M::EndStatisticsMsg msg;
    if (!M::ReadEndStatistics(data, size, msg))
        return;
    if (msg.first)
    {
        m_endStatistics.result = msg.result;
        m_endStatistics.rows.clear();
    }
    HLK_EndStatisticsData::Row row;
    row.slot = msg.slot;
    // The row names its player only by slot. If no record has that slot, the row keeps an empty
    // name.
    for (const PlayerInfo& player : m_playerInfos)
        if (player.slot == msg.slot)
        {
            row.name = player.name;
            break;
        }
    // Four of the totals are shown, each cut by TruncatedTotal; the score is worked out from the
    // uncut totals.
    row.total2 = M::TruncatedTotal(msg.totals[2]);
    row.total0 = M::TruncatedTotal(msg.totals[0]);
    row.total6 = M::TruncatedTotal(msg.totals[6]);
    row.total3 = M::TruncatedTotal(msg.totals[3]);
    row.score = M::EndStatisticsScore(msg.totals);
    // A row past the cap is left out, but its last flag still counts, so the table is queued all
    // the same.
    if (m_endStatistics.rows.size() < kMaxListed)
        m_endStatistics.rows.push_back(std::move(row));
    if (msg.last)
        IHLK_ClientHost::Get().QueueEndStatistics(m_endStatistics, msg.result ? 7.0f : 5.0f);
}
