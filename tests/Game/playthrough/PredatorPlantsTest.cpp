// The predator plants of the dark caves, met in the world a new colony starts in: a tunnel ten rows
// below the home, dug and explored as the dwarves leave it, lies in the dark. Within the plants'
// first sprouting period a predator plant sprouts in a dark, empty wall cell below the horizon,
// drawn by its skeleton. The player orders it dug; the dwarf who strikes it is snapped at. The
// run saves before the order; the second run, a new process on the same user folder, loads that
// save as the main menu's "Continue" does and finds the plant in its cell again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/PredatorPlant.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "core/PropertyEnum.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace predatorplants
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 2718;
// Frames of quiet play before the tunnel is dug.
constexpr int kQuietFrames = 40;
// A plant is waited for this many frames at most (the first period is 100 s, 2000 frames).
constexpr int kWatchFrames = 4000;
// The dwarf's strike is waited for this many frames at most after the dig order.
constexpr int kStrikeFrames = 2400;
// The tunnel: its length, its height and its depth below the home.
constexpr int32_t kTunnelLength = 12;
constexpr int32_t kTunnelHeight = 2;
constexpr int32_t kTunnelDepth = 10;

// The predator plants of the block registry.
std::vector<PredatorPlant*> Plants()
{
    std::vector<PredatorPlant*> found;
    std::vector<Ref<BlockInstance>> instances;
    BlocksManager::Instance()->CollectInstancesWithProperty(Prop_predator_plant, instances);
    for (const Ref<BlockInstance>& instance : instances)
        if (auto* plant = dynamic_cast<PredatorPlant*>(instance.Get()))
            found.push_back(plant);
    return found;
}

class PlantsApp : public playsupport::SeededApp
{
public:
    PlantsApp(int phase, fs::path cellFile) : SeededApp(kSeed), m_phase(phase), m_cellFile(std::move(cellFile))
    {
        SetAnswersStartMenu(phase != 2);
    }

private:
    void Play(Game& game) override
    {
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_phase == 2)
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
            if (m_frames < 10)
                return;
            const std::vector<std::string> saved = playsupport::ReadLines(m_cellFile);
            const std::string at = saved.empty() ? std::string() : saved.front();
            const PredatorPlant* there = nullptr;
            for (const PredatorPlant* plant : Plants())
                if (CellText(plant->GetCell()) == at)
                    there = plant;
            lines.push_back(there ? "the plant in its cell" : "no plant at " + at);
            if (there)
                lines.push_back(there->GetSkeleton() && there->DrawsCell() ? "drawn by its skeleton" : "no skeleton");
            End("loaded");
            return;
        }
        World& world = *CurrentWorld;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            const CellPos& home = world.GetHomeCell();
            m_tunnel = vec2i(home.x - 6, home.y + kTunnelDepth);
            const vec2i tunnel = m_tunnel;
            for (int32_t dx = 0; dx < kTunnelLength; ++dx)
                for (int32_t dy = 0; dy < kTunnelHeight; ++dy)
                    world.SetFrontBlock(tunnel.x + dx, tunnel.y - dy, -1, false);
            RevealCellsInRadius(CellPos{tunnel.x + kTunnelLength / 2, tunnel.y}, 7, world);
            return;
        }
        if (!m_found)
        {
            // A plant on the tunnel's floor row: the dwarf strikes it from the floor beside it (beside
            // one on the upper row there is no floor to stand on, and the dwarf finds no way to it).
            PredatorPlant* onFloor = nullptr;
            for (PredatorPlant* plant : Plants())
                if (!onFloor && plant->GetCell().y == m_tunnel.y)
                    onFloor = plant;
            if (!onFloor)
            {
                if (m_frames > kQuietFrames + kWatchFrames)
                    End("no plant");
                return;
            }
            PredatorPlant& plant = *onFloor;
            m_plant = plant.GetCell();
            m_found = true;
            lines.push_back("a plant");
            const WorldCell* cell = world.GetCell(m_plant);
            lines.push_back(m_plant.y >= world.GetHorizonRow() ? "below the horizon" : "above the horizon");
            lines.push_back(cell && cell->back >= 0 ? "on a wall" : "on no wall");
            lines.push_back(GroundShaping::IsCompletelyDark(world, vec2i(m_plant.x, m_plant.y)) ? "in the dark"
                                                                                                : "in the light");
            lines.push_back(plant.GetSkeleton() && plant.DrawsCell() ? "drawn by its skeleton" : "no skeleton");
            std::FILE* out = std::fopen(m_cellFile.c_str(), "w");
            if (out)
            {
                std::fprintf(out, "%s\n", CellText(m_plant).c_str());
                std::fclose(out);
            }
            const bool saved = game.SaveGame();
            game.WaitForSaves();
            lines.push_back(saved ? "saved" : "not saved");
            // A dwarf comes down to the tunnel's far end, and the player gives the order the cell's
            // menu gives for a plant that fights back.
            AIManager::Instance()->GetWorkers().front()->SetCell(m_tunnel.x + kTunnelLength - 1, m_tunnel.y);
            AIManager::Instance()->AddDigOrderAt(m_plant);
            m_ordered = m_frames;
            return;
        }
        for (const PredatorPlant* plant : Plants())
            if (plant->GetCell() == m_plant && plant->GetAnimationMode() == PredatorPlant::kModeAttack)
            {
                End("snapped at the dwarf");
                return;
            }
        if (world.GetFrontBlockIndex(m_plant.x, m_plant.y) < 0)
            End("dug without a snap");
        else if (m_frames > m_ordered + kStrikeFrames)
            End("never struck");
    }

    static std::string CellText(const CellPos& c) { return std::to_string(c.x) + "," + std::to_string(c.y); }

    int m_phase;
    fs::path m_cellFile;
    int m_frames = 0;
    int m_ordered = 0;
    vec2i m_tunnel;
    bool m_reloaded = false;
    bool m_found = false;
    CellPos m_plant;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("plants" + std::to_string(phase) + ".txt");
    const fs::path cell = home / "plant_cell.txt";
    const pid_t pid =
        playsupport::StartApp(home, file, [phase, cell] { return std::make_unique<PlantsApp>(phase, cell); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(PredatorPlants, APlantSproutsInADarkCaveSnapsAtTheDwarfWhoDigsItAndARestartKeepsIt)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"a plant", "below the horizon", "on a wall", "in the dark",
                                               "drawn by its skeleton", "saved", "snapped at the dwarf"}));
    if (first.size() < 6 || first[5] != "saved")
        return;
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"the plant in its cell", "drawn by its skeleton", "loaded"}));
}
} // namespace predatorplants
