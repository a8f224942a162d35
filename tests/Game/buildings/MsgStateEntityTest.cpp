// The message-driven entities: their state tables from the template, states entered by "state"
// and by posted names, one-shot states moving on to their successors, the state sent to the other
// players on every change request, and a copy of another machine that never advances by itself.
#include "Source/Game/buildings/MsgStateEntity.h"
#include "Source/Game/buildings/MsgControlledEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// "idle" and "opened" loop over 1 s; "open" plays once over 0.5 s.
const char* const kGateJson = R"({
  "bones": [{"name": "root"}],
  "events": [{"name": "tick"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "open", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}]},
    {"name": "opened", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]}
  ]
})";

// The frame length divides the animations evenly: "open" at 0.5 s takes 4 frames and the 1 s loops
// take 8. It is also an exact binary fraction, so adding frames up gathers no rounding error.
constexpr float kGateFrame = 0.125f;

// Answers the session's questions with fixed values, apart from the network mode. GetNetworkMode
// reads the field on each call, so a test can change the mode after SetUp has registered the
// source.
struct GateSessionSource final : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return mode; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    int32_t mode = GameSession::kNetworkAlone;
};

// Builds a small world of message-driven entities from files written into the test's directory.
// Tests place an entity, send it messages and run frames with Step; SentStates and Receive stand
// for the two ends of the network.
class MsgStateEntityTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The animator is a singleton, so the old instance goes first and the new one is asked for
        // only after gate.json and SpineAnimations.xml have been written.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/gate/gate.json", kGateJson);
        dir.Write("data/SpineAnimations.xml", R"(<animations><gate path="spine/gate" json="gate.json"/></animations>)");
        Resources(R"(<resource name="stone"/>)");
        SpineAnimator::Instance();
        // The three templates differ in where their states come from. "gate" has state elements
        // and carries both properties, "bare" has no states at all, and "door" has a "states"
        // parameter with an empty entry in the middle and another at the end, which must not
        // become states.
        dir.Write("data/items.xml", R"(<items>
            <item name="gate" spine="gate" spine_ani="idle" properties="msg_controlled_v2,msg_controlled">
              <states>
                <state name="idle" ani="idle" loop="true"/>
                <state name="open" ani="open" next_state="opened"/>
                <state name="opened" ani="opened" loop="true"/>
              </states></item>
            <item name="bare" spine="gate" spine_ani="idle" properties="msg_controlled_v2"/>
            <item name="door" spine="gate" spine_ani="idle" properties="msg_controlled">
              <params>
                <param name="states" value="idle,,open-opened,opened,"/>
                <param name="idle" value="idle"/><param name="open" value="open"/><param name="opened" value="opened"/>
              </params></item>
            </items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 40);
        // The session is given the address of a fixture member, so TearDown has to set it back to
        // null before the fixture is destroyed.
        GameSession::SetSource(&source);
    }
    void TearDown() override
    {
        // The entities go first, while the session source and the animator they were made with
        // still exist.
        world.ClearContents();
        // The list of sent messages is shared by the whole process; left alone, it would carry
        // this test's messages into the next one.
        NetworkHelper::GetSentMessages().clear();
        GameSession::SetSource(nullptr);
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    template <class T>
    T* Place(const char* name)
    {
        // The cast makes the result null when the factory built a different class, so a test's
        // null check covers both the creation and the class. The world holds the entity; the
        // pointer is good until ClearContents.
        return dynamic_cast<T*>(world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{10, 20}, nullptr, -1));
    }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The animator advances before the entities, so an entity updated in this frame
            // already sees the animation's new time.
            SpineAnimator::Instance()->Update(kGateFrame);
            const auto& entities = world.GetItemEntities();
            // The index and the size are read anew on each pass, so the loop holds no iterator
            // that an entity added during an update could invalidate.
            for (size_t e = 0; e < entities.size(); ++e)
                entities[e]->Update(kGateFrame);
        }
    }
    // The state hashes of the messages 51 sent.
    static std::vector<uint32_t> SentStates()
    {
        std::vector<uint32_t> hashes;
        // The size is compared before any byte is read, so shorter messages are passed over. The
        // hash sits in bytes 9 to 12, lowest first: 78 56 34 12 in hex gives 0x12345678. The top
        // byte is widened to unsigned before its shift, because 0x80 or more shifted by 24 would
        // not fit a signed int.
        for (const NetworkHelper::SentMessage& m : NetworkHelper::GetSentMessages())
            if (m.bytes.size() == StateEntity::kStateMessageSize && m.bytes[0] == StateEntity::kStateMessage)
                hashes.push_back(static_cast<uint32_t>(m.bytes[9] | m.bytes[10] << 8 | m.bytes[11] << 16 |
                                                       static_cast<uint32_t>(m.bytes[12]) << 24));
        return hashes;
    }
    static uint32_t H(const char* name) { return HashString(name).Hash(); }
    // A state received from the peer that owns the entity: applied with sending off.
    static bool Receive(StateEntity& entity, const char* state)
    {
        // The switch is pushed and popped as a pair around the call. The result is kept in a
        // variable so that the pop runs before the return; otherwise sending would stay off for
        // the rest of the test.
        PushNetworkSendSwitch();
        const bool applied = entity.ApplyStateHash(H(state));
        PopNetworkSendSwitch();
        return applied;
    }

    GateSessionSource source;
};

// Turns a state table into strings that one comparison can check for names, order, looping and
// successors. A looping state gives its name alone, and a one-shot gives "open->opened".
std::vector<std::string> Describe(const std::vector<StateEntity::State>& states)
{
    std::vector<std::string> out;
    for (const StateEntity::State& s : states)
        out.push_back(std::string(s.name.Text().c_str()) + (s.loop ? "" : "->" + std::string(s.next.Text().c_str())));
    return out;
}
} // namespace

TEST(MsgControlledEntityStates, TheStatesParameterSkipsEmptyEntriesAndMakesOneShotsOfDashedOnes)
{
    // The rows cover a plain list, empty entries in the middle and at the end, lists with nothing
    // in them, and a double dash. In "a-b-c" the second piece is the successor and the third is
    // dropped, which gives "a->b".
    const struct
    {
        const char* text;
        std::vector<std::string> states;
    } cases[] = {
        {"idle,open-opened,opened,close-idle", {"idle", "open->opened", "opened", "close->idle"}},
        {"idle,,open-opened,", {"idle", "open->opened"}},
        {",,", {}},
        {"", {}},
        {"a-b-c", {"a->b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(MsgControlledEntity::ParseStates(String(c.text))), c.states) << c.text;
}

TEST_F(MsgStateEntityTest, TheFactoryMakesEachClassWithItsTemplatesStates)
{
    auto* gate = Place<MsgStateEntity>("gate");
    ASSERT_NE(gate, nullptr) << "\"msg_controlled_v2\" is tested first";
    EXPECT_EQ(Describe(gate->GetStates()), (std::vector<std::string>{"idle", "open->opened", "opened"}));
    auto* door = Place<MsgControlledEntity>("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(Describe(door->GetStates()), (std::vector<std::string>{"idle", "open->opened", "opened"}));

    // A template without states: an empty table, and a message still sets the state's hash.
    auto* bare = Place<MsgStateEntity>("bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->GetStates().empty());
    // With no table there is no first state to enter, so the hash is still 0 after two frames.
    Step(2);
    EXPECT_EQ(bare->GetCurrentState().Hash(), 0u);
    bare->OnMessage(String("state"), SimpleVariant(String("open")));
    EXPECT_TRUE(bare->IsState(HashString("open")));
}

TEST_F(MsgStateEntityTest, StateMessagesEnterTheNamedStateAndAOneShotMovesOn)
{
    auto* gate = Place<MsgStateEntity>("gate");
    ASSERT_NE(gate, nullptr);
    // The first frame enters the first state of the table and clears the pending flag.
    Step();
    EXPECT_TRUE(gate->IsState(HashString("idle"))) << "the first state before the first frame";
    EXPECT_FALSE(gate->IsInitialStatePending());

    gate->Post(String("open"));
    EXPECT_TRUE(gate->IsState(HashString("idle"))) << "a name without the value \"state\" does nothing";
    // Here the message's own name is a state and so is its value, yet nothing happens: this class
    // reacts to the name "state" and takes the target from the value.
    gate->OnMessage(String("open"), SimpleVariant(String("opened")));
    EXPECT_TRUE(gate->IsState(HashString("idle")));
    gate->OnMessage(String("state"), SimpleVariant(String("open")));
    EXPECT_TRUE(gate->IsState(HashString("open")));
    ASSERT_NE(gate->GetSkeleton(), nullptr);
    // Eight frames are 1 s, twice the length of "open". The extra frames do no harm, since
    // "opened" loops and stays.
    Step(8);
    EXPECT_TRUE(gate->IsState(HashString("opened"))) << "the one-shot's successor";
}

TEST_F(MsgStateEntityTest, AStateSetBeforeTheFirstFrameStays)
{
    auto* gate = Place<MsgStateEntity>("gate");
    ASSERT_NE(gate, nullptr);
    // The message arrives before any frame has run. The first frame must then not replace "opened"
    // with the table's first state, "idle", although the pending flag is still set.
    gate->OnMessage(String("state"), SimpleVariant(String("opened")));
    Step(3);
    EXPECT_TRUE(gate->IsState(HashString("opened")));
    EXPECT_TRUE(gate->IsInitialStatePending()) << "the flag stays and does nothing";
}

TEST_F(MsgStateEntityTest, EveryRequestIsSentAndARemoteCopyWaitsForTheOwner)
{
    source.mode = GameSession::kNetworkSecondLayer;
    auto* gate = Place<MsgStateEntity>("gate");
    auto* copy = Place<MsgStateEntity>("gate");
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(copy, nullptr);
    // The flag marks this entity as another machine's copy. It has to be set before the first
    // Step, or the copy would enter "idle" by itself as the gate does.
    copy->SetFlag(1);
    Step();
    // Drops whatever the first frame sent, so the list compared below holds just the answer to the
    // one request.
    NetworkHelper::GetSentMessages().clear();
    gate->OnMessage(String("state"), SimpleVariant(String("idle")));
    EXPECT_EQ(SentStates(), std::vector<uint32_t>{H("idle")}) << "the current state still goes out";

    // The copy of another machine: no first state of its own, and a one-shot does not advance.
    EXPECT_EQ(copy->GetCurrentState().Hash(), 0u);
    EXPECT_TRUE(Receive(*copy, "open"));
    // Twelve frames are 1.5 s, three times the length of "open". An entity run by this machine
    // would have moved on to "opened" long before; the copy waits for the next received state.
    Step(12);
    EXPECT_TRUE(copy->IsState(HashString("open")));
    EXPECT_TRUE(Receive(*copy, "opened"));
    EXPECT_TRUE(copy->IsState(HashString("opened")));
}

// The controlled entity takes its orders the opposite way from MsgStateEntity: the posted name
// itself is the state, and a "state" message with a value is ignored.
TEST_F(MsgStateEntityTest, APostedNameDrivesTheControlledEntity)
{
    auto* door = Place<MsgControlledEntity>("door");
    ASSERT_NE(door, nullptr);
    Step();
    EXPECT_TRUE(door->IsState(HashString("idle")));
    door->OnMessage(String("state"), SimpleVariant(String("open")));
    EXPECT_TRUE(door->IsState(HashString("idle"))) << "a message with a value is not for it";
    door->Post(String("open"));
    EXPECT_TRUE(door->IsState(HashString("open")));
    Step(8);
    EXPECT_TRUE(door->IsState(HashString("opened")));
    // The name is not looked up before it is taken, so the entity ends in a state that has no
    // table entry.
    door->Post(String("nowhere"));
    EXPECT_TRUE(door->IsState(HashString("nowhere"))) << "a name outside the table still becomes the state";
}
