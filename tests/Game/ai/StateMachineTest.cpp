// State machines and state entities: the machine's hook, functions, names and network parameter;
// the entity's replays, returns, saved state (also in the older hashed form) and message 51; and
// the two-way binding of a machine to an entity.
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/ai/StateMachineBindAnimationState.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/render/IAnimation.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace statemachinetest
{
using testsupport::Bytes;
using testsupport::MemoryByteStream;

// Checks two kinds of state holder and the link between them. A state machine knows its states as
// numbers from 0 up to a count, while a state entity knows them by name and moves on when its
// animation ends. The machine tests use this small enum; the entity tests use a chest whose
// animation finishes only when a test says so, and call SyncAnimationState as its update. The last
// test binds one machine to one chest and lets changes travel both ways.
enum class Door : int32_t
{
    Closed,
    Opening,
    Open,
};

TEST(StateMachineTest, SetStateCallsTheCallbackOnlyOnAChangeAndForceStateNever)
{
    StateMachine<Door> machine;
    // Gives the initial state and the number of states, so the valid numbers are 0 to 2.
    machine.Reset(Door::Closed, 3);
    std::vector<int32_t> called;
    // The callback gets the new state while the machine still reports the old one, so a handler
    // can compare the two.
    machine.SetCallback(IStateMachine::kChangeCallback, [&](int32_t state) {
        called.push_back(state);
        EXPECT_EQ(machine.GetState(), 0); // the old state is still current
    });
    machine.SetCallback(1, [&](int32_t) { ADD_FAILURE() << "only slot 0 is a callback"; });
    machine.SetState(0);
    machine.SetState(2);
    machine.ForceState(1);
    machine.ForceState(1);
    // Setting 0 while 0 is current calls nothing, 2 calls once, and both forced changes to 1 pass
    // silently.
    EXPECT_EQ(called, std::vector<int32_t>{2});
    EXPECT_EQ(machine.GetState(), 1);
    EXPECT_EQ(machine.GetCount(), 3);
}

TEST(StateMachineTest, IsAnyOfAsksOnlyTheCurrentState)
{
    StateMachine<Door> machine;
    machine.Reset(Door::Opening, 3);
    struct Case
    {
        const char* what;
        std::vector<int32_t> states;
        bool expected;
    };
    // A number outside the table, such as 7, is no error; it simply never matches. Both overloads,
    // the list and the pointer pair, must agree, also for an empty range.
    const Case cases[] = {
        {"empty list", {}, false},      {"the current state", {1}, true},          {"among others", {0, 2, 1}, true},
        {"others only", {0, 2}, false}, {"a state outside the table", {7}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(machine.IsAnyOf(c.states), c.expected) << c.what;
        EXPECT_EQ(machine.IsAnyOf(c.states.data(), c.states.data() + c.states.size()), c.expected) << c.what;
    }
    EXPECT_EQ(machine.GetCount(), 3) << "asking adds no states";
}

TEST(StateMachineTest, FunctionsAndNamesAreCopiedWhenAStateBecomesCurrent)
{
    StateMachine<Door> machine;
    machine.Reset(Door::Closed, 3);
    const char* names[] = {"closed", "opening", "open"};
    machine.SetStateNames(names);
    // The current name is copied when a state is entered, so names given after Reset show only
    // from the next change on. Looking a name up by its number works at once, and a number without
    // a name gives an empty one.
    EXPECT_EQ(machine.GetCurrentName(), "") << "named after the initial state became current";
    EXPECT_EQ(machine.GetStateName(2), "open");
    EXPECT_EQ(machine.GetStateName(9), "");

    std::vector<std::string> ran;
    machine.SetStateFunction(1, [&] { ran.push_back("opening"); });
    // State 0 is already current, so this function is stored but does not run until state 0 is
    // entered again, at the end of the test.
    machine.SetStateFunction(0, [&] { ran.push_back("closed"); });
    machine.Update();
    EXPECT_TRUE(ran.empty()) << "the current state's copy is not refreshed";
    machine.SetState(1);
    machine.Update();
    machine.SetState(1); // same state: the copy stays as it is
    machine.SetStateFunction(1, [&] { ran.push_back("replaced"); });
    machine.Update();
    // Both runs used the copy taken on entering state 1. The replacement would be picked up only
    // by leaving the state and coming back.
    EXPECT_EQ(ran, (std::vector<std::string>{"opening", "opening"}));
    EXPECT_EQ(machine.GetCurrentName(), "opening");
    machine.SetState(0);
    machine.Update();
    EXPECT_EQ(ran.back(), "closed");
}

TEST(StateMachineTest, TheStateIsPublishedWhenItChangesAndTakenOverFromPeersInRange)
{
    const uint32_t sync = HashNoCaseSdbm("NET_PARAM_SYNC_STATE");
    // Declared before the machine, which is given its address, so that it is destroyed after it.
    NetworkParamsManager params;
    StateMachine<Door> machine(&params);
    machine.Reset(Door::Closed, 3);
    std::vector<int32_t> called;
    machine.SetCallback(IStateMachine::kChangeCallback, [&](int32_t state) { called.push_back(state); });
    machine.Update();
    // The first Update publishes the initial state although nothing has changed yet. The fallback
    // of -1 is no state, so a 0 here was really stored.
    EXPECT_EQ(params.GetIntParam(sync, -1), 0);
    EXPECT_TRUE(params.IsParamDirty(sync));
    // Sending clears the dirty mark, so the check after the next Update shows whether an unchanged
    // state marks it again.
    params.SendDirtyParams();
    machine.Update();
    EXPECT_FALSE(params.IsParamDirty(sync)) << "an unchanged value is not sent again";
    machine.SetState(2);
    machine.Update();
    EXPECT_EQ(params.GetIntParam(sync, -1), 2);
    EXPECT_TRUE(params.IsParamDirty(sync));

    struct Case
    {
        const char* what;
        uint32_t id;
        int32_t value;
        int32_t state;
    };
    // The cases run in order on one machine, so each expected state builds on the one before: 2
    // stays until the third case sets 1, and the values -1 and 3, just outside 0 to 2, leave it at
    // 1.
    const Case cases[] = {
        {"another parameter", HashNoCaseSdbm("OTHER"), 1, 2},
        {"the current state", sync, 2, 2},
        {"a state", sync, 1, 1},
        {"below the states", sync, -1, 1},
        {"beyond the states", sync, 3, 1},
    };
    for (const Case& c : cases)
    {
        // The id comes back in every case, whether the value was taken over or ignored, so the
        // result does not tell if the state changed.
        EXPECT_EQ(machine.OnNetworkParam(c.id, c.value), c.id) << c.what;
        EXPECT_EQ(machine.GetState(), c.state) << c.what;
    }
    EXPECT_EQ(called, (std::vector<int32_t>{2, 1})) << "a peer's change runs the callback here too";

    StateMachine<Door> local;
    local.Reset(Door::Open, 3);
    local.Update(); // no parameters: nothing to publish, nothing to crash
    EXPECT_EQ(local.GetState(), 2);
}

// Stands in for a real animation. Time never ends it, since Update does nothing; a test sets
// finished by hand and the next Play clears it, so each flag set by a test gives one end.
class FakeAnimation : public IAnimation
{
public:
    void Draw(const vec2f&, float, bool, int32_t) override {}
    void Update(float) override {}
    int32_t GetKind() const override { return 0; }
    const String& GetEvent() const override { return event; }
    void SetEvent(const String& name) override { event = name; }
    void ClearEvent() override { event.clear(); }
    void Play(bool loop) override
    {
        ++plays;
        looping = loop;
        finished = false;
    }
    void Stop() override {}
    bool IsFinished() const override { return finished; }
    bool IsPlaying() const override { return !finished; }
    bool IsPaused() const override { return false; }
    bool IsLooping() const override { return looping; }
    void SetPaused(bool) override {}
    void SetManual(bool) override {}
    bool IsManual() const override { return false; }
    void SetFrozen(bool) override {}

    String event;
    int plays = 0;
    bool looping = false;
    bool finished = false;
};

// A chest with four states that exposes what the tests look at: the animation, the names of the
// states that ended, and its network id. Each state plays an animation of the same name.
class Chest : public StateEntity
{
public:
    Chest()
    {
        // The first state added is the one entered when nothing else was asked for. Of the states
        // that play once, "opening" leads on to "open", while "shake" names itself as its next and
        // so repeats.
        AddState(HashString("closed"), true, HashString());
        AddState(HashString("opening"), false, HashString("open"));
        AddState(HashString("open"), true, HashString());
        AddState(HashString("shake"), false, HashString("shake"));
    }
    FakeAnimation animation;
    std::vector<std::string> done;
    uint64_t networkId = 0x1122334455667788ull;

protected:
    IAnimation* GetStateAnimation() override { return &animation; }
    String GetStateAnimationName(const HashString& state) const override { return state.Text(); }
    bool IsStateOwnerReady() override { return true; }
    bool IsStateOwnerAwaitingServer() const override { return false; }
    uint64_t GetStateOwnerNetworkId() const override { return networkId; }
    void OnStateAnimationDone(const HashString& name) override { done.push_back(name.Text()); }
};

TEST(StateEntityTest, TheFirstUpdateEntersTheFirstStateAndAOnceStateGoesOnToItsNext)
{
    Chest chest;
    chest.SyncAnimationState();
    EXPECT_TRUE(chest.IsState(HashString("closed")));
    chest.SetState(HashString("opening"));
    // The animation has not finished, so this update must leave the chest in "opening".
    chest.SyncAnimationState();
    EXPECT_TRUE(chest.IsState(HashString("opening")));
    chest.animation.finished = true;
    chest.SyncAnimationState();
    EXPECT_TRUE(chest.IsState(HashString("open")));
    // The state that ended is reported, not the one entered after it. "closed" was left by
    // SetState and not by the end of its animation, so it is missing here.
    EXPECT_EQ(chest.done, std::vector<std::string>{"opening"});
}

TEST(StateEntityTest, AStateThatFollowsItselfReplaysAndReportsEachEnd)
{
    Chest chest;
    chest.SetState(HashString("shake"));
    // Counted after the state was entered, so that only the replays are compared below.
    const int plays = chest.animation.plays;
    for (int i = 0; i < 3; ++i)
    {
        // Each replay clears the flag, so it has to be set again for every round; three ends then
        // give three reports and three more plays.
        chest.animation.finished = true;
        chest.SyncAnimationState();
    }
    EXPECT_EQ(chest.done, (std::vector<std::string>{"shake", "shake", "shake"}));
    EXPECT_EQ(chest.animation.plays, plays + 3);
    EXPECT_TRUE(chest.IsState(HashString("shake")));
}

TEST(StateEntityTest, ReturnToPreviousGoesBackInsteadOfOnToTheNextState)
{
    Chest chest;
    chest.SyncAnimationState(); // closed
    chest.SetState(HashString("opening"));
    // The table would lead from "opening" to "open". Ending in "closed" shows that the request to
    // return overrides the next state.
    chest.ReturnToPrevious();
    chest.animation.finished = true;
    chest.SyncAnimationState();
    EXPECT_TRUE(chest.IsState(HashString("closed")));
}

// The smallest source that puts the session into a network mode, so that setting a state sends a
// message. The other answers are empty or false.
struct NetworkSource : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

TEST(StateEntityTest, SettingAStateSendsMessage51AndSettingTheSameOneOnlySendsIt)
{
    NetworkSource source;
    // The session is given the address of a local object, so it is reset to null before the test
    // ends. The list of sent messages is shared as well and is cleared both before and after.
    GameSession::SetSource(&source);
    NetworkHelper::GetSentMessages().clear();
    Chest chest;
    chest.SetState(HashString("open"));
    const int plays = chest.animation.plays;
    // The same state again must not restart the animation, but it still sends, which is why two
    // messages are expected and the second one is examined.
    chest.SetState(HashString("open"));
    EXPECT_EQ(chest.animation.plays, plays);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 2u);
    const std::vector<uint8_t>& bytes = NetworkHelper::GetSentMessages()[1].bytes;
    // The 8 bytes of the id and the 4 of the hash leave one more byte. Cutting the message to 12
    // must make the reader refuse it.
    ASSERT_EQ(bytes.size(), 13u);
    uint64_t id = 0;
    uint32_t hash = 0;
    ASSERT_TRUE(StateEntity::ReadStateMessage(bytes.data(), bytes.size(), id, hash));
    EXPECT_EQ(id, chest.networkId);
    EXPECT_EQ(hash, HashString("open").Hash());
    EXPECT_FALSE(NetworkHelper::GetSentMessages()[1].reliable);
    EXPECT_FALSE(StateEntity::ReadStateMessage(bytes.data(), 12, id, hash));

    Chest peer;
    // Uses the hash from the successful read, so the refused short read before it must have left
    // the value alone. One more than a known hash matches no state and is rejected.
    EXPECT_TRUE(peer.ApplyStateHash(hash));
    EXPECT_TRUE(peer.IsState(HashString("open")));
    EXPECT_FALSE(peer.ApplyStateHash(hash + 1));
    GameSession::SetSource(nullptr);
    NetworkHelper::GetSentMessages().clear();
}

TEST(StateEntityTest, TheSavedStateIsEnteredAtTheNextUpdateAlsoFromTheOlderHashedForm)
{
    Chest saved;
    saved.SetState(HashString("open"));
    MemoryByteStream out;
    saved.SaveState(out);
    // The record is just the name of the state, with nothing before or after it.
    EXPECT_EQ(out.Bytes(), Bytes().Str("open").v);

    struct Case
    {
        const char* what;
        int version;
        Bytes bytes;
        const char* entered;
    };
    // From kNamesNotHashes on the record holds a name, and one version earlier a 64-bit hash. The
    // hash ignores case, so "OPEN" finds "open". All 64 bits count: with bit 32 set the low half
    // still fits, but no state is found and the chest starts in its first one.
    const Case cases[] = {
        {"by name", SaveVersion::kNamesNotHashes, Bytes().Str("open"), "open"},
        {"by hash", SaveVersion::kNamesNotHashes - 1, Bytes().U64(HashNoCaseSdbm("OPEN")), "open"},
        {"hash with a high word", SaveVersion::kNamesNotHashes - 1, Bytes().U64((1ull << 32) | HashNoCaseSdbm("open")),
         "closed"},
        {"unknown hash", SaveVersion::kNamesNotHashes - 1, Bytes().U64(12345), "closed"},
    };
    for (const Case& c : cases)
    {
        Chest chest;
        {
            // The scope sets the version for this load only and ends with the block, before the
            // state is entered.
            FileUtils::LoadVersionScope scope(c.version);
            MemoryByteStream in(c.bytes.v);
            ASSERT_TRUE(chest.LoadState(in)) << c.what;
        }
        // Loading only remembers the state. No animation may start until the next update enters
        // it.
        EXPECT_EQ(chest.animation.plays, 0) << c.what;
        chest.SyncAnimationState();
        EXPECT_TRUE(chest.IsState(HashString(c.entered))) << c.what;
    }
    Chest broken;
    broken.SetState(HashString("open"));
    // The record holds the number 9 in four bytes and nothing after it, so no name can be read.
    // The load must fail and leave the current state as it was.
    MemoryByteStream shortRecord(Bytes().I32(9).v);
    EXPECT_FALSE(broken.LoadState(shortRecord));
    EXPECT_TRUE(broken.IsState(HashString("open")));
}

TEST(StateEntityTest, ASaveBeforeTheFirstUpdateWritesBackTheLoadedState)
{
    struct Case
    {
        const char* what;
        int version;
        Bytes bytes;
        const char* written;
    };
    // A name missing from the table is kept and written back unchanged, so loading and saving does
    // not lose it. An unknown hash has no name to recover, so an empty one is written.
    const Case cases[] = {
        {"by name", SaveVersion::kNamesNotHashes, Bytes().Str("open"), "open"},
        {"a name the table does not know", SaveVersion::kNamesNotHashes, Bytes().Str("gone"), "gone"},
        {"by hash, written by name", SaveVersion::kNamesNotHashes - 1, Bytes().U64(HashNoCaseSdbm("OPEN")), "open"},
        {"unknown hash", SaveVersion::kNamesNotHashes - 1, Bytes().U64(12345), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Chest chest;
        {
            FileUtils::LoadVersionScope scope(c.version);
            MemoryByteStream in(c.bytes.v);
            ASSERT_TRUE(chest.LoadState(in));
        }
        // What the owner makes pending after its load does not change what a save writes.
        chest.SetPendingState(HashString("shake"));
        MemoryByteStream out;
        chest.SaveState(out);
        // In the first case the chest now has "shake" pending, yet the save still writes the
        // loaded "open".
        EXPECT_EQ(out.Bytes(), Bytes().Str(c.written).v);
    }

    // An entity already in a state: a load that names one writes it back, one that found none
    // leaves the current state to be written.
    struct Stated
    {
        const char* what;
        int version;
        Bytes bytes;
        const char* written;
    };
    // With "shake" current, a loaded "open" takes its place in the save, while an unknown hash
    // leaves nothing loaded and "shake" is written.
    const Stated stated[] = {
        {"by name", SaveVersion::kNamesNotHashes, Bytes().Str("open"), "open"},
        {"unknown hash", SaveVersion::kNamesNotHashes - 1, Bytes().U64(12345), "shake"},
    };
    for (const Stated& c : stated)
    {
        SCOPED_TRACE(c.what);
        Chest chest;
        chest.SetState(HashString("shake"));
        {
            FileUtils::LoadVersionScope scope(c.version);
            MemoryByteStream in(c.bytes.v);
            ASSERT_TRUE(chest.LoadState(in));
        }
        MemoryByteStream out;
        chest.SaveState(out);
        EXPECT_EQ(out.Bytes(), Bytes().Str(c.written).v);
    }

    // Once the pending state is entered, the save writes it, also when it was the current one.
    Chest chest;
    // The chest is already in "closed", loads "open" and then has "closed" made pending. Entering
    // a state that is already current must still drop the loaded name, or the save would write
    // "open".
    chest.SetState(HashString("closed"));
    MemoryByteStream in(Bytes().Str("open").v);
    ASSERT_TRUE(chest.LoadState(in));
    chest.SetPendingState(HashString("closed"));
    chest.SyncAnimationState();
    MemoryByteStream entered;
    chest.SaveState(entered);
    EXPECT_EQ(entered.Bytes(), Bytes().Str("closed").v);
    Chest fresh;
    MemoryByteStream none;
    fresh.SaveState(none);
    // Even without a state the record is not left out: an empty name is written, so that a load
    // finds something to read.
    EXPECT_EQ(none.Bytes(), Bytes().Str("").v) << "nothing loaded, nothing entered";
}

TEST(StateEntityTest, TheBindingCopiesAChangeOnEitherSideToTheOther)
{
    StateMachine<Door> machine;
    machine.Reset(Door::Closed, 3);
    Chest chest;
    // Puts the chest in the state that matches the machine's 0 before the two are bound, so
    // neither side starts with a difference to copy.
    chest.SetState(HashString("closed"));
    // The pairs translate between the machine's numbers and the chest's names. The binding is
    // given the addresses of both, so it is declared after them and goes away first.
    StateMachineBindAnimationState bind(
        &machine, &chest, {{0, HashString("closed")}, {1, HashString("opening")}, {2, HashString("open")}});
    machine.SetState(2);
    // Only the machine has changed since the start, so its 2 is carried to the chest as "open".
    bind.Update(0.1f);
    EXPECT_TRUE(chest.IsState(HashString("open")));
    chest.SetState(HashString("opening"));
    // This time only the chest has changed, and the machine follows from 2 to 1.
    bind.Update(0.1f);
    EXPECT_EQ(machine.GetState(), 1);
    // Nothing has changed since the last update. The copied value must not count as a new change
    // of the machine, or the two sides could start pushing each other back and forth.
    bind.Update(0.1f);
    EXPECT_EQ(machine.GetState(), 1);
    EXPECT_TRUE(chest.IsState(HashString("opening")));
}
} // namespace statemachinetest
