// The madness rider of a night's wave: on a generated world of the first level, lifted to the
// colony's second level (the lowest the wave table's rider row comes at), the run calls the night
// and the next wave at dusk, as its countdown would, with the rider row as the only one it deals
// (the shipped table brings the rider by weight among others). The rider comes out of the wave,
// makes for the colony and leaps onto a dwarf's head. The run notes how many riders are out and
// saves at night; the second run, a new process on the same user folder, continues that save as
// the main menu's "Continue" does and finds the same riders again (a ride itself is not kept).
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/races/MadnessRider.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace riderwave
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4224;
// Frames of day play before the wave is called.
constexpr int kDayFrames = 100;
// The rider must come within this many frames of the call, and leap within this many more.
constexpr int kWaveFrames = 2400;
constexpr int kLeapFrames = 4000;
// The second run looks after this many frames.
constexpr int kLoadedFrames = 5;

class RiderApp : public playsupport::SeededApp
{
public:
    explicit RiderApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        World& world = *CurrentWorld;
        if (m_phase == 2)
        {
            PlayLoaded(game);
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames == 20)
        {
            playsupport::RaiseColonyLevel();
        }
        if (m_frames < kDayFrames)
            return;
        if (m_frames == kDayFrames)
        {
            MonstersWaves* waves = MonstersWaves::InstanceIfExists();
            if (!waves)
            {
                End("no waves");
                return;
            }
            std::vector<WaveRatio> riders;
            for (const WaveRatio& ratio : waves->GetRatios())
                if (std::string(ratio.name.c_str()) == "madness_rider")
                    riders.push_back(ratio);
            if (riders.empty())
            {
                End("no rider row");
                return;
            }
            waves->SetRatios(riders);
            waves->ScheduleNextWave();
            waves->SetState(true, MonstersWaves::kPhaseCountdown, 0.5f);
            world.JumpToDusk();
            return;
        }
        const std::vector<MadnessRider*> riders = playsupport::RegisteredCreatures<MadnessRider>();
        if (riders.empty() && m_firstSeen == 0)
        {
            if (m_frames > kDayFrames + kWaveFrames)
                End("no rider came");
            return;
        }
        if (m_firstSeen == 0)
        {
            m_firstSeen = m_frames;
            lines.push_back("a rider came");
        }
        bool riding = false;
        for (const MadnessRider* rider : riders)
            riding = riding || rider->GetCaught() != nullptr;
        if (!riding && m_frames < m_firstSeen + kLeapFrames)
            return;
        lines.push_back(riding ? "a rider leapt onto a dwarf" : "no rider leapt");
        lines.push_back("riders " + std::to_string(riders.size()));
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    void PlayLoaded(Game& game)
    {
        // The menu's "Continue" loads the slot again, and so does the run's player.
        if (!m_reloaded)
        {
            m_reloaded = true;
            if (!game.LoadSlot(true, -1))
                End("not loaded");
            return;
        }
        if (playsupport::AnswerStartMenu(game))
            return;
        if (++m_frames < kLoadedFrames)
            return;
        lines.push_back("riders " + std::to_string(playsupport::RegisteredCreatures<MadnessRider>().size()));
        End("loaded");
    }

    int m_phase;
    int m_frames = 0;
    int m_firstSeen = 0;
    bool m_reloaded = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("rider" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<RiderApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(RiderWave, ANightsWaveBringsARiderThatLeapsOntoADwarfAndARestartKeepsTheRiders)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "a rider came");
    EXPECT_EQ(first[1], "a rider leapt onto a dwarf");
    EXPECT_NE(first[2], "riders 0");
    ASSERT_EQ(first[3], "saved");
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{first[2], "loaded"})) << "the riders of the save";
}
} // namespace riderwave
