// The banshees of a night's wave, and a restart keeps them until the dawn takes them: on a generated
// world of the first level the first run calls the next wave at dusk, as its countdown would, and
// watches its creatures come; once banshees of the wave's table are out it notes how many, that they
// fly (a banshee passes through the blocks on its way, with no ground under it), and saves in the
// night. The second run, a new process on the same user folder, continues that save as the main
// menu's "Continue" does, finds the same number of banshees, brings the dawn on and sees every
// banshee die in the day.
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/races/Banshee.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace nightwave
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 31;
// Frames of quiet play before the wave is called.
constexpr int kQuietFrames = 40;
// The wave's banshees must be out within this many frames of the call (a wave spawns its
// creatures a few seconds apart), and are watched this many frames more before the save.
constexpr int kWaveFrames = 2400;
constexpr int kWatchFrames = 400;
// The second run gives the day this many frames to take the banshees.
constexpr int kDayFrames = 600;
// The second run looks after this many frames.
constexpr int kLoadedFrames = 3;

class NightApp : public playsupport::SeededApp
{
public:
    explicit NightApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        World& world = *CurrentWorld;
        if (m_phase == 2)
        {
            PlayLoaded(game, world);
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        MonstersWaves* waves = MonstersWaves::InstanceIfExists();
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            lines.push_back(playsupport::RegisteredCreatures<Banshee>().empty() ? "no banshee by day"
                                                                                : "a banshee by day");
            if (!waves)
            {
                End("no waves");
                return;
            }
            // The wave's countdown runs out at dusk.
            waves->ScheduleNextWave();
            waves->SetState(true, MonstersWaves::kPhaseCountdown, 0.5f);
            world.JumpToDusk();
            return;
        }
        const std::vector<Banshee*> banshees = playsupport::RegisteredCreatures<Banshee>();
        for (const Banshee* banshee : banshees)
        {
            const vec2i cell = banshee->GetCell();
            if (world.GetFrontBlockIndex(cell.x, cell.y) >= 0)
                m_throughBlocks = true;
        }
        if (banshees.empty())
        {
            if (m_frames > kQuietFrames + kWaveFrames)
                End("no banshee came");
            return;
        }
        if (m_firstSeen == 0)
            m_firstSeen = m_frames;
        if (m_frames < m_firstSeen + kWatchFrames)
            return;
        lines.push_back(world.GetDayPhase() != Banshee::kPhaseDay && world.GetDayPhase() != Banshee::kPhaseLateDawn
                            ? "night"
                            : "day");
        lines.push_back("banshees " + std::to_string(banshees.size()));
        lines.push_back(m_throughBlocks ? "a banshee flew through the blocks" : "no banshee in a block");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    void PlayLoaded(Game& game, World& world)
    {
        // The world behind the main menu has lost its monsters (the menu drops them); the menu's
        // "Continue" loads the slot again, and so does the run's player.
        if (!m_reloaded)
        {
            m_reloaded = true;
            if (!game.LoadSlot(true, -1))
                End("not loaded");
            return;
        }
        if (playsupport::AnswerStartMenu(game))
            return;
        ++m_frames;
        if (m_frames < kLoadedFrames)
            return;
        if (m_frames == kLoadedFrames)
        {
            lines.push_back("banshees " + std::to_string(playsupport::RegisteredCreatures<Banshee>().size()));
            world.JumpToDawn();
            return;
        }
        const int32_t phase = world.GetDayPhase();
        if (phase != Banshee::kPhaseDay && phase != Banshee::kPhaseLateDawn)
        {
            if (m_frames > kLoadedFrames + kDayFrames)
                End("no day came");
            return;
        }
        if (m_dayAt == 0)
            m_dayAt = m_frames;
        if (!playsupport::RegisteredCreatures<Banshee>().empty() && m_frames < m_dayAt + kDayFrames)
            return;
        lines.push_back("banshees in the day " + std::to_string(playsupport::RegisteredCreatures<Banshee>().size()));
        End("loaded");
    }

    int m_phase;
    int m_frames = 0;
    int m_firstSeen = 0;
    int m_dayAt = 0;
    bool m_throughBlocks = false;
    bool m_reloaded = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("night" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<NightApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(NightWavePlaythrough, ANightsWaveBringsFlyingBansheesThatARestartKeepsAndTheDawnTakes)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(first.back(), "saved");
    EXPECT_EQ(first[0], "no banshee by day");
    EXPECT_EQ(first[1], "night");
    EXPECT_NE(first[2], "banshees 0");
    EXPECT_EQ(first[3], "a banshee flew through the blocks");

    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], first[2]) << "the same banshees after the load";
    EXPECT_EQ(second[1], "banshees in the day 0") << "the day took them";
    EXPECT_EQ(second[2], "loaded");
}
} // namespace nightwave
