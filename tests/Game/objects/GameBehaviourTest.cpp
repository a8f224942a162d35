// The behaviour base: configuration from files and inline text into parameters, the config path
// and its refusal of paths leaving the folder, the enabled byte of the record, and the task
// behaviour's scheduler.
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "framework/engXml.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/framework/EngineFixture.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>

using objtest::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// Runs in its own folder, which holds the data folders.
class GameBehaviourConfigTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        dir.Write("data/components/speed.xml", "<c><speed value=\"7\"/><GameObjectName value=\"runner\"/></c>");
        dir.Write("data/secret.xml", "<c><speed value=\"99\"/></c>");
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_previous);
        EngineFixture::TearDown();
    }
    std::filesystem::path m_previous;
};
} // namespace

TEST(GameBehaviour, ConfigPathIsInsideTheComponentsFolder)
{
    GameBehaviour behaviour;
    behaviour.SetConfigName("monsters/rat.xml");
    EXPECT_EQ(behaviour.GetConfigPath(), u"data/components/monsters/rat.xml");
}

TEST(GameBehaviour, InlineConfigurationFillsParameters)
{
    testsupport::CoreLogCapture log; // the parse error below is reported by the document
    GameBehaviour behaviour;
    behaviour.LoadConfig();
    EXPECT_TRUE(behaviour.GetParams().empty());
    EXPECT_FALSE(behaviour.IsConfigLoaded());
    EXPECT_EQ(behaviour.GetParam("speed"), "");

    behaviour.SetConfigText("<root><speed value=\"3\"/><GameObjectName value=\"x\"/><flag/></root>");
    behaviour.LoadConfig();
    EXPECT_TRUE(behaviour.IsConfigLoaded());
    EXPECT_EQ(behaviour.GetParam("speed"), "3");
    EXPECT_EQ(behaviour.GetParam("SPEED"), "3"); // names are hashed without letter case
    EXPECT_EQ(behaviour.GetParam("GameObjectName"), "x");
    EXPECT_EQ(behaviour.GetParam("flag"), "");
    EXPECT_NE(behaviour.GetParams().Find("flag"), nullptr);

    // A second configuration overwrites what it names and leaves the rest.
    behaviour.SetConfigText("<root><speed value=\"4\"/></root>");
    behaviour.LoadConfig();
    EXPECT_EQ(behaviour.GetParam("speed"), "4");
    EXPECT_EQ(behaviour.GetParam("GameObjectName"), "x");

    // A text that does not parse leaves the parameters and reports no configuration.
    behaviour.SetConfigText("<root><speed value=\"5\"></root>");
    behaviour.LoadConfig();
    EXPECT_FALSE(behaviour.IsConfigLoaded());
    EXPECT_EQ(behaviour.GetParam("speed"), "4");
    EXPECT_FALSE(behaviour.ReadConfig(nullptr));
}

TEST(GameBehaviour, BehavioursOfOneInlineConfigurationReadItOnceAndKeepTheirOwnChanges)
{
    const String text("<root><pace value=\"6\"/><GameObjectName value=\"walker\"/></root>");
    GameBehaviour first;
    first.SetConfigText(text);
    first.LoadConfig();
    ASSERT_TRUE(first.IsConfigLoaded());

    // The next object of the kind reads the same table without parsing or copying anything.
    GameBehaviour second;
    second.SetConfigText(text);
    testsupport::allocprobe::Arm();
    second.LoadConfig();
    const int allocations = testsupport::allocprobe::Disarm();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(second.IsConfigLoaded());
    EXPECT_EQ(second.GetParam("pace"), "6");
    EXPECT_EQ(second.GetParam("GameObjectName"), "walker");
    EXPECT_EQ(static_cast<const GameBehaviour&>(second).GetParams().size(), 2u);

    // A behaviour's change of its parameters is its own.
    second.GetParams()[HashString("pace")] = "9";
    EXPECT_EQ(second.GetParam("pace"), "9");
    EXPECT_EQ(first.GetParam("pace"), "6");
    GameBehaviour third;
    third.SetConfigText(text);
    third.LoadConfig();
    EXPECT_EQ(third.GetParam("pace"), "6");

    // A later configuration still overwrites what it names and leaves the rest.
    third.SetConfigText("<root><pace value=\"2\"/></root>");
    third.LoadConfig();
    EXPECT_EQ(third.GetParam("pace"), "2");
    EXPECT_EQ(third.GetParam("GameObjectName"), "walker");
    EXPECT_EQ(first.GetParam("pace"), "6");

    // A text that does not parse gives every behaviour of it no configuration.
    testsupport::CoreLogCapture log;
    for (int i = 0; i < 2; ++i)
    {
        GameBehaviour broken;
        broken.SetConfigText("<root><pace value=\"5\"></root>");
        broken.LoadConfig();
        EXPECT_FALSE(broken.IsConfigLoaded());
        EXPECT_EQ(broken.GetParam("pace"), "");
    }
}

TEST(GameBehaviour, EnabledByteFollowsTheVersion)
{
    GameBehaviour saved;
    saved.SetEnabled(false);
    MemoryByteStream out;
    saved.SaveState(out);
    ASSERT_EQ(out.Bytes(), Bytes().U8(0).Get());

    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        bool ok;
        bool enabled;
        size_t read;
    };
    const Case cases[] = {
        {532, {0}, true, false, 1},
        {516, {1}, true, true, 1},
        {516, {}, false, true, 0},
        {515, {0}, true, true, 0}, // no enabled byte yet: the behaviour stays enabled
    };
    for (const Case& c : cases)
    {
        const FileUtils::LoadVersionScope version(c.version);
        GameBehaviour loaded;
        MemoryByteStream in(c.bytes);
        EXPECT_EQ(loaded.LoadState(in), c.ok) << c.version;
        EXPECT_EQ(loaded.IsEnabled(), c.enabled) << c.version;
        EXPECT_EQ(in.Position(), c.read) << c.version;
    }
}

TEST(GameBehaviour, DestroyOnlyMarks)
{
    GameBehaviour behaviour;
    GameBehaviour::Destroy(&behaviour);
    GameBehaviour::Destroy(nullptr);
    EXPECT_TRUE(behaviour.IsDestroyPending());
    EXPECT_FALSE(behaviour.IsDestroyed());
}

TEST_F(GameBehaviourConfigTest, ConfigFileIsReadFromTheComponentsFolder)
{
    GameBehaviour behaviour;
    behaviour.SetConfigName("speed.xml");
    // The name wins over an inline text.
    behaviour.SetConfigText("<c><speed value=\"1\"/></c>");
    behaviour.LoadConfig();
    EXPECT_TRUE(behaviour.IsConfigLoaded());
    EXPECT_EQ(behaviour.GetParam("speed"), "7");
    std::unique_ptr<engXml> doc = behaviour.LoadConfigXml();
    ASSERT_TRUE(doc->GetRoot().IsValid());
    EXPECT_STREQ(doc->GetRoot().GetName(), "c");

    // A missing file leaves the parameters as they were.
    behaviour.SetConfigName("missing.xml");
    behaviour.LoadConfig();
    EXPECT_FALSE(behaviour.IsConfigLoaded());
    EXPECT_EQ(behaviour.GetParam("speed"), "7");
}

TEST_F(GameBehaviourConfigTest, ConfigNameLeavingTheFolderIsRefused)
{
    const char* const names[] = {"../secret.xml", "/etc/passwd", "a/../../secret.xml", "c:/secret.xml",
                                 "..\\secret.xml"};
    for (const char* name : names)
    {
        testsupport::CoreLogCapture log;
        GameBehaviour behaviour;
        behaviour.SetConfigName(name);
        behaviour.LoadConfig();
        EXPECT_FALSE(behaviour.IsConfigLoaded()) << name;
        EXPECT_EQ(behaviour.GetParam("speed"), "") << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_NE(log.lines[0].find("is not a path inside 'data/components'"), std::string::npos);
    }
}

TEST_F(GameBehaviourConfigTest, ObjectUpdateRenamesFromTheConfigFile)
{
    auto* manager = new GameObjectManager();
    auto* object = new GameObject("plain", true, false);
    manager->Update(0.0f);
    object->AddComponent(new GameBehaviour(), "speed.xml");
    manager->Update(0.0f);
    EXPECT_EQ(object->GetName(), "runner");
    delete manager;
}

namespace
{
class Ticker : public TaskBehaviour
{
public:
    int ticks = 0;
};
} // namespace

TEST(TaskBehaviour, SchedulerAdvancesInWholeMilliseconds)
{
    Ticker ticker;
    ticker.GetScheduler().Schedule([] { return std::chrono::milliseconds(100); },
                                   [&ticker](tsc::TaskContext) { ++ticker.ticks; });
    // 0.0999 s is 99 ms: not yet; one more millisecond makes it due.
    ticker.Update(0.0999f);
    EXPECT_EQ(ticker.ticks, 0);
    ticker.Update(0.0019f);
    EXPECT_EQ(ticker.ticks, 1);
}

TEST(TaskBehaviour, TaskRepeatingWithoutDelayRunsOncePerUpdate)
{
    Ticker ticker;
    ticker.GetScheduler().Schedule([] { return std::chrono::milliseconds(0); },
                                   [&ticker](tsc::TaskContext context) {
                                       ++ticker.ticks;
                                       context.Repeat();
                                   });
    for (int frame = 1; frame <= 3; ++frame)
    {
        ticker.Update(0.016f);
        EXPECT_EQ(ticker.ticks, frame);
    }
    ticker.Update(0.0f);
    EXPECT_EQ(ticker.ticks, 4);
}
