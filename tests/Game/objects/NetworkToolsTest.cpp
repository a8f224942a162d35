// Behaviour requests from the network: the two message layouts byte for byte, requests applied
// once (at once by their final text chunk, else by the next late update), what a peer cannot make
// this machine do or hold, and the lookup of the scene's instance.
#include "Source/Game/objects/DisableDefaultBlockDrawBehaviour.h"
#include "Source/Game/objects/GameBehaviourNetworkTools.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using objtest::Bytes;

namespace
{
// The hash a request carries in place of a class name. It belongs to a registered behaviour, so a
// request using it gets past the class check that the unregistered case below fails.
constexpr uint32_t kMarkerHash = HashName("DisableDefaultBlockDrawBehaviour");

// Gives each test one tools behaviour and a separate target object in the same scene. Messages
// enter through the static OnMessage, wait in the queue of m_tools, and show their effect as
// marker behaviours on m_target, so a test can look at the queue and at the result separately.
class NetworkToolsTest : public objtest::ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        auto* holder = new GameObject(true, false);
        m_tools = new GameBehaviourNetworkTools();
        holder->AddComponent(m_tools);
        m_target = new GameObject("target", true, false);
        // One frame runs before any message is sent, so the tests begin with both objects already
        // taken up by the manager.
        m_manager->Update(0.01f);
    }

    // A request for the marker behaviour on the target object.
    BehaviourRequest Request(uint32_t low, uint8_t awaiting, const char* configName = "") const
    {
        BehaviourRequest r;
        r.objectIdentity = m_target->GetIdentity()->GetIdentifier();
        r.valueLow = low;
        r.valueHigh = 0x01020304;
        r.classHash = kMarkerHash;
        r.saveable = 1;
        r.awaitingText = awaiting;
        r.configName = configName;
        return r;
    }
    static void Send(const std::vector<uint8_t>& message)
    {
        // The id is passed on its own as well, but the buffer still begins with it, so the readers
        // find the fields at the same offsets as in the written message.
        GameBehaviourNetworkTools::OnMessage(message[0], message.data(), message.size());
    }
    std::vector<DisableDefaultBlockDrawBehaviour*> Attached() const
    {
        return m_target->GetComponents<DisableDefaultBlockDrawBehaviour>();
    }

    GameBehaviourNetworkTools* m_tools = nullptr;
    GameObject* m_target = nullptr;
};
} // namespace

TEST(NetworkToolsMessages, RequestAndTextChunkLayoutsByteForByte)
{
    BehaviourRequest r;
    r.objectIdentity = 0x1122334455667788ull;
    r.valueLow = 0xA1A2A3A4;
    r.valueHigh = 0xB1B2B3B4;
    r.classHash = 0xC1C2C3C4;
    r.saveable = 1;
    r.awaitingText = 1;
    r.configName = "mobs/rat.xml";
    Bytes request;
    // The fixed part takes 1 + 8 + 4 + 4 + 4 + 1 + 1 = 23 bytes; the name and its zero follow,
    // which makes 36 bytes for this 12-character name. The three 32-bit fields hold different
    // bytes, so swapping two of them would show.
    request.U8(106).U64(0x1122334455667788ull).I32(static_cast<int32_t>(0xA1A2A3A4));
    request.I32(static_cast<int32_t>(0xB1B2B3B4)).I32(static_cast<int32_t>(0xC1C2C3C4)).U8(1).U8(1);
    for (char c : std::string("mobs/rat.xml"))
        request.U8(static_cast<uint8_t>(c));
    request.U8(0);
    const std::vector<uint8_t> written = GameBehaviourNetworkTools::WriteRequest(r);
    EXPECT_EQ(written, request.Get());
    BehaviourRequest read;
    ASSERT_TRUE(GameBehaviourNetworkTools::ReadRequest(written.data(), written.size(), read));
    EXPECT_EQ(read.objectIdentity, r.objectIdentity);
    EXPECT_EQ(read.valueLow, r.valueLow);
    EXPECT_EQ(read.valueHigh, r.valueHigh);
    EXPECT_EQ(read.classHash, r.classHash);
    EXPECT_EQ(read.saveable, 1);
    EXPECT_EQ(read.awaitingText, 1);
    EXPECT_EQ(read.configName, "mobs/rat.xml");
    // The request message has no room for the text or the applied mark: the text comes in chunks,
    // and the mark is kept by the receiver.
    EXPECT_TRUE(read.configText.empty());
    EXPECT_FALSE(read.applied);

    // 207 characters fill one chunk with its terminator; the 208th starts a second chunk.
    const std::string text(208, 'x');
    const auto chunks = GameBehaviourNetworkTools::WriteTextChunks(0x1122334455667788ull, 5, 6, text);
    ASSERT_EQ(chunks.size(), 2u);
    Bytes first;
    // A chunk has a fixed size: 17 bytes of id, identity and value, 208 bytes of text field and
    // one byte for the last-chunk flag, 226 in all. Here the two closing zeros are the text's
    // terminator and the flag.
    first.U8(107).U64(0x1122334455667788ull).I32(5).I32(6);
    for (int i = 0; i < 207; ++i)
        first.U8('x');
    first.U8(0).U8(0);
    EXPECT_EQ(chunks[0], first.Get());
    ASSERT_EQ(chunks[1].size(), 226u);
    // The second chunk carries the one character left over: it sits at 17, its terminator at 18,
    // and the flag at 225 is set because no chunk follows.
    EXPECT_EQ(chunks[1][17], 'x');
    EXPECT_EQ(chunks[1][18], 0);
    EXPECT_EQ(chunks[1][225], 1);
    BehaviourTextChunk chunk;
    ASSERT_TRUE(GameBehaviourNetworkTools::ReadTextChunk(chunks[0].data(), chunks[0].size(), chunk));
    EXPECT_EQ(chunk.text, std::string(207, 'x'));
    EXPECT_FALSE(chunk.last);
    EXPECT_EQ(chunk.valueLow, 5u);
    EXPECT_EQ(chunk.valueHigh, 6u);

    // A chunk whose 208 text bytes carry no terminator still gives at most 208 characters.
    std::vector<uint8_t> full = chunks[0];
    // Byte 224 is the last of the text field and held the terminator. With a character there, the
    // text ends at the edge of the field and must not take in the flag behind it.
    full[17 + 207] = 'y';
    ASSERT_TRUE(GameBehaviourNetworkTools::ReadTextChunk(full.data(), full.size(), chunk));
    EXPECT_EQ(chunk.text.size(), 208u);
}

TEST(NetworkToolsMessages, MalformedMessagesAreRefused)
{
    BehaviourRequest r;
    r.configName = "a.xml";
    const std::vector<uint8_t> good = GameBehaviourNetworkTools::WriteRequest(r);
    BehaviourRequest out;
    std::vector<uint8_t> unterminated = good;
    // The last byte is the zero that ends the name; without it the name would run to the end of
    // the buffer.
    unterminated.pop_back();
    EXPECT_FALSE(GameBehaviourNetworkTools::ReadRequest(unterminated.data(), unterminated.size(), out));
    // 23 bytes hold the fixed fields but not even the terminator of an empty name, so the shortest
    // valid request has 24.
    EXPECT_FALSE(GameBehaviourNetworkTools::ReadRequest(good.data(), 23, out));
    std::vector<uint8_t> wrongId = good;
    wrongId[0] = 107;
    EXPECT_FALSE(GameBehaviourNetworkTools::ReadRequest(wrongId.data(), wrongId.size(), out));
    std::vector<uint8_t> longName = GameBehaviourNetworkTools::WriteRequest(r);
    // The filler goes in front of "a.xml", so the name is five characters over the limit but still
    // terminated: its length alone is the reason to refuse it.
    longName.insert(longName.begin() + 23, GameBehaviourNetworkTools::kMaxConfigNameLength, 'n');
    EXPECT_FALSE(GameBehaviourNetworkTools::ReadRequest(longName.data(), longName.size(), out));

    const auto chunks = GameBehaviourNetworkTools::WriteTextChunks(1, 2, 3, "abc");
    BehaviourTextChunk chunk;
    // Chunks do not vary in size, so one byte short of 226 is already refused.
    EXPECT_FALSE(GameBehaviourNetworkTools::ReadTextChunk(chunks[0].data(), 225, chunk));
    EXPECT_FALSE(GameBehaviourNetworkTools::ReadTextChunk(nullptr, 226, chunk));
}

TEST_F(NetworkToolsTest, RequestWithoutTextIsAppliedByTheNextLateUpdateOnce)
{
    Send(GameBehaviourNetworkTools::WriteRequest(Request(7, 0, "mobs/rat.xml")));
    ASSERT_EQ(m_tools->GetQueue().size(), 1u);
    EXPECT_TRUE(Attached().empty());
    m_manager->Update(0.01f);
    EXPECT_TRUE(m_tools->GetQueue().empty());
    const auto attached = Attached();
    ASSERT_EQ(attached.size(), 1u);
    // The high half goes into the upper 32 bits and the low half into the lower: 0x01020304 and 7
    // give 0x0102030400000007.
    EXPECT_EQ(attached[0]->GetValue(), static_cast<int64_t>(0x0102030400000007ll));
    EXPECT_TRUE(attached[0]->IsSaveable());
    EXPECT_EQ(attached[0]->GetConfigName(), "mobs/rat.xml");
    EXPECT_TRUE(attached[0]->GetConfigText().empty());
    m_manager->Update(0.01f);
    EXPECT_EQ(Attached().size(), 1u);
}

TEST_F(NetworkToolsTest, TextChunksAreJoinedAndTheLastOneAppliesAtOnce)
{
    const BehaviourRequest r = Request(9, 1);
    Send(GameBehaviourNetworkTools::WriteRequest(r));
    // Still waiting for its text, the request outlives the late update.
    m_manager->Update(0.01f);
    EXPECT_TRUE(Attached().empty());
    ASSERT_EQ(m_tools->GetQueue().size(), 1u);

    const std::string text = "<c><p value=\"" + std::string(400, 'a') + "\"/></c>";
    const auto chunks = GameBehaviourNetworkTools::WriteTextChunks(r.objectIdentity, r.valueLow, r.valueHigh, text);
    // The markup adds 20 characters to the 400, and 420 splits into 207 + 207 + 6.
    ASSERT_EQ(chunks.size(), 3u);
    Send(chunks[0]);
    Send(chunks[1]);
    EXPECT_TRUE(Attached().empty());
    Send(chunks[2]);
    // No update runs between the last chunk and this check, so the behaviour was attached inside
    // OnMessage itself.
    ASSERT_EQ(Attached().size(), 1u);
    EXPECT_EQ(Attached()[0]->GetConfigText(), text);
    // Applied, but removed only by the next late update, which does not apply it again.
    EXPECT_EQ(m_tools->GetQueue().size(), 1u);
    m_manager->Update(0.01f);
    EXPECT_TRUE(m_tools->GetQueue().empty());
    EXPECT_EQ(Attached().size(), 1u);
}

TEST_F(NetworkToolsTest, ChunkForNoQueuedRequestChangesNothing)
{
    const BehaviourRequest r = Request(1, 1);
    Send(GameBehaviourNetworkTools::WriteRequest(r));
    // Same identity, other value: another request's chunk.
    for (const auto& chunk : GameBehaviourNetworkTools::WriteTextChunks(r.objectIdentity, 2, r.valueHigh, "<c/>"))
        Send(chunk);
    ASSERT_EQ(m_tools->GetQueue().size(), 1u);
    EXPECT_TRUE(m_tools->GetQueue()[0].configText.empty());
    EXPECT_TRUE(m_tools->GetQueue()[0].awaitingText);
    EXPECT_TRUE(Attached().empty());
}

TEST_F(NetworkToolsTest, RequestsReadyTogetherAreAppliedInArrivalOrder)
{
    Send(GameBehaviourNetworkTools::WriteRequest(Request(1, 0)));
    Send(GameBehaviourNetworkTools::WriteRequest(Request(2, 0)));
    BehaviourRequest missing = Request(3, 0);
    missing.objectIdentity ^= 0xFFFF; // no object carries it
    Send(GameBehaviourNetworkTools::WriteRequest(missing));
    m_manager->Update(0.01f);
    // The request whose target cannot be found leaves the queue too, instead of waiting for such
    // an object to appear.
    EXPECT_TRUE(m_tools->GetQueue().empty());
    const auto attached = Attached();
    ASSERT_EQ(attached.size(), 2u);
    // The mask removes the high half shared by both requests and leaves the low one, which shows
    // the order of arrival.
    EXPECT_EQ(attached[0]->GetValue() & 0xFFFFFFFF, 1);
    EXPECT_EQ(attached[1]->GetValue() & 0xFFFFFFFF, 2);
}

TEST_F(NetworkToolsTest, PeerInputThatCouldEscapeOrPileUpIsDropped)
{
    testsupport::CoreLogCapture log;
    struct Case
    {
        const char* what;
        uint32_t classHash;
        const char* configName;
    };
    const Case cases[] = {
        {"unregistered class", HashName("NoSuchBehaviour"), ""},
        {"config name climbing out", kMarkerHash, "../secret.xml"},
        {"config name climbing out of a sub-folder", kMarkerHash, "mobs/../../secret.xml"},
        {"absolute config name", kMarkerHash, "/etc/passwd"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BehaviourRequest r = Request(1, 0, c.configName);
        r.classHash = c.classHash;
        Send(GameBehaviourNetworkTools::WriteRequest(r));
        // None of these requests awaits text and no update has run, so an empty queue means the
        // request was refused on arrival.
        EXPECT_TRUE(m_tools->GetQueue().empty());
    }
    EXPECT_EQ(log.Count(CoreServices::kWarning), 4);

    // A sub-folder is fine.
    Send(GameBehaviourNetworkTools::WriteRequest(Request(1, 1, "mobs/rat.xml")));
    EXPECT_EQ(m_tools->GetQueue().size(), 1u);

    // The queue is bounded.
    for (size_t i = 0; i < GameBehaviourNetworkTools::kMaxQueuedRequests + 5; ++i)
        Send(GameBehaviourNetworkTools::WriteRequest(Request(static_cast<uint32_t>(100 + i), 1)));
    EXPECT_EQ(m_tools->GetQueue().size(), GameBehaviourNetworkTools::kMaxQueuedRequests);

    // Requests that never get their last chunk expire.
    m_manager->Update(GameBehaviourNetworkTools::kRequestExpirySeconds / 2);
    EXPECT_EQ(m_tools->GetQueue().size(), GameBehaviourNetworkTools::kMaxQueuedRequests);
    m_manager->Update(GameBehaviourNetworkTools::kRequestExpirySeconds / 2 + 1.0f);
    EXPECT_TRUE(m_tools->GetQueue().empty());
    EXPECT_TRUE(Attached().empty());
}

TEST_F(NetworkToolsTest, OverlongConfigTextDropsTheRequest)
{
    testsupport::CoreLogCapture log;
    const BehaviourRequest r = Request(4, 1);
    Send(GameBehaviourNetworkTools::WriteRequest(r));
    // One character over the limit. Each chunk is valid by itself, so the limit has to be checked
    // on the joined text, and the chunk marked last must not apply it.
    const std::string text(GameBehaviourNetworkTools::kMaxConfigTextLength + 1, 'z');
    for (const auto& chunk :
         GameBehaviourNetworkTools::WriteTextChunks(r.objectIdentity, r.valueLow, r.valueHigh, text))
        Send(chunk);
    m_manager->Update(0.01f);
    EXPECT_TRUE(m_tools->GetQueue().empty());
    EXPECT_TRUE(Attached().empty());
}

TEST_F(NetworkToolsTest, InstanceIsFoundOnceAndForgottenWhenDestroyed)
{
    EXPECT_EQ(GameBehaviourNetworkTools::Instance(), m_tools);
    GameObject::Destroy(m_tools->GetOwner());
    // Destroy only marks the object; it is removed during later updates, so the lookup is checked
    // after those have run.
    m_manager->Update(0.01f);
    m_manager->Update(0.01f);
    EXPECT_EQ(GameBehaviourNetworkTools::Instance(), nullptr);

    // With no instance a message has nowhere to go: it is logged and dropped.
    testsupport::CoreLogCapture log;
    Send(GameBehaviourNetworkTools::WriteRequest(Request(1, 0)));
    EXPECT_EQ(log.Count(CoreServices::kWarning), 1);
    // Other message ids of the range are not this behaviour's.
    const uint8_t other[] = {105, 0};
    // 105 lies just below the two ids handled here, 106 and 107. It is ignored silently, so the
    // warning count stays at one.
    GameBehaviourNetworkTools::OnMessage(105, other, sizeof other);
    EXPECT_EQ(log.Count(CoreServices::kWarning), 1);
}
