// Which of SDL's video drivers show nothing, when running on one was asked for, and the start of
// SDL's video while a display that the environment names does not answer.
#include "Tarnex/src/Platform/SDL2/SDL2VideoDriver.h"
#include "tests/support/RecordingLogger.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Tarnex;

TEST(VideoDriver, HeadlessDriversByName)
{
    const struct
    {
        const char* name;
        bool headless;
    } cases[] = {{"dummy", true},   {"offscreen", true}, {"x11", false},   {"wayland", false},
                 {"KMSDRM", false}, {"", false},         {nullptr, false}, {"Dummy", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsHeadlessVideoDriver(c.name), c.headless) << (c.name ? c.name : "null");
}

// The tests run on the dummy driver because they ask for it: that is no display gone missing.
TEST(VideoDriver, AHeadlessDriverThatWasAskedForIsWanted)
{
    EXPECT_FALSE(RunsHeadlessWithoutAsking()) << "no video yet";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
    EXPECT_FALSE(RunsHeadlessWithoutAsking());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace
{
// SDL's video with no driver asked for, and the display variables of the case; the environment
// is put back at the end.
class VideoStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
        {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // The tries with short pauses, which are kept.
    VideoStartTries Tries(int count)
    {
        VideoStartTries tries;
        tries.tries = count;
        tries.firstPauseMs = 5;
        tries.pause = [this](uint32_t ms) {
            pauses.push_back(ms);
            if (onPause)
                onPause();
        };
        return tries;
    }
    // The lines of the tries: what the logger was told at error level.
    std::vector<std::u16string> Errors() const
    {
        std::vector<std::u16string> errors;
        for (const auto& line : logger.lines)
            if (line.level == kLogError)
                errors.push_back(line.text);
        return errors;
    }

    testsupport::RecordingLogger logger;
    std::vector<uint32_t> pauses;
    std::function<void()> onPause;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

bool Contains(const std::u16string& text, const char* part)
{
    return text.find(std::u16string(part, part + std::char_traits<char>::length(part))) != std::u16string::npos;
}

// A display number that no X server serves here.
constexpr const char* kSilentDisplay = ":9907";
} // namespace

// The display the environment names refuses every connection: SDL falls back on its headless
// driver each time, each try is logged, and the tries end.
TEST_F(VideoStart, ANamedDisplayThatDoesNotAnswerIsTriedAFewTimesEachTryLogged)
{
    setenv("DISPLAY", kSilentDisplay, 1);
    EXPECT_TRUE(StartVideo(&logger, Tries(3)));
    if (!IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()))
        GTEST_SKIP() << "a display answered: " << SDL_GetCurrentVideoDriver();
    EXPECT_TRUE(RunsHeadlessWithoutAsking()) << "the window's creation then says no display was found";
    EXPECT_EQ(pauses, (std::vector<uint32_t>{5, 10}));
    const std::vector<std::u16string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    for (size_t i = 0; i < errors.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Contains(errors[i], "StartVideo - The display (DISPLAY=:9907) did not answer: SDL started its "));
        EXPECT_TRUE(Contains(errors[i], "SDL's last error: '"));
        EXPECT_TRUE(
            Contains(errors[i], i == 0 ? "Trying again in 5 ms (try 2 of 3)" : "Trying again in 10 ms (try 3 of 3)"));
    }
}

// The display answers on a later try (here: the next start asks for the driver it gets).
TEST_F(VideoStart, ADisplayThatAnswersOnALaterTryEndsTheTries)
{
    setenv("DISPLAY", kSilentDisplay, 1);
    onPause = [] { setenv("SDL_VIDEODRIVER", "dummy", 1); };
    EXPECT_TRUE(StartVideo(&logger, Tries(4)));
    if (pauses.empty())
        GTEST_SKIP() << "a display answered: " << SDL_GetCurrentVideoDriver();
    EXPECT_EQ(pauses, std::vector<uint32_t>{5});
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
    EXPECT_FALSE(RunsHeadlessWithoutAsking());
}

// A machine without a display has nothing to wait for.
TEST_F(VideoStart, WithoutANamedDisplayTheVideoIsTriedOnce)
{
    EXPECT_TRUE(StartVideo(&logger, Tries(4)));
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(Errors().empty());
}
