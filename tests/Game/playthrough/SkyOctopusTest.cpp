// The sky octopuses of the windy planet, started as the custom game starts a world of that planet
// type on the shipped content. Its fauna enables them and its spawn element places them: the first
// run cuts the spawn countdown short and an octopus appears in the sky band above the land. It
// drifts about for a minute without ever leaving the band; then it is brought over the highest peak,
// whose top rises into the band, and builds its nest on it. The run saves once the nest stands; the
// second run, a new process
// on the same user folder, loads the slot as the menu's "Continue" does and finds the octopus again
// with its nest.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/races/Octopus.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace skyoctopus
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 6021;
constexpr int kQuietFrames = 20;
// The first octopus is waited for this many frames at most after the countdown is cut short.
constexpr int kSpawnFrames = 200;
// The octopus drifts this many frames (a minute of play) before it is brought over a peak.
constexpr int kDriftFrames = 1200;
// How many rows above the peak's top it is brought.
constexpr int32_t kAbovePeak = 3;
// The nest is waited for this many frames at most (two minutes of play).
constexpr int kNestFrames = 2400;
constexpr int kLoadedFrames = 20;

// Starts a world of the planet type as the custom game's set-up does.
void StartWorld(Game& game, const char* planet, const char* file)
{
    playsupport::StartCustomLevel(game, file, planet, true);
}

std::vector<IEnemyBase*> LiveNests()
{
    std::vector<IEnemyBase*> found;
    std::vector<IEnemyBase*> nests;
    if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->CollectOfType(Octopus::kNestType, found);
    for (IEnemyBase* nest : found)
        if (nest && nest->IsAlive())
            nests.push_back(nest);
    return nests;
}

std::string CellText(const vec2i& cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

class OctopusApp : public playsupport::SeededApp
{
public:
    explicit OctopusApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            PlayLoaded(game);
            return;
        }
        if (!m_started)
        {
            StartWorld(game, "skyreach", "levels/skyreach.xml");
            m_started = true;
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        const World& world = *CurrentWorld;
        const int32_t lowest = world.GetHorizonRow() - Octopus::kSkyMargin;
        const std::vector<Octopus*> octopuses = playsupport::RegisteredCreatures<Octopus>();
        if (m_frames == kQuietFrames)
        {
            lines.push_back(Octopus::IsSpawnConfigured() ? "spawn configured" : "no spawn element");
            lines.push_back("octopuses " + std::to_string(octopuses.size()));
            Octopus::SetSpawnTimer(0.0f);
            return;
        }
        if (octopuses.empty())
        {
            // A round of random picks may find no free cell: the next round is brought forward too.
            if (Octopus::GetSpawnTimer() > 1.0f)
                Octopus::SetSpawnTimer(0.0f);
            if (m_frames > kQuietFrames + kSpawnFrames)
                End("no octopus came");
            return;
        }
        Octopus& octopus = *octopuses.front();
        const vec2i at = octopus.GetTransform()->GetCell();
        if (m_firstCell.x < 0)
        {
            m_firstCell = at;
            m_appearedAt = m_frames;
            lines.push_back("an octopus appeared");
            lines.push_back(at.y <= lowest && at.y > 0 ? "in the sky band"
                                                       : "below the sky band at row " + std::to_string(at.y));
        }
        m_lowestRow = std::max(m_lowestRow, at.y);
        m_moved = m_moved || at != m_firstCell;
        if (m_frames < m_appearedAt + kDriftFrames)
            return;
        if (m_frames == m_appearedAt + kDriftFrames)
        {
            lines.push_back(m_moved ? "it drifted" : "it stayed");
            lines.push_back(m_lowestRow <= lowest ? "it kept to the sky band" : "it left the sky band");
            // Where its drifts had not yet led it: over the highest peak, whose top rises into the
            // sky band.
            const vec2i peak = HighestGround(world);
            lines.push_back(peak.y <= lowest ? "a peak in the sky band" : "no peak in the sky band");
            octopus.Clear();
            octopus.SetActivity(0);
            octopus.SetState(0);
            octopus.SetCell(peak.x, peak.y - kAbovePeak);
            return;
        }
        const std::vector<IEnemyBase*> nests = LiveNests();
        if (nests.empty() && m_frames < m_appearedAt + kDriftFrames + kNestFrames)
            return;
        lines.push_back("nests " + std::to_string(nests.size()));
        if (!nests.empty())
        {
            const vec2i nest = nests.front()->GetCell();
            lines.push_back(octopus.GetNestId() == nests.front()->GetNetworkId() ? "its own nest" : "another's nest");
            lines.push_back(nest.y <= lowest &&
                                    world.IsCellBlocked(nest.x, nest.y + 1, false, false, CellPos{nest.x, nest.y})
                                ? "on ground in the sky band"
                                : "the nest floats at " + CellText(nest));
        }
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // The open cell on the highest ground of the world (the smallest row), the first column of it.
    static vec2i HighestGround(const World& world)
    {
        vec2i best(-1, world.GetHeight());
        for (int32_t x = 0; x < world.GetWidth(); ++x)
        {
            int32_t y = 0;
            while (y + 1 < world.GetHeight() && !world.IsCellBlocked(x, y + 1, false, false, CellPos{x, y}))
                ++y;
            if (y < best.y)
                best = vec2i(x, y);
        }
        return best;
    }

    void PlayLoaded(Game& game)
    {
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
        const std::vector<Octopus*> octopuses = playsupport::RegisteredCreatures<Octopus>();
        const std::vector<IEnemyBase*> nests = LiveNests();
        lines.push_back("octopuses " + std::to_string(octopuses.size()));
        lines.push_back("nests " + std::to_string(nests.size()));
        if (!octopuses.empty() && !nests.empty())
            lines.push_back(octopuses.front()->GetNestCell() == nests.front()->GetCell() ? "it keeps its nest"
                                                                                         : "it lost its nest");
        lines.push_back(Octopus::IsSpawnConfigured() ? "spawn configured" : "no spawn element");
        End("loaded");
    }

    int m_phase;
    bool m_started = false;
    bool m_reloaded = false;
    int m_frames = 0;
    int m_appearedAt = 0;
    vec2i m_firstCell{-1, -1};
    int32_t m_lowestRow = 0;
    bool m_moved = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("octopus" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<OctopusApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(SkyOctopus, AnOctopusOfTheWindyPlanetDriftsInTheSkyBuildsItsNestAndARestartKeepsBoth)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first,
              (std::vector<std::string>{"spawn configured", "octopuses 0", "an octopus appeared", "in the sky band",
                                        "it drifted", "it kept to the sky band", "a peak in the sky band", "nests 1",
                                        "its own nest", "on ground in the sky band", "saved"}));
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second,
              (std::vector<std::string>{"octopuses 1", "nests 1", "it keeps its nest", "spawn configured", "loaded"}));
}
} // namespace skyoctopus
