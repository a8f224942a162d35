// The second layer's server under test: an in-memory transport that records every send and
// answers ticket checks as told, a running game that records what the server asks of it, and
// builders of the packets players send.
#pragma once

#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/HLK_ServerMessages.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "core/NetNotifyFlag.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hlkserver
{
// One Send call as the server made it. The bytes are an own copy, so a test can read them long
// after the server's buffer has gone or been reused.
struct Sent
{
    uint64_t to = 0;
    std::vector<uint8_t> bytes;
    int32_t sendType = 0;
    // The message id is the first byte. An empty send also answers 0, so check bytes.empty() where
    // the two must be told apart.
    uint8_t id() const { return bytes.empty() ? 0 : bytes[0]; }
};

// Stands in for the transport at both ends. Nothing arrives by itself because ReceiveLoop is
// empty, so tests push packets in through Dispatch, and everything the server sends lands in sent,
// in call order.
class FakeServer : public HLK_Server
{
public:
    FakeServer() = default;
    void ReceiveLoop() override {}
    bool Send(uint64_t peer, const uint8_t* data, uint32_t size, int32_t sendType) override
    {
        sent.push_back(Sent{peer, std::vector<uint8_t>(data, data + size), sendType});
        return true;
    }
    using HLK_Server::Send;
    // Records who asked and ignores the ticket's content. It only says whether the check could be
    // started; the verdict is a separate OnAuthCompleted call that the test makes, as Admit does.
    // Set authStarts to false to have the start refused.
    bool BeginAuth(uint64_t storeId, const uint8_t* ticket, uint32_t ticketLength) override
    {
        auths.push_back(storeId);
        (void)ticket, (void)ticketLength;
        return authStarts;
    }
    // Hands over the sends gathered since the last Take, so a test can call it once to drop the
    // setup traffic and again to see only what one step caused.
    std::vector<Sent> Take()
    {
        std::vector<Sent> out = std::move(sent);
        // A moved-from vector has no promised content, so the clear is what guarantees that the
        // next record starts empty.
        sent.clear();
        return out;
    }

    std::vector<Sent> sent;
    std::vector<uint64_t> auths;
    bool authStarts = true;
};

// The server's view of the game. Questions are answered from the public fields, which a test sets
// beforehand, and commands are appended to lists or counted, which a test reads afterwards. Few
// answers change by themselves; the Take methods and SetStock are the ones that alter what a later
// question gets.
class RecordingServerHost : public IHLK_ServerHost
{
public:
    float GetEngineTime() override { return engineTime; }
    uint32_t GetDateStamp() override { return dateStamp; }
    std::string GetPersonaName(uint64_t storeId) override { return "user" + std::to_string(storeId); }
    void UnlockAchievement(int32_t index, const char* key) override { achievements.push_back({index, key}); }
    // Events are handed out once. The fresh HLK_WorldEvents makes a second call in the same test
    // deliver nothing old, whatever the move left behind.
    void TakeWorldEvents(HLK_WorldEvents& out) override
    {
        out = std::move(events);
        events = HLK_WorldEvents{};
    }
    // A one-shot answer: the pending change is given once and then reset. With nothing pending,
    // speed keeps the caller's value.
    bool TakeSpeedChange(float& speed) override
    {
        if (!speedChange)
            return false;
        speed = *speedChange;
        speedChange.reset();
        return true;
    }
    int32_t GetWaveLevel() override { return waveLevel; }
    float GetPlayTime() override { return playTime; }
    // Unlike the Take methods this copies and keeps the snapshot, so repeated calls see the same
    // world until the test changes it. An unset world answers false and leaves out untouched.
    bool GetWorldSnapshot(HLK_WorldSnapshot& out) override
    {
        if (!world)
            return false;
        out = *world;
        return true;
    }
    void CollectWorldObjects(int32_t slot, std::vector<NetMessages::Buffer>& out) override
    {
        (void)slot;
        // The slot plays no part, so each slot is offered the same objects, one message per entry
        // of objectIds and in that order.
        for (uint8_t id : objectIds)
            out.push_back(NetMessages::MakeMessage(id, 9));
    }
    // With the send types given, else the default's.
    void CollectTypedWorldObjects(int32_t slot, std::vector<NetMessages::Buffer>& out,
                                  std::vector<int32_t>& sendTypes) override
    {
        // The base fills both lists first. The test's own send types replace the result only if
        // their count matches; a list of another length, such as the empty default, leaves the
        // base's types in force.
        IHLK_ServerHost::CollectTypedWorldObjects(slot, out, sendTypes);
        if (objectSendTypes.size() == sendTypes.size())
            sendTypes = objectSendTypes;
    }
    void CollectBurningCells(std::vector<NetMessages::Buffer>& out) override
    {
        for (size_t i = 0; i < burningCells; ++i)
            out.push_back(NetMessages::MakeMessage(40, 17));
    }
    float GetAppliedSpeed() override { return appliedSpeed; }
    bool IsWaveArmed() override { return waveArmed; }
    void ScheduleWave() override { ++wavesScheduled; }
    void ShowTutorial(const std::string& name) override { tutorials.push_back(name); }
    void SetExtraDwarfs(int32_t count) override { extraDwarfs = count; }
    // The resource id is made up from the index, so index 5 answers 1005 and a mix-up of the two
    // numbers shows in a test. An unknown index answers false with both outputs untouched.
    bool GetStock(int32_t index, int32_t& stock, int32_t& resourceId) override
    {
        auto it = stocks.find(index);
        if (it == stocks.end())
            return false;
        stock = it->second;
        resourceId = index + 1000;
        return true;
    }
    // Writes to the map that GetStock reads, so a change made by the server is visible to its next
    // question. An index without an entry gets one.
    void SetStock(int32_t index, int32_t stock) override { stocks[index] = stock; }
    // Looks up with find so that asking about an unknown creature adds no entry; such an id gets a
    // default HLK_CreatureControl.
    HLK_CreatureControl GetCreatureControl(uint64_t id) override
    {
        auto it = creatures.find(id);
        return it == creatures.end() ? HLK_CreatureControl{} : it->second;
    }
    // Only notes the request. The entry in creatures stays, so GetCreatureControl keeps giving the
    // old answer until the test changes it.
    void ReleaseCreatureControl(uint64_t id) override { released.push_back(id); }
    void SummonRain(const uint8_t* data, uint32_t size) override { rainSpells.emplace_back(data, data + size); }
    void OnPlayerLevelChange(int32_t level) override { levelEvents.push_back(level); }
    // A template hash of 0 stands for a refused placement: nothing is recorded and shownHash is
    // not written. Otherwise the shown hash is the asked one plus 1, so 500 comes back as 501 and
    // a test can tell which of the two the server passed on.
    bool PlaceEntity(uint32_t templateHash, float x, float y, int32_t ownerSlot, uint64_t networkId, int32_t variant,
                     uint32_t& shownHash) override
    {
        if (templateHash == 0)
            return false;
        // The flag's value is taken at the moment of the call, since by the time a test looks it
        // may have been changed back.
        placed.push_back({templateHash, x, y, ownerSlot, networkId, variant, NetNotifyFlag});
        shownHash = templateHash + 1;
        return true;
    }
    // Id 0 leaves both lists as they came in. Any other id gets fixed patterns, 54 bytes starting
    // with 43 and 70 bytes of 0xAB, which are easy to recognise inside a sent packet.
    void GetCreatureState(uint64_t id, std::vector<uint8_t>& battle, std::vector<uint8_t>& packed) override
    {
        if (id == 0)
            return;
        battle.assign(54, 0);
        battle[0] = 43;
        packed.assign(70, 0xAB);
    }
    struct Placed
    {
        uint32_t hash;
        float x, y;
        int32_t owner;
        uint64_t networkId;
        int32_t variant;
        bool sending;
    };
    std::vector<Placed> placed;

    float engineTime = 50.0f;
    float playTime = 0.0f;
    std::optional<HLK_WorldSnapshot> world;
    std::vector<uint8_t> objectIds;
    // Takes effect only with exactly one entry per collected object message; see
    // CollectTypedWorldObjects.
    std::vector<int32_t> objectSendTypes;
    size_t burningCells = 0;
    float appliedSpeed = 1.0f;
    uint32_t dateStamp = 1000;
    std::vector<std::pair<int32_t, std::string>> achievements;
    HLK_WorldEvents events;
    std::optional<float> speedChange;
    int32_t waveLevel = 100;
    bool waveArmed = false;
    int wavesScheduled = 0;
    std::vector<std::string> tutorials;
    // Starts at -1 so that a call with 0 can be told from no call at all.
    int32_t extraDwarfs = -1;
    std::map<int32_t, int32_t> stocks;
    std::map<uint64_t, HLK_CreatureControl> creatures;
    std::vector<uint64_t> released;
    std::vector<std::vector<uint8_t>> rainSpells;
    std::vector<int32_t> levelEvents;
};

// The rest of the packet is zero, so a test sets only the fields it cares about. The size must be
// at least 1, because the id is written without a check.
inline std::vector<uint8_t> Packet(uint8_t id, size_t size)
{
    std::vector<uint8_t> bytes(size, 0);
    bytes[0] = id;
    return bytes;
}
// The value's four bytes, counted from at, must lie inside the packet; nothing here checks it. The
// cast keeps the bit pattern, so -1 written here comes back as -1 from Read32.
inline void Set32(std::vector<uint8_t>& m, size_t at, int32_t v)
{
    NetMessages::PutU32(m.data() + at, static_cast<uint32_t>(v));
}
inline void SetF(std::vector<uint8_t>& m, size_t at, float v) { NetMessages::PutF32(m.data() + at, v); }
inline void Set64(std::vector<uint8_t>& m, size_t at, uint64_t v) { NetMessages::PutU64(m.data() + at, v); }
inline int32_t Read32(const std::vector<uint8_t>& m, size_t at)
{
    return static_cast<int32_t>(NetMessages::GetU32(m.data() + at));
}

// Each test gets its own host and server. The usual path is ConnectRequest, then Deliver, then the
// answered ticket check, which Admit runs in one go; afterwards server->Take() and the host's
// fields show what happened.
class HlkServerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The host is in place before the server is made and is taken away only after the server
        // has been destroyed, so the server has one for its whole life.
        IHLK_ServerHost::Set(&host);
        // The fixture does not delete this pointer itself; TearDown relies on DestroyInstance for
        // that.
        server = new FakeServer();
        HLK_HostSettings settings;
        settings.params.maxPlayers = 5;
        settings.name = "Test";
        // Admit proves knowledge of this same text, so the two must be changed together.
        settings.password = "secret";
        server->Init(settings);
    }
    void TearDown() override
    {
        HLK_Server::DestroyInstance();
        IHLK_ServerHost::Set(nullptr);
    }
    // The connect request of the peer with a proof of the password over the nonce the server gave.
    std::vector<uint8_t> ConnectRequest(uint64_t peer, const std::string& password, bool greet = true,
                                        bool exempt = false)
    {
        std::string proof;
        // Without a greeting no nonce is issued and the proof stays empty, which gives the request
        // of a peer that skipped that step. With it, the server under test is really asked for a
        // nonce, so building a request already touches the server's state for that peer.
        if (greet)
        {
            const auto nonce = server->IssueNonce(peer);
            proof = Store::PasswordProof(password, nonce.data(), nonce.size(), peer);
        }
        const uint8_t ticket[4] = {1, 2, 3, 4};
        const NetMessages::Buffer m =
            HLK_ClientMessages::ConnectRequest("player" + std::to_string(peer), ticket, 4, proof, exempt);
        // Copied into a vector so that a test can damage single fields with Set32 and its like
        // before delivering it.
        return std::vector<uint8_t>(m.data(), m.data() + m.size);
    }
    // Goes straight to Dispatch, as if the transport had just handed over the packet. The packet
    // must not be empty, since its first byte is read as the id.
    void Deliver(const std::vector<uint8_t>& m, uint64_t sender)
    {
        server->Dispatch(m[0], m.data(), static_cast<uint32_t>(m.size()), sender);
    }
    // Joins the peer up to its slot (the ticket check answered at once); answers the slot.
    int32_t Admit(uint64_t peer)
    {
        Deliver(ConnectRequest(peer, "secret"), peer);
        // The index of the pending entry is what OnAuthCompleted takes, so it is searched by the
        // peer's store id. If the request left no active entry, for instance because it was
        // refused, the answer is -1.
        for (int32_t i = 0; i < HLK_Server::kSlots; ++i)
            if (server->GetPending()[static_cast<size_t>(i)].active &&
                server->GetPending()[static_cast<size_t>(i)].storeId == peer)
            {
                server->OnAuthCompleted(true, i);
                // Asked from the server rather than taken from the loop, so the helper does not
                // assume that the pending index and the slot are the same number.
                return server->FindSlotById(peer);
            }
        return -1;
    }
    // Admits the peer and marks it playing.
    int32_t AdmitPlaying(uint64_t peer)
    {
        const int32_t slot = Admit(peer);
        // Five bytes: the id and the four of the state value that starts at byte 1. It is
        // delivered even if Admit answered -1, so a test that depends on the join should check the
        // slot returned.
        std::vector<uint8_t> state = Packet(70, 5);
        Set32(state, 1, HLK_ClientState::kPlaying);
        Deliver(state, peer);
        return slot;
    }

    RecordingServerHost host;
    FakeServer* server = nullptr;
    testsupport::CoreLogCapture log;
};
} // namespace hlkserver
