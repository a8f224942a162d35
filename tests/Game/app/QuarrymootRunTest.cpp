// The game's application object on an engine double: its name, its log file in the user folder,
// the fixed-rate frame, a clean quit when asked to stop, and no start without the game's data.
#include "Source/Game/ai/ColonyDebugLog.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "core/IXmlDataSource.h"
#include "framework/engLog.h"
#include "tests/framework/FakeAppEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// Drives the application object through an engine double installed as the global engine. A test
// sets what the engine will answer, such as its texts, existing files, frame time and number of
// frames, then runs the application and reads back the double's counters, its texts and the log
// file. SetUp comes before any application is constructed, since the constructor already names the
// application and places its log.
class QuarrymootRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/");
        engine.texts[ENG_VERSION] = u"Tarnex test";
        engine.existing.insert(QuarrymootApp::kGameDataProbe);
    }
    void TearDown() override
    {
        // The log, the data source and the engine pointer are process-wide and outlive the
        // fixture. The engine double is a member, so the global pointer has to be cleared before
        // it is destroyed.
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
        IXmlDataSource::Install(nullptr);
        engSetEngine(nullptr);
    }
    std::string LogText() const { return dir.Read("Quarrymoot.log"); }

    FakeAppEngine engine;
    testsupport::TempDir dir;
};
} // namespace

TEST_F(QuarrymootRun, NamesItselfAndWritesItsLogInTheUserFolder)
{
    engine.SetCommandLine(u"/usr/games/quarrymoot -debug -lang:fr");
    engine.framesToRun = 2;
    engine.frameTime = 0.03f;
    // The names and the log path are checked before Run(), so the constructor alone must have set
    // them.
    QuarrymootApp app;
    EXPECT_EQ(engine.texts[ENG_APP_NAME], u"Quarrymoot");
    EXPECT_EQ(engine.texts[ENG_TITLE], u"Quarrymoot");
    EXPECT_EQ(engine.texts[ENG_APP_VERSION], u"1.8.003");
    EXPECT_EQ(engLog::Instance()->GetFilePath(), Utf8ToWideString(dir.Path() + "/Quarrymoot.log"));

    app.Run();
    EXPECT_TRUE(app.IsDebug());
    EXPECT_TRUE(ColonyDebugLog::IsEnabled()) << "with -debug the log says why dwarves take no job";
    // The switch is static: left on, it would carry over into later tests of the same process.
    ColonyDebugLog::SetEnabled(false);
    EXPECT_EQ(engine.texts[ENG_LANGUAGE], u"fr");
    std::string text = LogText();
    EXPECT_NE(text.find("App: 'Quarrymoot', version "), std::string::npos) << text;
    EXPECT_NE(text.find("Quarrymoot started"), std::string::npos) << text;
    EXPECT_NE(text.find("Closing app"), std::string::npos) << text;
    EXPECT_EQ(engine.shutdownRequests, 0);
    EXPECT_NE(IXmlDataSource::Current(), nullptr) << "the core's data readers have the game's source";
}

TEST_F(QuarrymootRun, QuitRequestShutsTheEngineDownAtTheNextUpdate)
{
    QuarrymootApp app;
    app.Setup();
    engine.frameTime = 0.02f;
    // Run() is not used here. After Setup() the test calls the update callback itself, so it can
    // look at the counter between single frames.
    engine.Call(ENG_CALLBACK_UPDATE);
    EXPECT_EQ(engine.shutdownRequests, 0);
    QuarrymootApp::RequestQuit();
    engine.Call(ENG_CALLBACK_UPDATE);
    EXPECT_EQ(engine.shutdownRequests, 1);
    // The request is passed on once: a further update leaves the count at 1.
    engine.Call(ENG_CALLBACK_UPDATE);
    EXPECT_EQ(engine.shutdownRequests, 1);
}

TEST_F(QuarrymootRun, WithoutTheGameDataItSaysWhereItLookedAndDoesNotStart)
{
    struct Case
    {
        const char* name;
        std::u16string mainPak; // a file of that path exists; empty: none
        const char* line;
    } cases[] = {
        {"no pack anywhere", u"",
         "c No game data: main.pak is neither in the working folder nor next to the program (/opt/qm/)"},
        {"a pack next to the program that cannot be read", u"/opt/qm/main.pak",
         "c No game data: main.pak cannot be read"},
        {"a pack in the working folder that cannot be read", u"main.pak", "c No game data: main.pak cannot be read"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one folder, and the last two expect the same line, so an old log could
        // satisfy the search for the next case.
        std::remove((dir.Path() + "/Quarrymoot.log").c_str());
        // Also drops the probe file that SetUp added, so no game data is found.
        engine.existing = {};
        if (!c.mainPak.empty())
            engine.existing.insert(c.mainPak);
        // The first case expects this path's folder, /opt/qm/, in its message.
        engine.programPath = u"/opt/qm/quarrymoot";
        engine.framesToRun = 2;
        engine.inits = 0;
        {
            // The inner scope destroys the application before its log is read.
            QuarrymootApp app;
            EXPECT_FALSE(app.Run());
        }
        EXPECT_EQ(engine.inits, 0) << "the engine does not open its window";
        const std::string text = LogText();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_NE(text.find("c The application cannot start"), std::string::npos) << text;
    }
}
