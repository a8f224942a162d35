// The numbered engine states: values, the cases that are refused, and their log lines.
#include "tests/Tarnex/Engine/EngineTestSupport.h"

#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/EngineImpl.h"

#include <gtest/gtest.h>

using namespace Tarnex;
using namespace Tarnex::Test;

namespace
{
// Writes and reads states on a TestEngine, before and after Init, and checks the value, the log
// and, where one is involved, the fake window. The fixture builds a new engine for each test and
// drains what its construction logged, so a test sees only its own lines. SetState and GetState
// are overloaded on the kind of state, so a number is judged within the kind it is passed as.
// Tests that need a window install the fake platform before Init, because several states can be
// changed only until then.
class EngineStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = std::make_unique<TestEngine>();
        DrainLog(*engine);
    }
    // The one line the last operation logged.
    LogLine OnlyLine()
    {
        // Reading the log also empties it, so one call covers just the lines since the last one.
        std::vector<LogLine> lines = DrainLog(*engine);
        EXPECT_EQ(lines.size(), 1u);
        // EXPECT_EQ lets the test go on after a mismatch, so an empty list must not be indexed.
        return lines.empty() ? LogLine{} : lines[0];
    }

    std::unique_ptr<TestEngine> engine;
};

// The engine without the platform's own states, with its system log.
class BaseEngine : public EngineImpl
{
public:
    BaseEngine() { InitSystemLog(); }
};

// A real function, so that the refusal in the table is due to the state's number and not to a null
// callback.
void NoCallback() {}
} // namespace

TEST_F(EngineStatesTest, InvalidIdsAreLoggedAndChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(IEngine&)> call;
        const char16_t* message;
    };
    // Being refused depends on the direction as well as the number. ENG_NO_FOCUS can be read but
    // not set, and so can ENG_VERSION's neighbour ENG_USER_FOLDER. ENG_HIGHRES is invalid when
    // read but reported as unimplemented when set.
    const Case cases[] = {
        {"set bool 5", [](IEngine& e) { e.SetState(EngineBoolState(5), true); },
         u"SetState - Argument 'state' is invalid (5)"},
        {"set bool 1", [](IEngine& e) { e.SetState(ENG_NO_FOCUS, true); },
         u"SetState - Argument 'state' is invalid (1)"},
        {"set bool 8", [](IEngine& e) { e.SetState(ENG_DESKTOP_RESOLUTION, true); },
         u"SetState - Argument 'state' is invalid (8)"},
        {"get bool 4", [](IEngine& e) { e.GetState(ENG_HIGHRES); }, u"GetState - Argument 'state' is invalid (4)"},
        {"get bool 18", [](IEngine& e) { e.GetState(EngineBoolState(18)); },
         u"GetState - Argument 'state' is invalid (18)"},
        {"set int 23", [](IEngine& e) { e.SetState(EngineIntState(23), 1); },
         u"SetState - Argument 'state' is invalid (23)"},
        {"set int 25", [](IEngine& e) { e.SetState(ENG_APP_FLAG, 1); }, u"SetState - Argument 'state' is invalid (25)"},
        {"get int -7", [](IEngine& e) { e.GetState(EngineIntState(-7)); },
         u"GetState - Argument 'state' is invalid (-7)"},
        {"set text 60", [](IEngine& e) { e.SetState(ENG_VERSION, u"9"); },
         u"SetState - Argument 'state' is invalid (60)"},
        {"set text 64", [](IEngine& e) { e.SetState(ENG_USER_FOLDER, u"/"); },
         u"SetState - Argument 'state' is invalid (64)"},
        {"get text 70", [](IEngine& e) { e.GetState(EngineTextState(70)); },
         u"GetState - Argument 'state' is invalid (70)"},
        {"set value 99", [](IEngine& e) { e.SetState(EngineValueState(99), 1); },
         u"SetState - Argument 'state' is invalid (99)"},
        {"get value 101", [](IEngine& e) { e.GetState(EngineValueState(101)); },
         u"GetState - Argument 'state' is invalid (101)"},
        {"set callback 45", [](IEngine& e) { e.SetState(EngineCallbackState(45), &NoCallback); },
         u"SetState - Argument 'state' is invalid (45)"},
        {"set text null", [](IEngine& e) { e.SetState(ENG_TITLE, nullptr); }, u"SetState - Argument 'value' is null"},
        {"highres", [](IEngine& e) { e.SetState(ENG_HIGHRES, true); },
         u"SetState - Unimplemented enum value 'ENG_HIGHRES'"},
        {"antialias", [](IEngine& e) { e.SetState(ENG_ANTIALIAS, true); },
         u"SetState - Unimplemented enum value 'ENG_ANTIALIAS'"},
        {"resolution lock", [](IEngine& e) { e.SetState(ENG_DISABLE_RESOLUTIONLOCK, false); },
         u"SetState - Unimplemented enum value 'ENG_DISABLE_RESOLUTIONLOCK'"},
    };
    for (const Case& c : cases)
    {
        c.call(*engine);
        LogLine line = OnlyLine();
        EXPECT_EQ(line.level, kLogError) << c.name;
        // "[System] <file>:<line> <operation> - ..."
        EXPECT_EQ(line.text.rfind(u"[System] EngineImpl.cpp:", 0), 0u) << c.name;
        // The search starts at 9, the length of "[System] ", and finds the space after the line
        // number. The message begins one further on, so the check does not depend on where in the
        // source the line was logged.
        size_t at = line.text.find(u' ', 9);
        ASSERT_NE(at, std::u16string::npos) << c.name;
        EXPECT_EQ(line.text.substr(at + 1), c.message) << c.name;
    }
    // After all the refused writes the title is still the default.
    EXPECT_EQ(std::u16string(engine->GetState(ENG_TITLE)), u"Tolvarin Tarnex");
    // A std::u16string cannot be built from null, so an unknown text state has to return a real
    // pointer too.
    EXPECT_EQ(std::u16string(engine->GetState(EngineTextState(70))), u"");
}

TEST_F(EngineStatesTest, DeviceSubclassIsZeroHereAndInvalidInTheBaseEngine)
{
    EXPECT_EQ(engine->GetState(ENG_DEVICE_SUBCLASS), 0);
    EXPECT_EQ(engine->GetState(ENG_DEVICE_CLASS), 0);
    EXPECT_TRUE(DrainLog(*engine).empty());

    BaseEngine base;
    DrainLog(base);
    // Both engines answer 0, so the value alone cannot tell them apart. Only the log line shows
    // that the base engine refuses state 21.
    EXPECT_EQ(base.GetState(ENG_DEVICE_SUBCLASS), 0);
    std::vector<LogLine> lines = DrainLog(base);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find(u"GetState - Argument 'state' is invalid (21)"), std::u16string::npos);
    // The console is a state of the platform's engine only.
    base.SetState(ENG_CONSOLE, true);
    EXPECT_EQ(CountContaining(DrainLog(base), u"is invalid (3)"), 1);
}

TEST_F(EngineStatesTest, DefaultsAndPlainValues)
{
    EXPECT_FALSE(engine->GetState(ENG_HIDE_CURSOR));
    EXPECT_TRUE(engine->GetState(ENG_VSYNC));
    EXPECT_FALSE(engine->GetState(ENG_CONSOLE));
    EXPECT_FALSE(engine->GetState(ENG_DESKTOP_RESOLUTION));
    EXPECT_FALSE(engine->GetState(ENG_NO_AUDIO));
    EXPECT_FALSE(engine->GetState(ENG_NO_ATLAS));
    EXPECT_FALSE(engine->GetState(ENG_RESIZABLE));
    EXPECT_EQ(std::u16string(engine->GetState(ENG_APP_NAME)), u"EngineApp");
    EXPECT_EQ(std::u16string(engine->GetState(ENG_APP_VERSION)), u"1.0");
    EXPECT_EQ(std::u16string(engine->GetState(ENG_LANGUAGE)), u"English");
    EXPECT_EQ(std::u16string(engine->GetState(ENG_ATLAS_FOLDER)), u"gfx_atlas");
    EXPECT_EQ(engine->GetState(ENG_DEBUG_FLAGS), 0);
    EXPECT_EQ(engine->GetState(ENG_EXTRA_VALUE), 0);
    EXPECT_EQ(engine->GetState(ENG_USER_VALUE), 0);
    engine->SetState(ENG_USER_VALUE, -42);
    EXPECT_EQ(engine->GetState(ENG_USER_VALUE), -42);
    // Writing this state is accepted without a log line, yet it still reads 0.
    engine->SetState(ENG_EXTRA_VALUE, 5);
    EXPECT_EQ(engine->GetState(ENG_EXTRA_VALUE), 0);
    EXPECT_TRUE(DrainLog(*engine).empty());
}

TEST_F(EngineStatesTest, NoFocusBeforeInit)
{
    // Without a window there is no focus, so the state is true before Init.
    EXPECT_TRUE(engine->GetState(ENG_NO_FOCUS));
    auto platform = engine->UseFakePlatform();
    engine->Init();
    EXPECT_FALSE(engine->GetState(ENG_NO_FOCUS));
    // Takes the focus flag from the window itself. The state must follow at once, with no update
    // in between.
    platform->window->flags &= ~kWindowInputFocus;
    EXPECT_TRUE(engine->GetState(ENG_NO_FOCUS));
}

TEST_F(EngineStatesTest, TitleGoesToTheWindowOnlyWhenItChanges)
{
    auto platform = engine->UseFakePlatform();
    engine->Init();
    FakeWindow& window = *platform->window;
    // Counted from here because start-up may already have set the title.
    int sets = window.titleSets;
    // This is the title the engine already holds, so the window must not be called again.
    engine->SetState(ENG_TITLE, u"Tolvarin Tarnex");
    EXPECT_EQ(window.titleSets, sets);
    engine->SetState(ENG_TITLE, u"Quarry \u00e9");
    EXPECT_EQ(window.titleSets, sets + 1);
    // The window receives the title as UTF-32, while the engine hands it back as UTF-16.
    EXPECT_EQ(window.title, U"Quarry \u00e9");
    EXPECT_EQ(std::u16string(engine->GetState(ENG_TITLE)), u"Quarry \u00e9");
}

TEST_F(EngineStatesTest, NameAndVersionOnlyBeforeTheWindow)
{
    engine->SetState(ENG_APP_NAME, u"Quarrymoot");
    engine->SetState(ENG_APP_VERSION, u"0.3");
    // Copied into a string because the returned pointer leads to a buffer shared with the other
    // folder states.
    std::u16string folder = engine->GetState(ENG_USER_FOLDER);
    engine->UseFakePlatform();
    engine->Init();
    // Once Init has run, both writes are ignored, so the user folder also stays as it was.
    engine->SetState(ENG_APP_NAME, u"Other");
    engine->SetState(ENG_APP_VERSION, u"9.9");
    EXPECT_EQ(std::u16string(engine->GetState(ENG_APP_NAME)), u"Quarrymoot");
    EXPECT_EQ(std::u16string(engine->GetState(ENG_APP_VERSION)), u"0.3");
    EXPECT_EQ(std::u16string(engine->GetState(ENG_USER_FOLDER)), folder);
}

TEST_F(EngineStatesTest, AudioAndAtlasSwitchesOnlyBeforeInit)
{
    engine->SetState(ENG_NO_ATLAS, true);
    EXPECT_TRUE(engine->GetState(ENG_NO_ATLAS));
    engine->SetState(ENG_NO_AUDIO, true);
    EXPECT_TRUE(engine->GetState(ENG_NO_AUDIO));
    // Before Init the audio switch can be turned both ways. It is left off here, so that the true
    // read after Init comes from the failed start and not from this setting.
    engine->SetState(ENG_NO_AUDIO, false);
    EXPECT_FALSE(engine->GetState(ENG_NO_AUDIO));
    engine->UseFakePlatform();
    engine->Init();
    // The audio system failed to start, although audio was allowed.
    EXPECT_TRUE(engine->GetState(ENG_NO_AUDIO));
    // After Init the atlas switch and folder keep their values: the switch stays true and the
    // folder stays at its default.
    engine->SetState(ENG_NO_ATLAS, false);
    EXPECT_TRUE(engine->GetState(ENG_NO_ATLAS));
    engine->SetState(ENG_ATLAS_FOLDER, u"other");
    EXPECT_EQ(std::u16string(engine->GetState(ENG_ATLAS_FOLDER)), u"gfx_atlas");
    // The log was last drained in SetUp, so anything written by Init is still in it and no exact
    // count is expected.
    EXPECT_TRUE(DrainLog(*engine).size() > 0);
}

TEST_F(EngineStatesTest, CursorAndResizingReachTheWindow)
{
    auto platform = engine->UseFakePlatform();
    engine->SetState(ENG_HIDE_CURSOR, true);
    engine->Init();
    FakeWindow& window = *platform->window;
    // Hiding the cursor before there is a window has to show in the flags the window is created
    // with.
    EXPECT_EQ(platform->createFlags & kWindowCursorShown, 0u);
    EXPECT_FALSE(engine->IsCursorShown());
    engine->SetState(ENG_HIDE_CURSOR, false);
    EXPECT_TRUE(window.GetFlag(kWindowCursorShown));
    // ShowCursor and ENG_HIDE_CURSOR act on the same setting from opposite sides: true for one is
    // false for the other.
    engine->ShowCursor(false);
    EXPECT_FALSE(engine->IsCursorShown());
    engine->SetState(ENG_RESIZABLE, true);
    EXPECT_TRUE(window.GetFlag(kWindowResizable));
    EXPECT_TRUE(engine->GetState(ENG_RESIZABLE));
    EXPECT_FALSE(engine->HasCustomCursor());
}

TEST_F(EngineStatesTest, VsyncGoesThroughTheVideoMode)
{
    engine->UseFakePlatform();
    engine->Init();
    engine->SetState(ENG_VSYNC, true);
    EXPECT_TRUE(engine->GetState(ENG_VSYNC));
    engine->SetState(ENG_VSYNC, false);
    EXPECT_FALSE(engine->GetState(ENG_VSYNC));
    // The bit of value 2 in the video flags carries vsync, so the switch has to reach the video
    // mode and not just the value that GetState returns.
    EXPECT_EQ(engine->GetGraphics()->Video().VideoFlags() & 2, 0);
}

TEST_F(EngineStatesTest, GraphicsApiOnlyBeforeTheRenderSystem)
{
    engine->SetState(ENG_GRAPHICS_API, 5);
    EXPECT_EQ(engine->GetState(ENG_GRAPHICS_API), 5);
    // An unknown number is not ignored: it replaces the 5 set before it with 0.
    engine->SetState(ENG_GRAPHICS_API, 42);
    EXPECT_EQ(engine->GetState(ENG_GRAPHICS_API), 0);
    // Set again so that there is a value other than 0 to keep when the change after Init is turned
    // down.
    engine->SetState(ENG_GRAPHICS_API, 5);
    engine->UseFakePlatform();
    engine->Init();
    DrainLog(*engine);
    // Refused with a warning, where an invalid state number logs an error, and the earlier 5
    // stays.
    engine->SetState(ENG_GRAPHICS_API, 7);
    LogLine line = OnlyLine();
    EXPECT_EQ(line.level, kLogWarning);
    EXPECT_NE(line.text.find(u"SetState - Can't change GraphicsApi after init"), std::u16string::npos);
    EXPECT_EQ(engine->GetState(ENG_GRAPHICS_API), 5);
    // Converting to a renderer id and back returns 1 to 7 unchanged, while 0 and 8, just outside
    // the range, both end as 0.
    for (int api = 0; api <= 8; ++api)
        EXPECT_EQ(RendererIdToApiId(ApiIdToRendererId(api)), api >= 1 && api <= 7 ? api : 0) << api;
    // The two numberings differ, so an api number cannot be used as a renderer id.
    EXPECT_EQ(ApiIdToRendererId(5), 4);
}

TEST_F(EngineStatesTest, DebugFlagsSplitIntoRenderMaskAndOverlay)
{
    engine->UseFakePlatform();
    engine->Init();
    // The lowest three bits go to the render mask and the next three to the overlay. 0x38 is
    // binary 111 000, so the overlay gets 7 and the render mask 0.
    engine->SetState(ENG_DEBUG_FLAGS, 0x38);
    EXPECT_EQ(engine->OverlayMask(), 7u);
    EXPECT_EQ(engine->debugMask, 0u);
    // 0x45 is binary 1 000 101: the render mask gets 5 and the overlay 0. The seventh bit reaches
    // neither, but GetState still returns the whole number.
    engine->SetState(ENG_DEBUG_FLAGS, 0x45);
    EXPECT_EQ(engine->OverlayMask(), 0u);
    EXPECT_EQ(engine->debugMask, 5u);
    EXPECT_EQ(engine->GetState(ENG_DEBUG_FLAGS), 0x45);
}

TEST_F(EngineStatesTest, FolderTextsShareOneBuffer)
{
    // Addresses are compared here, not texts. Each of these queries reuses the buffer of the one
    // before, so a caller that needs a folder for longer must copy it.
    const char16_t* user = engine->GetState(ENG_USER_FOLDER);
    const char16_t* root = engine->GetState(ENG_ROOT_FOLDER);
    EXPECT_EQ(user, root);
    const char16_t* name = engine->GetState(ENG_PROGRAM_NAME);
    EXPECT_EQ(name, root);
}

TEST_F(EngineStatesTest, CallbacksCanBeClearedAndTheExtraOneIsNeverCalled)
{
    // Static, so that the lambda can reach it without a capture; a lambda that captures does not
    // convert to a plain function pointer. It is set to 0 again below because it keeps its value
    // when the test is repeated in one process.
    static int s_calls = 0;
    s_calls = 0;
    EngineCallback count = [] { ++s_calls; };
    // Both states get the same function, so a count of 1 after the update shows that only one of
    // them was called.
    engine->SetState(ENG_CALLBACK_EXTRA, count);
    engine->SetState(ENG_CALLBACK_UPDATE, count);
    engine->Update();
    EXPECT_EQ(s_calls, 1);
    // Null is accepted for a callback and clears it, unlike null for a text state, which is
    // refused. The count then stays at 1.
    engine->SetState(ENG_CALLBACK_UPDATE, nullptr);
    engine->Update();
    EXPECT_EQ(s_calls, 1);
}

TEST(FolderName, Sanitised)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* folder;
    };
    const Case cases[] = {
        {u"Quarrymoot", u"Quarrymoot"},
        {u"Quarry Moot 2!", u"Quarry Moot 2"},
        {u"../../etc", u"etc"},
        {u"!!!", u""},
        {u"", u"GameApp"},
        {u"Gr\u00fcn\u00b7", u"Gr\u00fcn"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeFolderName(c.name), c.folder);
}
