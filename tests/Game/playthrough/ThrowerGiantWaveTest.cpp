// The thrower giant of a night's wave: on a generated world of the first level, lifted to the
// colony's second level, the run calls the night and the next wave at dusk, as its countdown would,
// with the wave table's giant row as the only one it deals (the shipped table brings the giant by
// weight among others). The giant comes out of the wave and walks towards the wave's target cell:
// after ten seconds it stands nearer to it than where it came out. The run notes how many giants
// are out and saves at night. The second run, a new
// process on the same user folder, continues that save as the main menu's "Continue" does and finds
// the same giants again.
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/races/ThrowerGiant.h"
#include "Source/Game/world/World.h"
#include "core/SafeRef.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace throwergiant
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4236;
// Frames of day play before the wave is called.
constexpr int kDayFrames = 100;
// The giant must come within this many frames of the call, and is watched this many more.
constexpr int kWaveFrames = 2400;
constexpr int kWatchFrames = 600;
// The second run looks after this many frames.
constexpr int kLoadedFrames = 5;

class GiantApp : public playsupport::SeededApp
{
public:
    explicit GiantApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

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
            std::vector<WaveRatio> giants;
            for (const WaveRatio& ratio : waves->GetRatios())
                if (std::string(ratio.name.c_str()) == "thrower_giant")
                    giants.push_back(ratio);
            if (giants.empty())
            {
                End("no giant row");
                return;
            }
            waves->SetRatios(giants);
            waves->ScheduleNextWave();
            waves->SetState(true, MonstersWaves::kPhaseCountdown, 0.5f);
            world.JumpToDusk();
            return;
        }
        const std::vector<ThrowerGiant*> giants = playsupport::RegisteredCreatures<ThrowerGiant>();
        if (giants.empty())
        {
            if (m_frames > kDayFrames + kWaveFrames)
                End("no giant came");
            return;
        }
        if (m_firstSeen == 0)
        {
            m_firstSeen = m_frames;
            m_giant.Set(giants.front());
            m_firstCell = giants.front()->GetCell();
            lines.push_back("a giant came");
        }
        if (m_frames < m_firstSeen + kWatchFrames)
            return;
        const ThrowerGiant* giant = m_giant.Get();
        if (!giant)
            lines.push_back("the giant is gone");
        else
        {
            const vec2i target = giant->GetPortalTarget();
            const auto away = [&target](const vec2i& cell) { return std::abs(cell.x - target.x); };
            lines.push_back(away(giant->GetCell()) < away(m_firstCell) ? "the giant walked towards its target"
                                                                       : "the giant stood");
        }
        lines.push_back("giants " + std::to_string(giants.size()));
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
        lines.push_back("giants " + std::to_string(playsupport::RegisteredCreatures<ThrowerGiant>().size()));
        End("loaded");
    }

    int m_phase;
    int m_frames = 0;
    int m_firstSeen = 0;
    SafeRef<ThrowerGiant> m_giant;
    vec2i m_firstCell;
    bool m_reloaded = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("giant" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<GiantApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(ThrowerGiantWave, ANightsWaveBringsAGiantThatARestartKeeps)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "a giant came");
    EXPECT_EQ(first[1], "the giant walked towards its target");
    EXPECT_NE(first[2], "giants 0");
    ASSERT_EQ(first[3], "saved");
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{first[2], "loaded"})) << "the giants of the save";
}
} // namespace throwergiant
