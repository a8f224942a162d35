// A new colony's small creatures and its first digging worm, and a restart keeps them: on a generated
// world of the first level the first run notes the hen of the start and how many fish swim in the
// ponds once their spawner has stocked them, then gives the colony the worms' level and digs a deep
// corridor in the rock far from the start as the dwarves' tunnels would. The home's worm spawner
// places a worm at the corridor's first cell at its next look, with the body of its data; the run
// saves as soon as the worm has it. The second run, a new process on the same user folder, loads
// that save and finds the same worm (cell, length, cells gone), the spawner waiting its days before
// the next one, the hen and the fish.
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Chicken.h"
#include "Source/Game/races/DigWorm.h"
#include "Source/Game/races/DigWormSpawner.h"
#include "Source/Game/races/Fish.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace burrowworm
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 32;
// Frames of play before the colony reaches the worms' level: the pond spawner stocks its first
// fish (one every 20 s) in this time.
constexpr int kQuietFrames = 700;
// The corridor's first cell: this many columns beside the start and rows below the horizon, past
// the spawner's distance from the start and its depth; it runs on this many cells away from the
// start.
constexpr int32_t kTunnelColumns = 40;
constexpr int32_t kTunnelRows = 30;
constexpr int32_t kTunnelLength = 16;
// The worm must come and dig within this many frames (the spawner looks every 30 s).
constexpr int kWormFrames = 2400;
// The second run looks after this many frames.
constexpr int kLoadedFrames = 3;

std::string CellText(const vec2i& cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

std::vector<DigWorm*> LiveWorms()
{
    std::vector<DigWorm*> found;
    for (DigWorm* worm : DigWorm::GetLiveWorms())
        if (!worm->IsDestroyed())
            found.push_back(worm);
    return found;
}

// The hens and the fish of the world, one line.
std::string Animals()
{
    int hens = 0;
    int fish = 0;
    for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
    {
        if (dynamic_cast<const Chicken*>(creature))
            ++hens;
        if (dynamic_cast<const Fish*>(creature))
            ++fish;
    }
    return "hens " + std::to_string(hens) + " fish " + std::to_string(fish);
}

int FishOf(const std::string& line)
{
    const size_t at = line.find(" fish ");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + 6));
}

std::string WormLine(const DigWorm& worm)
{
    return "worm at " + CellText(worm.GetTransform()->GetCell()) + " segments " +
           std::to_string(worm.GetSegments().size()) + " cells gone " + std::to_string(worm.GetVisitedCells().size()) +
           (worm.IsLeaving() ? " leaving" : "");
}

class WormApp : public playsupport::SeededApp
{
public:
    explicit WormApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        World& world = *CurrentWorld;
        const std::vector<DigWorm*> worms = LiveWorms();
        const DigWormSpawner* spawner = GameObjectManager::Instance()->FindObjectOfType<DigWormSpawner>();
        if (m_phase == 2)
        {
            // The loaded worm takes its body back on its first update.
            if (++m_frames < kLoadedFrames)
                return;
            lines.push_back(Animals());
            lines.push_back("worms " + std::to_string(worms.size()));
            for (const DigWorm* worm : worms)
                lines.push_back(WormLine(*worm));
            lines.push_back(spawner && spawner->GetTimer() > DigWormSpawner::kRetrySeconds ? "spawner waits days"
                                                                                           : "spawner ready");
            End("loaded");
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            lines.push_back(Animals());
            lines.push_back(spawner ? "spawner on the home" : "no spawner");
            lines.push_back("worms " + std::to_string(worms.size()));
            CharLevels::Instance()->SetLevel(spawner ? spawner->GetRequiredLevel() : 6);
            const CellPos& start = world.GetStartCell();
            m_tunnel = vec2i(start.x + kTunnelColumns, world.GetHorizonRow() + kTunnelRows);
            int32_t rock = 0;
            for (int32_t k = 0; k < kTunnelLength; ++k)
            {
                rock += world.GetFrontBlockIndex(m_tunnel.x + k, m_tunnel.y) >= 0 ? 1 : 0;
                // As a dwarf's dig: the colony's break, recorded in the dig history.
                world.CrashBlock(m_tunnel.x + k, m_tunnel.y, -1, 0, 0, true, false);
            }
            lines.push_back(rock == kTunnelLength ? "the corridor was dug in rock" : "the corridor met a cave");
            return;
        }
        if (worms.empty())
        {
            if (m_frames > kQuietFrames + kWormFrames)
                End("no worm came");
            return;
        }
        const DigWorm& worm = *worms.front();
        // The worm takes its body on its first update.
        if (worm.GetSegments().empty())
            return;
        lines.push_back("worms " + std::to_string(worms.size()));
        lines.push_back(worm.GetHomeCell() == m_tunnel ? "the worm came in the corridor"
                                                       : "the worm came at " + CellText(worm.GetHomeCell()));
        lines.push_back(WormLine(worm));
        lines.push_back(spawner && spawner->GetTimer() > DigWormSpawner::kRetrySeconds ? "spawner waits days"
                                                                                       : "spawner ready");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    int m_frames = 0;
    vec2i m_tunnel;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("worm" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<WormApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(BurrowWormPlaythrough, ADeepTunnelAtTheWormsLevelBringsAWormAndARestartKeepsItWithTheHenAndTheFish)
{
    testsupport::TempDir home;
    std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 9u);
    ASSERT_EQ(first.back(), "saved");
    EXPECT_TRUE(first[0].starts_with("hens 1 fish ")) << "the start's hen";
    EXPECT_NE(first[0], "hens 1 fish 0") << "the ponds are stocked";
    EXPECT_EQ(first[1], "spawner on the home");
    EXPECT_EQ(first[2], "worms 0") << "none before the level";
    EXPECT_EQ(first[3], "the corridor was dug in rock");
    EXPECT_EQ(first[4], "worms 1");
    EXPECT_EQ(first[5], "the worm came in the corridor");
    EXPECT_TRUE(first[6].ends_with(" segments 5 cells gone 1")) << "the length of its data, at its first cell";
    EXPECT_EQ(first[7], "spawner waits days");

    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 5u);
    EXPECT_TRUE(second[0].starts_with("hens 1 fish ")) << "the same hen";
    // The pond spawner may stock one more fish on its first look after the load.
    EXPECT_GE(FishOf(second[0]), FishOf(first[0])) << "no fish lost";
    EXPECT_EQ(second[1], "worms 1");
    EXPECT_EQ(second[2], first[6]) << "the same worm";
    EXPECT_EQ(second[3], "spawner waits days");
    EXPECT_EQ(second[4], "loaded");
}
} // namespace burrowworm
