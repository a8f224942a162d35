// The platform object, its window and cursors, the timer and the display-mode list.
#include "tests/Tarnex/Platform/PlatformTestSupport.h"

#include "Tarnex/src/Platform/SDL2/SDL2Module.h"
#include "Tarnex/src/Platform/SDL2/SDL2Platform.h"
#include "Tarnex/src/Platform/SDL2/SDL2Window.h"

#include <gtest/gtest.h>

using namespace Tarnex;
using namespace Tarnex::Test;

namespace
{
// Runs the SDL2 module and the objects it makes against a live SDL, checking each result through
// the engine's interface and, for windows, against SDL's own state as well. Each test starts with
// a new logger, module and platform; a platform that cannot be made ends the test in SetUp. The
// platform and timer come from the module, while windows, cursors, display modes and power details
// come from the platform. TearDown releases the platform before the module that created it.
class PlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logger = std::make_shared<testsupport::RecordingLogger>();
        m_module = std::make_shared<SDL2Module>(m_logger);
        m_platform = m_module->CreatePlatform();
        ASSERT_TRUE(m_platform);
    }
    void TearDown() override
    {
        m_platform.reset();
        m_module.reset();
    }

    std::shared_ptr<testsupport::RecordingLogger> m_logger;
    std::shared_ptr<SDL2Module> m_module;
    std::shared_ptr<IPlatform> m_platform;
};
} // namespace

TEST_F(PlatformTest, ConstructionNamesThePlatform)
{
    std::string name = SDL_GetPlatform();
    // Widening char by char gives the right UTF-16 text only because SDL's platform names are
    // plain ASCII.
    EXPECT_TRUE(iotest::Has(*m_logger, u"Created " + std::u16string(name.begin(), name.end()) + u" platform"));
}

TEST_F(PlatformTest, TimerCountsWholeMilliseconds)
{
    auto timer = m_module->CreateTimer();
    for (int i = 0; i < 5; ++i)
    {
        int64_t t = timer->GetTime();
        EXPECT_GE(t, 0);
        EXPECT_EQ(t % 1000000, 0);
        SDL_Delay(1);
    }
}

TEST_F(PlatformTest, DisplayModesKeepOnlyNew32BitEntries)
{
    std::vector<DisplayMode> modes;
    // SDL lists the largest first; refresh rates differ only.
    SDL2Platform::AddDisplayMode(modes, 1920, 1080, 32);
    // The second 1920 x 1080 entry is a duplicate and must be dropped; the later ones fail on
    // their depth of 16, 24 or 0, so two of the six calls leave an entry.
    SDL2Platform::AddDisplayMode(modes, 1920, 1080, 32);
    SDL2Platform::AddDisplayMode(modes, 1280, 720, 32);
    SDL2Platform::AddDisplayMode(modes, 1280, 720, 16);
    SDL2Platform::AddDisplayMode(modes, 1024, 768, 24);
    SDL2Platform::AddDisplayMode(modes, 800, 600, 0);
    EXPECT_EQ(modes, (std::vector<DisplayMode>{{1920, 1080, 32}, {1280, 720, 32}}));

    std::vector<DisplayMode> fromSdl;
    m_platform->GetDisplayModes(fromSdl);
    size_t count = fromSdl.size();
    // The list is passed in again already filled: the call may empty it first or skip what it
    // holds, but the entries must not double.
    m_platform->GetDisplayModes(fromSdl);
    EXPECT_EQ(fromSdl.size(), count);
    for (const DisplayMode& mode : fromSdl)
        EXPECT_EQ(mode.bitsPerPixel, 32);
}

TEST_F(PlatformTest, PrimaryDisplayAndPower)
{
    DisplaySize size = m_platform->GetPrimaryDisplay();
    EXPECT_GT(size.width, 0);
    EXPECT_GT(size.height, 0);
    std::optional<PowerInfo> power = m_platform->GetPowerInfo();
    // A machine may report no power details at all, and an empty result passes.
    if (power)
    {
        // The range check relies on the state constants being in order, with kPowerOnBattery
        // lowest and kPowerCharged highest.
        EXPECT_TRUE(power->state >= kPowerOnBattery && power->state <= kPowerCharged);
    }
}

TEST_F(PlatformTest, WindowTitleSizeAndData)
{
    auto window = m_platform->NewWindow(U"Quarry \u00e9", {640, 480}, kWindowVisible | kWindowCursorShown);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetTitle(), U"Quarry \u00e9");
    EXPECT_EQ(window->GetWidth(), 640);
    EXPECT_EQ(window->GetHeight(), 480);
    auto* handle = static_cast<SDL_Window*>(window->GetHandle());
    ASSERT_TRUE(handle);
    // The raw SDL window must lead back to the very same object, not to an equal one.
    EXPECT_EQ(SDL2Window::FromHandle(handle), window.get());
    EXPECT_EQ(window->GetContext(), nullptr);
    // SDL keeps titles as UTF-8, so the single code point U+00E9 arrives as the two bytes C3 A9.
    EXPECT_STREQ(SDL_GetWindowTitle(handle), "Quarry \xC3\xA9");

    window->SetTitle(U"");
    EXPECT_EQ(window->GetTitle(), U"");
    EXPECT_STREQ(SDL_GetWindowTitle(handle), "");

    window->SetSize(WindowSize{320, 200});
    EXPECT_EQ(window->GetWidth(), 320);
    EXPECT_EQ(window->GetHeight(), 200);
    // SDL sends SDL_TEXTINPUT events only while text input is active, so a window without it would
    // get key presses but no typed characters.
    EXPECT_TRUE(SDL_IsTextInputActive());
}

TEST_F(PlatformTest, WindowFlags)
{
    auto window = m_platform->NewWindow(U"t", {320, 200}, kWindowVisible | kWindowCursorShown);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->GetFlag(kWindowVisible));
    EXPECT_TRUE(window->GetFlag(kWindowCursorShown));
    EXPECT_FALSE(window->GetFlag(kWindowFullscreen));
    EXPECT_FALSE(window->GetFlag(64));

    window->SetFlag(kWindowFullscreen, true);
    EXPECT_TRUE(window->GetFlag(kWindowFullscreen));
    // The single-flag query and the whole mask must agree on the same bit.
    EXPECT_NE(window->GetFlags() & kWindowFullscreen, 0u);

    // A mask without the cursor and full-screen bits hides the cursor and leaves full screen.
    window->SetFlags(kWindowVisible | kWindowInputFocus);
    EXPECT_FALSE(window->GetFlag(kWindowCursorShown));
    EXPECT_FALSE(window->GetFlag(kWindowFullscreen));
    EXPECT_EQ(window->GetFlags() & (kWindowCursorShown | kWindowFullscreen | kWindowMinimized), 0u);

    window->SetFlag(kWindowVisible, false);
    EXPECT_FALSE(window->GetFlag(kWindowVisible));
    // The cursor flag has to change even though the window was hidden just before.
    window->SetFlag(kWindowCursorShown, true);
    EXPECT_TRUE(window->GetFlag(kWindowCursorShown));
}

TEST_F(PlatformTest, FullScreenAtCreation)
{
    auto window = m_platform->NewWindow(U"t", {320, 200}, kWindowVisible | kWindowFullscreen);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->GetFlag(kWindowFullscreen));
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test passes
    // for either kind of full screen.
    EXPECT_NE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->GetHandle())) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(PlatformTest, Cursors)
{
    // Identifiers past either end of the known range give an empty cursor, as do pixels without a
    // picture, and none of these attempts may count as a set cursor.
    EXPECT_FALSE(m_platform->CreateSystemCursor(6));
    EXPECT_FALSE(m_platform->CreateSystemCursor(-1));
    EXPECT_FALSE(m_platform->CreateCursor(CursorPixels{}, 0, 0));
    EXPECT_FALSE(m_platform->HasCursor());

    // Cursors are made where the video driver supports them (not on the headless one).
    auto arrow = m_platform->CreateSystemCursor(kCursorArrow);
    if (!arrow)
        return;
    m_platform->SetCursor(arrow);
    EXPECT_TRUE(m_platform->HasCursor());
    // Setting the cursor that is already set must do no harm; null then takes it off.
    m_platform->SetCursor(arrow);
    m_platform->SetCursor(nullptr);
    EXPECT_FALSE(m_platform->HasCursor());
}
