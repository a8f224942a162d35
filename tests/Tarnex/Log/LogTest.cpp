// Logger chains, the line builder and the engine's standard log lines.
#include "Tarnex/portable/EngineVersion.h"
#include "Tarnex/src/Event/EventQueue.h"
#include "Tarnex/src/Log/ConsoleLogger.h"
#include "Tarnex/src/Log/EventLogger.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/LogRecord.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/System/IConsole.h"
#include "tests/support/RecordingLogger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Tarnex;
using testsupport::RecordingLogger;

namespace
{
// A console that records colour changes and lines in order.
class RecordingConsole : public AbstractConsole
{
public:
    // Stores both colour arguments as text, so a test can compare the call and its place in the
    // order with one string. The result 1 differs from the 7 of WriteLine on purpose: it shows
    // which of the two results a logger passes on.
    int SetColor(int foreground, int background) override
    {
        calls.push_back("color " + std::to_string(foreground) + " " + std::to_string(background));
        return 1;
    }
    int WriteLine(std::u16string_view text) override
    {
        lines.emplace_back(text);
        calls.push_back("line");
        return 7;
    }
    // Holds both kinds of call in one sequence, which is what proves that the colour is set before
    // the line is written. The line texts are kept apart in the next field.
    std::vector<std::string> calls;
    std::vector<std::u16string> lines;
};

// Widens byte by byte without decoding, so it is right for ASCII input only.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The source prefix of a line logged from this file at the given line number.
std::u16string Here(int line) { return u"LogTest.cpp:" + Wide(std::to_string(line)) + u" "; }
} // namespace

TEST(ProxyLogger, AddsTagAndKeepsLevel)
{
    auto root = std::make_shared<RecordingLogger>();
    ProxyLogger proxy(u"[System] ", root);
    // The 1 is the result of the root logger, handed back through the proxy.
    EXPECT_EQ(proxy.Warning(u"hello"), 1);
    ASSERT_EQ(root->lines.size(), 1u);
    EXPECT_EQ(root->lines[0].level, kLogWarning);
    EXPECT_EQ(root->lines[0].text, u"[System] hello");
}

TEST(ProxyLogger, ChainPutsOuterTagFirst)
{
    auto root = std::make_shared<RecordingLogger>();
    auto io = std::make_shared<ProxyLogger>(u"[IO] ", root);
    // Each proxy puts its tag in front of the text it gets and passes the result on. "broken"
    // becomes "[main.pak] broken" here, then io makes it "[IO] [main.pak] broken", so the tag
    // nearest the root comes first.
    ProxyLogger pack(u"[main.pak] ", io);
    pack.Error(u"broken");
    ASSERT_EQ(root->lines.size(), 1u);
    EXPECT_EQ(root->lines[0].text, u"[IO] [main.pak] broken");
    EXPECT_EQ(root->lines[0].level, kLogError);
}

TEST(ProxyLogger, KeepsNextLoggerAliveAndToleratesNone)
{
    auto root = std::make_shared<RecordingLogger>();
    std::weak_ptr<RecordingLogger> weak = root;
    // Moving root in leaves the proxy as the only owner. The weak pointer therefore stays valid
    // only if the proxy holds a strong reference, and expires as soon as the proxy is reset.
    auto proxy = std::make_shared<ProxyLogger>(u"[A] ", std::move(root));
    EXPECT_FALSE(weak.expired());
    proxy.reset();
    EXPECT_TRUE(weak.expired());

    // With no next logger the line goes nowhere and the result is 0.
    ProxyLogger orphan(u"[B] ", nullptr);
    EXPECT_EQ(orphan.Info(u"dropped"), 0);
}

TEST(AbstractLogger, ShortcutsUseTheirLevels)
{
    RecordingLogger log;
    log.Info(u"i");
    log.Debug(u"d");
    log.Warning(u"w");
    log.Error(u"e");
    ASSERT_EQ(log.lines.size(), 4u);
    // Works because the four calls above are made in the order of their level values, 0 to 3;
    // reordering them breaks the comparison with i.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(log.lines[i].level, i);
}

TEST(EventLogger, PostsLogEventsWithLevelsFolded)
{
    auto queue = std::make_shared<EventQueue>();
    EventLogger logger(queue);
    // Pairs of the level given and the level expected in the event. 0 to 3 pass unchanged, while
    // anything outside that range, such as 5, -1 or 4, is folded to 0.
    const std::vector<std::pair<int, uint32_t>> cases = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 0}, {-1, 0}, {4, 0}};
    for (auto [given, _] : cases)
        logger.Log(given, u"line");
    // All lines are posted before the first is polled, so the second loop also checks that events
    // come out in the order they went in.
    ASSERT_EQ(queue->Count(), cases.size());
    for (auto [given, expected] : cases)
    {
        EngineEvent e;
        ASSERT_TRUE(queue->Poll(e));
        EXPECT_EQ(e.Type(), kEventLog);
        EXPECT_EQ(e.words[6], expected) << "level " << given;
        EXPECT_EQ(e.words[3], 0u);
        // The time is spread over two words and either one may be zero by itself, so they are
        // combined before the check.
        EXPECT_NE(e.words[4] | e.words[5], 0u) << "the queue stamps the time";
        EXPECT_EQ(std::u16string(e.LogText()), u"line");
    }
}

TEST(EventLogger, ReturnsQueueCountAndDropsWhenFull)
{
    auto queue = std::make_shared<EventQueue>();
    EventLogger logger(queue);
    // The result is the number of events waiting after the post, hence 1 and then 2.
    EXPECT_EQ(logger.Info(u"a"), 1);
    EXPECT_EQ(logger.Info(u"b"), 2);
    // Starts at 2 because two lines are already queued; the loop then fills the queue to exactly
    // kCapacity.
    for (uint32_t i = 2; i < EventQueue::kCapacity; ++i)
        logger.Info(u"fill");
    // The queue is full, so this line is dropped and the unchanged count comes back instead of
    // kCapacity + 1.
    EXPECT_EQ(logger.Error(u"lost"), static_cast<int>(EventQueue::kCapacity));
    EXPECT_EQ(queue->Count(), EventQueue::kCapacity);

    EventLogger none(nullptr);
    EXPECT_EQ(none.Info(u"x"), 0);
}

TEST(EventLogger, ProxyChainArrivesAsOneEvent)
{
    auto queue = std::make_shared<EventQueue>();
    auto root = std::make_shared<EventLogger>(queue);
    // The tag is joined to the text before the event logger sees it, so tag and message share one
    // event.
    ProxyLogger system(u"[System] ", root);
    system.Info(u"Init started");
    EngineEvent e;
    ASSERT_TRUE(queue->Poll(e));
    EXPECT_EQ(std::u16string(e.LogText()), u"[System] Init started");
    EXPECT_EQ(e.words[6], 0u);
}

TEST(ConsoleLogger, ColourByLevelThenLine)
{
    // Levels outside 0 to 3, here 7 and -2, get the same white as level 0.
    const std::vector<std::pair<int, int>> cases = {{0, kConsoleWhite},    {1, kConsoleGrey},  {2, kConsoleYellow},
                                                    {3, kConsoleLightRed}, {7, kConsoleWhite}, {-2, kConsoleWhite}};
    for (auto [level, colour] : cases)
    {
        // A new console for each case keeps calls[0] and calls[1] tied to the level under test.
        auto console = std::make_shared<RecordingConsole>();
        ConsoleLogger logger(console);
        EXPECT_EQ(logger.Log(level, u"text"), 7) << "the console's result";
        ASSERT_EQ(console->calls.size(), 2u);
        EXPECT_EQ(console->calls[0], "color " + std::to_string(colour) + " 0") << "level " << level;
        EXPECT_EQ(console->calls[1], "line");
        EXPECT_EQ(console->lines[0], u"text");
    }
    ConsoleLogger none(nullptr);
    EXPECT_EQ(none.Error(u"x"), 0);
}

TEST(LogRecord, AppendSourceTakesTheFileName)
{
    struct Case
    {
        const char* path;
        int line;
        const char16_t* expected;
    };
    // The name starts after the last slash or backslash, whichever platform the path comes from. A
    // path that ends in a separator has an empty name, which leaves only ":1".
    const Case cases[] = {
        {"C:\\src\\engine\\Engine.cpp", 42, u"Engine.cpp:42"},
        {"/home/dev/Tarnex/src/Resource/ResourceDB.cpp", 7, u"ResourceDB.cpp:7"},
        {"Plain.cpp", 3, u"Plain.cpp:3"},
        {"dir/Neg.cpp", -15, u"Neg.cpp:-15"},
        {"trailing/", 1, u":1"},
    };
    for (const Case& c : cases)
    {
        // No logger is needed, since the text is read directly and the record is not emitted here.
        LogRecord r(nullptr, kLogInfo);
        r.AppendSource(c.path, c.line);
        EXPECT_EQ(r.Text(), c.expected) << c.path;
    }
}

TEST(LogRecord, TypedPieces)
{
    RecordingLogger log;
    LogRecord r(&log, kLogDebug);
    // 65535 and 255 are the largest values of their types; the byte must appear as a number, not
    // as a character.
    r.AppendNarrow("n=").AppendInt(-42).AppendWide(u" u=").AppendUShort(65535).AppendWide(u" b=").AppendByte(255);
    r.AppendWide(u" v=").AppendVersion(kEngineVersion).AppendWide(u" ").AppendVersion(EngineVersion(1, 2, 0, 3));
    // The smallest int64_t has no positive counterpart in that type, so a conversion that simply
    // negates the value would overflow here.
    r.AppendWide(u" min=").AppendInt(std::numeric_limits<int64_t>::min());
    r.AppendWide(u" ").AppendNarrow("gr\xc3\xbc\xc3\x9f");
    const char* nullNarrow = nullptr;
    const char16_t* nullWide = nullptr;
    // Null pointers add nothing: "raw=" follows directly after the previous piece.
    r.AppendNarrow(nullNarrow).AppendWide(nullWide);
    // 0xFF can't occur in valid UTF-8. The expected U+00FF shows that such text is widened byte by
    // byte, whereas the valid bytes above are decoded.
    r.AppendWide(u" raw=").AppendNarrow("a\xff");
    EXPECT_EQ(r.Emit(), 1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, kLogDebug);
    EXPECT_EQ(log.lines[0].text,
              u"n=-42 u=65535 b=255 v=2.1 1.2.0.3 min=-9223372036854775808 gr\u00fc\u00df raw=a\u00ff");
    EXPECT_TRUE(r.Text().empty()) << "the text is released after emitting";
}

TEST(LogRecord, LineWithoutLoggerIsDropped)
{
    LogRecord r(nullptr, kLogError);
    r.AppendWide(u"nobody listens");
    // Emitting without a logger gives 0 but still clears the text, so nothing of it can leak into
    // the next line.
    EXPECT_EQ(r.Emit(), 0);
    EXPECT_TRUE(r.Text().empty());

    RecordingLogger log;
    // Begin gives the same record a new logger and level, which makes it usable again.
    r.Begin(&log, kLogWarning).AppendWide(u"again");
    r.Emit();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, u"again");
}

TEST(LogMessages, ExactShapes)
{
    RecordingLogger log;
    // Must stay directly above the first log call. The calls below need to be on consecutive lines
    // too, because at(n) expects the n-th call n lines further down.
    int line = __LINE__ + 1;
    LogInvalidArgument(&log, "GetState", "state", 21);
    LogNullArgument(&log, "GetDate", "date");
    LogUnimplementedEnum(&log, "SetState", "ENG_HIGHRES");
    LogOperation(&log, kLogWarning, "SetState", u"Can't change GraphicsApi after init");
    LogAtSource(&log, kLogError, u"Init failed - Can't create Window");
    // Lifecycle lines carry no source prefix, so at() isn't used for this one.
    LogLifecycle(&log, u"Init started");
    ASSERT_EQ(log.lines.size(), 6u);
    auto at = [&](int offset) { return Here(line + offset); };
    EXPECT_EQ(log.lines[0].text, at(0) + u"GetState - Argument 'state' is invalid (21)");
    EXPECT_EQ(log.lines[1].text, at(1) + u"GetDate - Argument 'date' is null");
    EXPECT_EQ(log.lines[2].text, at(2) + u"SetState - Unimplemented enum value 'ENG_HIGHRES'");
    EXPECT_EQ(log.lines[3].text, at(3) + u"SetState - Can't change GraphicsApi after init");
    EXPECT_EQ(log.lines[4].text, at(4) + u"Init failed - Can't create Window");
    EXPECT_EQ(log.lines[5].text, u"Init started");
    const int levels[] = {kLogError, kLogError, kLogError, kLogWarning, kLogError, kLogInfo};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(log.lines[i].level, levels[i]) << i;
}

TEST(LogMessages, InvalidStateReachesTheQueueTagged)
{
    auto queue = std::make_shared<EventQueue>();
    auto system = std::make_shared<ProxyLogger>(u"[System] ", std::make_shared<EventLogger>(queue));
    // As above, this has to sit on the line just before the call.
    int line = __LINE__ + 1;
    LogInvalidArgument(system.get(), "GetState", "state", -3);
    EngineEvent e;
    ASSERT_TRUE(queue->Poll(e));
    EXPECT_EQ(std::u16string(e.LogText()), u"[System] " + Here(line) + u"GetState - Argument 'state' is invalid (-3)");
    EXPECT_EQ(e.words[6], 3u);
    // No check follows: with a null logger the call only has to return.
    LogNullArgument(nullptr, "GetTime", "out");
}
