// The second layer's client under test: a store whose sends are recorded, a host that records
// what the client asks of the running game, a small world, and a scripted server that answers
// as a server of the layer does (2 with a nonce, 66 or 68 with 71 and 73, the world ending with
// 79, 17 and 91).
#pragma once

#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientLink.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/NetMessages.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/NetNotifyFlag.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hlktest
{
// One recorded send. The bytes are a copy, so they stay readable after the sender's buffer is
// gone.
struct SentPacket
{
    uint64_t from = 0;
    uint64_t to = 0;
    std::vector<uint8_t> bytes;
    int32_t sendType = 0;
};

// The offline store with every send recorded.
class RecordingBackend : public Store::OfflineStoreBackend
{
public:
    RecordingBackend() : OfflineStoreBackend("") {}
    bool SendP2PPacket(Store::UserId from, Store::UserId to, const void* data, uint32_t size, int32_t sendType,
                       int32_t channel) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Recorded before the packet is passed on and whatever the store answers, so refused sends
        // are listed too. The scripted server sends through the same store, which is why TakeSent
        // has to filter by sender.
        sent.push_back(SentPacket{from, to, std::vector<uint8_t>(bytes, bytes + size), sendType});
        return OfflineStoreBackend::SendP2PPacket(from, to, data, size, sendType, channel);
    }
    std::vector<SentPacket> sent;
};

// The client's view of the world, with queries answered from plain vectors and requests appended
// to lists. Several records also keep NetNotifyFlag as it stood during the call, so a test can
// tell whether the client applied a received change with its sending switch on or off.
class FixtureWorld : public IHLK_ClientWorld
{
public:
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    void Resize(int32_t w, int32_t h) override
    {
        width = w;
        height = h;
        // Both vectors are replaced by default cells, so nothing from before a resize survives it.
        cells.assign(static_cast<size_t>(w * h), WorldCell{});
        // One background cell covers two by two cells, with odd sizes rounded up: 4 by 3 gives 2 *
        // 2 = 4, the count that SendWorld announces.
        background.assign(static_cast<size_t>(((w + 1) / 2) * ((h + 1) / 2)), BackgroundCell{});
        ++resizes;
    }
    WorldCell* CellAt(int32_t index) override
    {
        // The bound is the vector's size, so before the first Resize every index gives null.
        return index >= 0 && static_cast<size_t>(index) < cells.size() ? &cells[static_cast<size_t>(index)] : nullptr;
    }
    BackgroundCell* BackgroundAt(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < background.size() ? &background[static_cast<size_t>(index)]
                                                                            : nullptr;
    }
    int32_t FindBlockIndex(uint32_t hash) const override
    {
        auto it = blocks.find(hash);
        // An unknown name gives -1. HlkClientTest registers only the first of the two names that
        // SendWorld sends, so the second one takes this path.
        return it == blocks.end() ? -1 : it->second;
    }
    void SetWorldState(int32_t phase, float time, int32_t top, int32_t sx, int32_t sy, int32_t hx, int32_t hy) override
    {
        dayPhase = phase;
        dayTime = time;
        landTop = top;
        shop = {sx, sy};
        home = {hx, hy};
    }
    void SetDayClock(float time, int32_t phase) override
    {
        dayTime = time;
        dayPhase = phase;
    }
    void AddBackgroundRegion(float l, float t, float r, float b, int32_t bg) override
    {
        // The index is stored as a float to fit the array of five, so compare it with a float.
        regions.push_back({l, t, r, b, static_cast<float>(bg)});
    }
    void AddPortalCell(int32_t x, int32_t y) override { portals.push_back({x, y}); }
    void AddTreeId(uint64_t id) override { trees.push_back(id); }
    void TakePending(HLK_PendingBatches& batches) override
    {
        // The flag comes in from the caller and is kept for the test to read; the lists go the
        // other way, out to the caller.
        tookDropsById = batches.dropsById;
        for (const auto& change : pending.cellFlags)
            batches.cellFlags.push_back(change);
        for (const auto& sound : pending.sounds)
            batches.sounds.push_back(sound);
        for (const auto& attack : pending.blockAttacks)
            batches.blockAttacks.push_back(attack);
        for (const auto& moved : pending.droppedMoved)
            batches.droppedMoved.push_back(moved);
        for (const auto& effect : pending.blockEffects)
            batches.blockEffects.push_back(effect);
        // The queued changes are appended to what the batches already hold and then dropped here,
        // so each one is handed out once and a second call adds nothing.
        pending = HLK_PendingBatches{};
    }
    void CrashBlock(int32_t x, int32_t y, int32_t blockIndex, uint64_t digger, uint64_t entity, bool credited) override
    {
        // The last value is the sending switch during the call, not an argument of it.
        crashes.push_back({x, y, blockIndex, digger, entity, credited, NetNotifyFlag});
    }
    void RevealCells(int32_t x, int32_t y, int32_t radius) override { reveals.push_back({x, y, radius}); }
    void SetCellWater(int32_t index, int32_t fifths) override { waters.push_back({index, fifths}); }
    void AttackBlock(IEnemyBase* attacker, int32_t x, int32_t y) override
    {
        // Only whether an attacker was given is kept, so a record never points at an enemy that
        // may be gone when the test looks.
        attacks.push_back({x, y, attacker != nullptr, NetNotifyFlag});
    }
    bool ApplyBlockEffect(const uint8_t* data, uint32_t) override
    {
        // Takes the second byte without looking at the size, so a message handed here needs at
        // least two bytes. The motion and dropped-state records below need at least one in the
        // same way.
        quakes.push_back({data[1], NetNotifyFlag});
        return true;
    }
    bool ApplyDroppedMotion(uint64_t id, float x, float y, const uint8_t* motion, uint32_t size) override
    {
        moves.push_back({id, x, y, motion[0], size});
        return true;
    }
    bool ApplyEntityState(uint64_t id, uint32_t stateHash) override
    {
        states.push_back({id, stateHash});
        return true;
    }
    bool ApplyEntityParam(uint64_t id, const uint8_t*, uint32_t size) override
    {
        params.push_back({id, size});
        return true;
    }
    bool GetOwnView(NetworkHelper::PlayerView& view) const override
    {
        // A fixed view, so that whatever the client derives from it has known numbers.
        view = NetworkHelper::PlayerView{0, 600.0f, 300.0f, 1280.0f, 720.0f};
        return true;
    }
    bool ApplyWaterEffect(const uint8_t* data, uint32_t size) override
    {
        waterEffects.push_back(std::vector<uint8_t>(data, data + size));
        return true;
    }
    int32_t GetBlockTypeCount() const override { return blockTypeCount; }
    void PlaceBlock(const HLK_BlockPlacement& placement) override
    {
        placements.push_back(placement);
        // Runs parallel to placements: entry i tells whether sending was on when placement i was
        // made.
        placementSending.push_back(NetNotifyFlag);
    }
    bool ApplyBlockInstanceMessage(const uint8_t* data, uint32_t size) override
    {
        instanceMessages.push_back(std::vector<uint8_t>(data, data + size));
        return true;
    }
    bool ApplyPositionSample(uint64_t id, const uint8_t*, uint32_t size) override
    {
        samples.push_back({id, size});
        return true;
    }
    bool ApplyDroppedState(uint64_t id, float x, float y, const uint8_t* record, uint32_t size, bool create) override
    {
        // The owner is left out and keeps kNoOwner, which sets these records apart from those of
        // ApplyOwnedDroppedState in the same list.
        droppedStates.push_back({id, x, y, record[0], size, create, NetNotifyFlag});
        return true;
    }
    bool ApplyOwnedDroppedState(uint64_t id, float x, float y, const uint8_t* record, uint32_t size, bool create,
                                int32_t owner) override
    {
        droppedStates.push_back({id, x, y, record[0], size, create, NetNotifyFlag, owner});
        return true;
    }
    bool CreateNetItemEntity(const HLK_ItemEntitySpawn& spawn) override
    {
        // A spawn without state is recorded with a first byte of 0, and its state pointer is not
        // read. Look at stateSize to tell that from a state that begins with 0.
        itemSpawns.push_back({spawn.templateHash, spawn.owner, spawn.id, spawn.x, spawn.y, spawn.value,
                              spawn.stateSize ? spawn.state[0] : uint8_t{0}, spawn.stateSize, spawn.alwaysRemote});
        return true;
    }
    bool RemoveNetItemEntity(uint64_t id) override
    {
        itemRemovals.push_back(id);
        return true;
    }
    bool ChangeNetItemEntity(uint64_t id, float x, float y, const uint8_t* state, uint32_t size) override
    {
        // Changes share the list with creations, so the order between the two can be checked.
        // Hash, owner and value are 0 here because a change carries none of them.
        itemSpawns.push_back({0, 0, id, x, y, 0, state[0], size});
        return true;
    }
    IEnemyBase* CreateNetCreature(const HLK_CreatureSpawn& spawn) override
    {
        creatureSpawns.push_back(spawn);
        // The request is recorded whether or not a creature is made; with no maker set the client
        // gets null, as from a world that could not create one.
        return makeCreature ? makeCreature() : nullptr;
    }
    IEnemyBase* SpawnNetDwarf(bool female, int32_t colour, bool start, uint64_t id) override
    {
        dwarfSpawns.push_back({female, colour, start, id});
        return makeCreature ? makeCreature() : nullptr;
    }
    bool CreateReturningDwarf(const HLK_ReturningDwarf& dwarf) override
    {
        returningDwarves.push_back(dwarf);
        return true;
    }

    int32_t width = 0;
    int32_t height = 0;
    int resizes = 0;
    std::vector<WorldCell> cells;
    std::vector<BackgroundCell> background;
    std::map<uint32_t, int32_t> blocks;
    int32_t dayPhase = 0;
    float dayTime = 0.0f;
    int32_t landTop = 0;
    std::pair<int32_t, int32_t> shop{0, 0};
    std::pair<int32_t, int32_t> home{0, 0};
    std::vector<std::array<float, 5>> regions;
    std::vector<std::pair<int32_t, int32_t>> portals;
    std::vector<uint64_t> trees;
    // Filled by a test before the client asks, and emptied by TakePending.
    HLK_PendingBatches pending;
    // How the last taker asked for the drops: by id or by the queued cells.
    bool tookDropsById = false;
    struct Crash
    {
        int32_t x, y, blockIndex;
        uint64_t digger, entity;
        bool credited, sendSwitch;
        // Compares every member, so a test can match a whole record at once, the sending switch
        // included.
        bool operator==(const Crash&) const = default;
    };
    std::vector<Crash> crashes;
    std::vector<std::pair<uint64_t, uint32_t>> states;
    std::vector<std::pair<uint8_t, bool>> quakes;
    std::vector<std::pair<int32_t, int32_t>> waters;
    struct Attack
    {
        int32_t x = 0;
        int32_t y = 0;
        bool attackerKnown = false;
        bool sending = false;
        bool operator==(const Attack&) const = default;
    };
    std::vector<Attack> attacks;
    std::vector<std::array<int32_t, 3>> reveals;
    struct Move
    {
        uint64_t id;
        float x, y;
        uint8_t firstByte;
        uint32_t size;
        bool operator==(const Move&) const = default;
    };
    std::vector<Move> moves;
    std::vector<std::pair<uint64_t, uint32_t>> params;
    // Can be changed by a test to move the limit that the client sees for block types.
    int32_t blockTypeCount = 4;
    std::vector<std::vector<uint8_t>> waterEffects;
    std::vector<HLK_BlockPlacement> placements;
    std::vector<bool> placementSending;
    std::vector<std::vector<uint8_t>> instanceMessages;
    std::vector<std::pair<uint64_t, uint32_t>> samples;
    struct DroppedState
    {
        uint64_t id;
        float x, y;
        uint8_t firstByte;
        uint32_t size;
        bool create, sending;
        // The older layer's owner slot for a made entity; kNoOwner from the second layer.
        int32_t owner = kNoOwner;
        bool operator==(const DroppedState&) const = default;
        // Far from any slot number used here, such as 0 or 3, so a record without an owner cannot
        // be mistaken for one with a slot.
        static constexpr int32_t kNoOwner = -1000;
    };
    std::vector<DroppedState> droppedStates;
    // Creations (template hash set) and changes (hash 0) of placed entities.
    struct ItemSpawn
    {
        uint32_t templateHash;
        int32_t owner;
        uint64_t id;
        float x, y;
        int32_t value;
        uint8_t firstStateByte;
        uint32_t stateSize;
        bool alwaysRemote = false;
        bool operator==(const ItemSpawn&) const = default;
    };
    std::vector<ItemSpawn> itemSpawns;
    std::vector<uint64_t> itemRemovals;
    std::vector<HLK_CreatureSpawn> creatureSpawns;
    struct DwarfSpawn
    {
        bool female;
        int32_t colour;
        bool start;
        uint64_t id;
        bool operator==(const DwarfSpawn&) const = default;
    };
    std::vector<DwarfSpawn> dwarfSpawns;
    std::vector<HLK_ReturningDwarf> returningDwarves;
    // Makes the object a creation answers with (none: nothing is made).
    std::function<IEnemyBase*()> makeCreature;
};

// Stands in for the running game. Its clocks are plain fields that move only when a test, Run or
// the client sets them, so timing does not depend on the real clock, and each request is kept for
// the test to read.
class RecordingHost : public IHLK_ClientHost
{
public:
    float GetEngineTime() override { return engineTime; }
    float GetSessionClock() override { return sessionClock; }
    void SetSessionClock(float clock) override { sessionClock = clock; }
    void ShowBanner(const std::u16string& text) override { banners.push_back(text); }
    void AddChatLine(const std::u16string& text, const std::u16string& sender) override
    {
        // The sender goes first although it is the second argument: text "hi" from "Ann" is kept
        // as "Ann|hi".
        chat.push_back(sender + u"|" + text);
    }
    std::u16string Localize(const std::string& key) override
    {
        // The key in brackets takes the place of a translation, so "full" becomes "[full]" and a
        // test sees which key was asked for without any language data. Each char is widened on its
        // own, which suits ASCII keys.
        return u"[" + std::u16string(key.begin(), key.end()) + u"]";
    }
    void StartNetworkWorld() override { ++worldsStarted; }
    void ShowJoinWaitScreen() override { waitScreens.emplace_back("join"); }
    void ShowHostWaitScreen() override { waitScreens.emplace_back("host"); }
    void ShowTutorial(const std::string& name) override { tutorials.push_back(name); }
    void EnterRecentGame(uint64_t key) override { recentGames.push_back(key); }
    void AddStoreStatistic(int32_t index, const char* key, float amount) override
    {
        statistics.push_back({index, std::string(key), amount});
    }
    void RemovePlayerEntities(int32_t slot) override
    {
        removedSlots.push_back(slot);
        // Stays true once set, so one removal made while sending is enough to show, however many
        // follow.
        removedWhileSending = removedWhileSending || NetNotifyFlag;
    }
    void ApplySettings(const ServerInfo& settings, bool saveFound, bool host) override
    {
        // Of the settings only maxDwarfs is kept, as a sign of which ones arrived; the scripted
        // world sends 7.
        applied.push_back({settings.maxDwarfs, saveFound, host});
    }
    void OnWorldComplete(bool host) override
    {
        worldComplete.push_back(host);
        // Overwritten by each call, so it tells about the last completed world only.
        sendSwitchAtComplete = NetNotifyFlag;
    }
    void QueueEndStatistics(const HLK_EndStatisticsData& data, float delay) override
    {
        // Data and delay go into two lists with matching positions.
        endStatistics.push_back(data);
        endDelays.push_back(delay);
    }
    void RequestShutdown() override { ++shutdowns; }
    void SetGameSpeed(float speed) override { speeds.push_back(speed); }
    void PlaySound(int32_t id, float x, float y) override { sounds.push_back({id, x, y, NetNotifyFlag}); }
    void PlayEffect(const HLK_EffectRequest& effect) override { effects.push_back(effect); }
    void SetCurrentMana(float mana) override { manas.push_back(mana); }
    void SetQuickSlots(const std::array<int32_t, 18>& slots) override
    {
        quickSlots.push_back(slots);
        quickSlotsSending.push_back(NetNotifyFlag);
    }
    bool ShowMessageBox(const char* title, const char* text) override
    {
        boxes.push_back(std::string(title) + "|" + text);
        return true;
    }
    IHLK_ClientWorld* GetWorld() override { return world; }

    struct Statistic
    {
        int32_t index;
        std::string key;
        float amount;
    };
    struct Applied
    {
        int32_t maxDwarfs;
        bool saveFound;
        bool host;
    };
    // Starts away from zero, so a time field still at its initial 0 does not look like the present
    // moment.
    float engineTime = 100.0f;
    float sessionClock = 0.0f;
    std::vector<std::u16string> banners;
    std::vector<std::u16string> chat;
    int worldsStarted = 0;
    std::vector<std::string> waitScreens;
    std::vector<std::string> tutorials;
    std::vector<uint64_t> recentGames;
    std::vector<Statistic> statistics;
    std::vector<int32_t> removedSlots;
    bool removedWhileSending = false;
    std::vector<Applied> applied;
    std::vector<bool> worldComplete;
    // Starts as true so that a false read later proves both that the world was completed and that
    // sending was off at that moment.
    bool sendSwitchAtComplete = true;
    std::vector<HLK_EndStatisticsData> endStatistics;
    std::vector<float> endDelays;
    int shutdowns = 0;
    std::vector<float> speeds;
    struct PlayedSound
    {
        int32_t id;
        float x, y;
        bool sendSwitch;
    };
    std::vector<PlayedSound> sounds;
    std::vector<HLK_EffectRequest> effects;
    std::vector<float> manas;
    std::vector<std::array<int32_t, 18>> quickSlots;
    std::vector<bool> quickSlotsSending;
    std::vector<std::string> boxes;
    // Not owned. It is null until a test sets it, and the world it points to must outlive the
    // client's use of this host.
    IHLK_ClientWorld* world = nullptr;
};

// A message built byte by byte.
inline std::vector<uint8_t> Msg(uint8_t id, size_t size)
{
    std::vector<uint8_t> bytes(size, 0);
    // The size includes this id byte, so it must be at least 1. All other bytes start as zero, and
    // the senders below rely on that for the fields and name endings they do not write.
    bytes[0] = id;
    return bytes;
}
// Offsets count from the id byte, so the first field is at 1. Nothing is checked against the size:
// four bytes from the offset, or eight for Put64, must lie inside the message.
inline void Put32(std::vector<uint8_t>& m, size_t at, uint32_t v) { NetMessages::PutU32(m.data() + at, v); }
inline void PutF(std::vector<uint8_t>& m, size_t at, float v) { NetMessages::PutF32(m.data() + at, v); }
inline void Put64(std::vector<uint8_t>& m, size_t at, uint64_t v) { NetMessages::PutU64(m.data() + at, v); }

// What the scripted server does with a connect request.
struct ServerScript
{
    // -1 grants the slot; 0-5 and above refuse with that reason.
    int32_t refuseReason = -1;
    // Differs from slot 0, which OnConnect gives to the host's record, so mixing up the two
    // players would show.
    int32_t slot = 3;
    std::string password;
    // Fixed rather than random, so that the same password and client give the same proof in every
    // run.
    std::array<uint8_t, HLK_ClientMessages::kNonceSize> nonce{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, 13, 14, 15, 16};
    // Answers 69 with the world; false leaves the client waiting.
    bool sendWorld = true;
    // False leaves the client's 64 unanswered, so it gets no nonce.
    bool answerHello = true;
};

// The scripted server as a user of the same offline store.
class ScriptedServer
{
public:
    // Keeps a reference to the store, which must therefore stand for as long as Send or Step is
    // called.
    ScriptedServer(Store::OfflineStoreBackend& store, Store::UserId self) : m_store(store), m_self(self) {}

    ServerScript script;
    std::vector<std::vector<uint8_t>> received;
    std::vector<int32_t> clientStates;
    std::vector<int32_t> authAnswers;
    bool proofMatched = false;
    // The sender of the last packet read, and the target of Send. It is 0 until Step has read
    // something, so a test cannot send from here before the client has spoken.
    Store::UserId client = 0;

    void Send(const std::vector<uint8_t>& bytes)
    {
        m_store.SendP2PPacket(m_self, client, bytes.data(), static_cast<uint32_t>(bytes.size()), Store::kSendReliable,
                              0);
    }
    // Reads and answers every waiting packet.
    void Step()
    {
        uint32_t size = 0;
        // Ends when nothing waits for the server's user. The answers go to the client, so
        // answering does not lengthen the loop.
        while (m_store.IsP2PPacketAvailable(m_self, size, 0))
        {
            std::vector<uint8_t> bytes(size);
            uint32_t got = 0;
            Store::UserId sender = 0;
            if (!m_store.ReadP2PPacket(m_self, bytes.data(), size, got, sender, 0) || got == 0)
                break;
            // Must be set before Answer, which sends its replies to this user.
            client = sender;
            // Kept before it is answered, so Ids lists messages that get no reply as well.
            received.push_back(bytes);
            Answer(bytes);
        }
    }
    std::vector<uint8_t> Ids() const
    {
        std::vector<uint8_t> ids;
        for (const auto& m : received)
            ids.push_back(m[0]);
        return ids;
    }

private:
    // The client drives the join: its 64 is answered with the nonce, its 65 with a refusal or a
    // slot and the player records, its 69 with the world. A 70 is only noted, and a 17 is returned
    // as a single byte.
    void Answer(const std::vector<uint8_t>& m)
    {
        switch (m[0])
        {
        case 64:
            if (script.answerHello)
            {
                // The server's id fills bytes 1 to 8 and the nonce starts at 10, so the length
                // follows from the nonce's size.
                std::vector<uint8_t> info = Msg(2, 10 + script.nonce.size());
                Put64(info, 1, m_self);
                info[9] = 1;
                std::memcpy(info.data() + 10, script.nonce.data(), script.nonce.size());
                Send(info);
            }
            break;
        case 65: OnConnect(m); break;
        case 69:
            if (script.sendWorld)
                SendWorld();
            break;
        case 70: clientStates.push_back(static_cast<int32_t>(NetMessages::GetU32(m.data() + 1))); break;
        case 17: Send(Msg(17, 1)); break;
        default: break;
        }
    }
    void OnConnect(const std::vector<uint8_t>& m)
    {
        // The ticket's length is at 251 and its bytes begin right after, at 255; the password
        // proof has its own place at 1280.
        const uint32_t length = NetMessages::GetU32(m.data() + 251);
        // The store's answer is only recorded. Whether the client gets in depends on refuseReason
        // alone, so a test can look at ticket and proof separately from the outcome.
        authAnswers.push_back(Store::GameServer::BeginAuthSession(m.data() + 255, length, client));
        const std::string proof = HLK_ClientMessages::FixedText(m.data() + 1280, 128);
        // The proof covers password, nonce and the client's id, so the server builds the same one
        // from its script and compares. This happens before the refusal, so proofMatched is also
        // set for a refused client.
        proofMatched = Store::ConstantTimeEquals(
            proof, Store::PasswordProof(script.password, script.nonce.data(), script.nonce.size(), client));
        // A refusal is the single message 66 with the reason; no slot, join notice or record
        // follows it.
        if (script.refuseReason >= 0)
        {
            std::vector<uint8_t> refused = Msg(66, 5);
            Put32(refused, 1, static_cast<uint32_t>(script.refuseReason));
            Send(refused);
            return;
        }
        // The slot goes out before the join notice and the records, so the client knows its own
        // number when the record with that slot arrives.
        std::vector<uint8_t> granted = Msg(68, 5);
        Put32(granted, 1, static_cast<uint32_t>(script.slot));
        Send(granted);
        std::vector<uint8_t> joined = Msg(71, 263);
        Put64(joined, 1, client);
        std::memcpy(joined.data() + 9, "Ann", 3);
        Send(joined);
        SendRecord("Host", m_self, 0, true, true);
        SendRecord("Ann", client, script.slot, false, false);
    }
    void SendRecord(const std::string& name, uint64_t id, int32_t slot, bool first, bool host)
    {
        std::vector<uint8_t> record = Msg(73, 270);
        std::memcpy(record.data() + 1, name.data(), name.size());
        // The name field runs from 1 to 250 and ends at the zero left by Msg, so a name must stay
        // shorter than 250 bytes.
        record[251] = first ? 1 : 0;
        Put64(record, 252, id);
        Put32(record, 260, static_cast<uint32_t>(slot));
        record[264] = host ? 1 : 0;
        record[265] = 1;
        Put32(record, 266, 4);
        Send(record);
    }
    // The world of a 4 by 3 fixture: two block names (the second unknown here), twelve cells,
    // the background, one region, a portal, a tree, the world state, the settings and 79.
    void SendWorld()
    {
        // The message has room for twenty hashes, from 1 up to 80, whatever the count says. Two
        // are filled, and the 2 at offset 85 tells the client to read no further.
        std::vector<uint8_t> names = Msg(8, 89);
        Put32(names, 1, 0xAAAA0001u);
        Put32(names, 5, 0xBBBB0002u);
        Put32(names, 81, 0);
        Put32(names, 85, 2);
        Send(names);
        std::vector<uint8_t> cells = Msg(7, 577);
        Put32(cells, 1, 4);
        Put32(cells, 5, 3);
        // All twenty places are filled although the count below says twelve, so a client that
        // ignored the count would store cells it should not.
        for (int i = 0; i < 20; ++i)
        {
            // A cell takes 28 bytes from offset 9: cell 1 starts at 37, and cell 19 ends at 569,
            // where the closing numbers begin.
            const size_t at = 9 + 28 * static_cast<size_t>(i);
            // Front: server block 0, 1 or an index outside the table; back: none.
            const int16_t front = static_cast<int16_t>(i % 3 == 2 ? 7 : i % 3);
            cells[at] = static_cast<uint8_t>(front);
            cells[at + 1] = static_cast<uint8_t>(front >> 8);
            // Two bytes of 0xFF read as a signed 16-bit number give -1, which means no block.
            cells[at + 2] = 0xFF;
            cells[at + 3] = 0xFF;
            cells[at + 4] = 0xFF;
            cells[at + 5] = 0xFF;
            PutF(cells, at + 24, 1.0f);
        }
        Put32(cells, 569, 0);
        Put32(cells, 573, 12);
        Send(cells);
        std::vector<uint8_t> background = Msg(9, 257);
        Put32(background, 249, 0);
        // Four entries for 4 by 3 cells, because a background cell covers two by two: (4 + 1) / 2
        // * ((3 + 1) / 2) = 4.
        Put32(background, 253, 4);
        background[9] = 5;
        Send(background);
        std::vector<uint8_t> regions = Msg(10, 409);
        PutF(regions, 1, 10.0f);
        PutF(regions, 5, 20.0f);
        PutF(regions, 9, 0.0f);
        PutF(regions, 13, 5.0f);
        Put32(regions, 17, 2);
        // One region of 20 bytes is filled, four floats and a number. The other places stay zero
        // and this count keeps the client from reading them.
        Put32(regions, 405, 1);
        Send(regions);
        std::vector<uint8_t> portal = Msg(96, 9);
        Put32(portal, 1, 2);
        Put32(portal, 5, 1);
        Send(portal);
        std::vector<uint8_t> tree = Msg(103, 9);
        Put64(tree, 1, 0x55ull);
        Send(tree);
        // The fields are packed without padding, so the float after the byte at 1 starts at 2 and
        // the numbers after the byte at 6 start at 7. Moving one field moves all that follow.
        std::vector<uint8_t> state = Msg(14, 47);
        state[1] = 2;
        PutF(state, 2, 33.0f);
        state[6] = 1;
        Put32(state, 7, 3);
        Put32(state, 11, 1);
        Put32(state, 15, 1);
        Put32(state, 19, 2);
        Send(state);
        std::vector<uint8_t> settings = Msg(13, 66);
        ServerInfo info;
        info.gameId = 0x1234;
        info.maxDwarfs = 7;
        info.respawnTime = 45;
        // The settings write themselves in their own wire form after the id byte, so the fixture
        // need not know their layout.
        info.Write(settings.data() + 1);
        Send(settings);
        // Goes last, because 79 tells the client that the world is complete.
        Send(Msg(79, 1));
    }

    Store::OfflineStoreBackend& m_store;
    Store::UserId m_self = 0;
};

// The store with Ann (logged on, the client's user) and the server user, the recording host and
// the fixture world, and the client.
class HlkClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ends a store that an earlier test may have left, since the store is shared by the whole
        // process.
        Store::Shutdown();
        auto backend = std::make_unique<RecordingBackend>();
        // Taken before the backend is moved into the store, which owns it from Init on. The
        // pointer is good until Store::Shutdown.
        m_store = backend.get();
        m_ann = m_store->CreateUser("Ann");
        m_store->SetLoggedOnUser(m_ann);
        m_serverId = m_store->CreateUser("Server");
        Store::Init(std::move(backend));
        m_host.world = &m_world;
        // The first name sent by SendWorld maps to block 5 here while the server calls it 0, so a
        // client that kept the server's index would be noticed.
        m_world.blocks = {{0xAAAA0001u, 5}};
        // Host and world are in place before the client is created, so it finds them from its
        // first call on.
        IHLK_ClientHost::Set(&m_host);
        // These flags belong to no single client, so without the reset a test's outcome would
        // depend on those run before it.
        HLK_ClientLink::ResetOnceFlags();
        NetworkHelper::GetPlayerViews().clear();
        m_client = HLK_Client::CreateInstance();
        m_server = std::make_unique<ScriptedServer>(*m_store, m_serverId);
    }
    void TearDown() override
    {
        // The client goes first, while the host and the store it uses are still there.
        HLK_Client::DestroyInstance();
        IHLK_ClientHost::Set(nullptr);
        NetworkHelper::GetPlayerViews().clear();
        NetworkHelper::SetLocalPlayerIndex(-1);
        Store::Shutdown();
    }
    // Frames of the client and the server in turn.
    void Run(int frames, float dt = 0.1f)
    {
        for (int i = 0; i < frames; ++i)
        {
            m_host.engineTime += dt;
            // The client moves before the server, so a reply written in Step is read in the next
            // frame. An exchange of three questions therefore needs more than three frames.
            m_client->Update(dt);
            m_server->Step();
        }
    }
    // Hands a packet to the client as though the server sent it.
    void FromServer(const std::vector<uint8_t>& bytes)
    {
        m_store->SendP2PPacket(m_serverId, m_ann, bytes.data(), static_cast<uint32_t>(bytes.size()),
                               Store::kSendReliable, 0);
        // Reads the packet at once, without advancing time or letting the scripted server answer,
        // so a test sees the effect of this one message.
        m_client->ReceiveLoop();
    }
    // The client's sends to the server since the last call.
    std::vector<SentPacket> TakeSent()
    {
        std::vector<SentPacket> sent;
        // Keeps only what Ann sent. The clear below also drops the server's own packets, so
        // nothing recorded before this call turns up in a later one.
        for (SentPacket& packet : m_store->sent)
            if (packet.from == m_ann)
                sent.push_back(std::move(packet));
        m_store->sent.clear();
        return sent;
    }
    static std::vector<uint8_t> Ids(const std::vector<SentPacket>& sent)
    {
        std::vector<uint8_t> ids;
        // An empty packet is shown as 0 so that the list keeps one entry for each send.
        for (const SentPacket& packet : sent)
            ids.push_back(packet.bytes.empty() ? 0 : packet.bytes[0]);
        return ids;
    }
    // Joins the scripted server up to the playing state.
    void Join()
    {
        m_client->Connect(m_serverId, false);
        // Six frames leave room for the hello, the connect and the request for the world, each
        // answered a frame later. A failed check returns from Join only, not from the test that
        // called it.
        Run(6);
        ASSERT_EQ(m_client->GetState(), HLK_ClientState::kPlaying);
        // Throws away the sends of the join, so that the test's next TakeSent shows only what it
        // caused itself.
        TakeSent();
    }

    RecordingBackend* m_store = nullptr;
    Store::UserId m_ann = 0;
    Store::UserId m_serverId = 0;
    RecordingHost m_host;
    FixtureWorld m_world;
    // Owned by HLK_Client itself: CreateInstance makes it and DestroyInstance ends it, so it must
    // not be deleted here.
    HLK_Client* m_client = nullptr;
    std::unique_ptr<ScriptedServer> m_server;
};
} // namespace hlktest
