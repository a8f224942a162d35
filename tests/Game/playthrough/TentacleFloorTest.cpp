// Tentacles on a trodden dirt floor, in a new colony on the shipped content: a stair is dug from
// beside the home down into a gallery deep enough for the tentacles' band below the horizon, with
// a dirt floor, and the far end of the gallery is marked for digging as a player clicks it. The
// dwarf walks down the stair and along the gallery to dig; within the scene spawner's next rounds
// a tentacle grows on a cell of the gallery's dirt floor that the dwarf walked.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Tentacles.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "core/PropertyEnum.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace tentaclefloor
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 2718;
constexpr int kQuietFrames = 40;
// The tentacle is waited for this many frames at most (two minutes of play).
constexpr int kWatchFrames = 7200;
constexpr int32_t kGalleryLength = 6;

class TentacleApp : public playsupport::SeededApp
{
public:
    TentacleApp() : SeededApp(kSeed) {}

private:
    void Play(Game& game) override
    {
        (void)game;
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        World& world = *CurrentWorld;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            DigTheGallery(world);
            return;
        }
        if (!m_marked && m_frames % 20 == 0)
        {
            ClickCell(m_target);
            m_marked = AIManager::Instance()->FindTask(m_target, CharTask::kDig) != nullptr;
        }
        for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        {
            if (!dynamic_cast<Tentacles*>(object) || object->IsDestroyed())
                continue;
            const CellPos cell = world.PointToCell(object->GetTransform()->GetPosition());
            const WorldCell* data = world.GetCell(cell.x, cell.y);
            lines.push_back("a tentacle grew");
            lines.push_back(world.FrontBlockHasProperty(cell.x, cell.y + 1, Prop_dirt) ? "on a dirt floor"
                                                                                       : "elsewhere");
            lines.push_back(data && data->visitTime > 0.0f ? "where a dwarf walked" : "where nobody walked");
            lines.push_back(cell.y >= m_bandRow ? "in the tentacles' band" : "above the band");
            End("done");
            return;
        }
        if (m_frames > kQuietFrames + kWatchFrames)
            End(m_marked ? "no tentacle" : "no dig order");
    }

    // The stair from two columns right of the home down to the gallery's row, then the gallery,
    // both two cells high on a dirt floor; the block at its far end is left to be dug.
    void DigTheGallery(World& world)
    {
        const CellPos& home = world.GetHomeCell();
        const int32_t horizon = world.GetHorizonRow();
        m_bandRow = horizon + static_cast<int32_t>(std::ceil(0.05f * static_cast<float>(world.GetHeight() - horizon)));
        const int32_t row = std::max(m_bandRow + 2, home.y + 3);
        const int32_t dirt = world.FindBlockTypeIndex(HashString("dirt"));
        const auto open = [&](int32_t x, int32_t y) {
            world.SetFrontBlock(x, y, -1, false);
            world.SetFrontBlock(x, y - 1, -1, false);
            world.SetFrontBlock(x, y + 1, dirt, false);
        };
        int32_t x = home.x + 2;
        for (int32_t y = home.y; y <= row; ++y, ++x)
            open(x, y);
        for (int32_t i = 0; i < kGalleryLength; ++i, ++x)
            open(x, row);
        world.SetFrontBlock(x, row, dirt, false);
        m_target = CellPos{x, row};
        for (int32_t cx = home.x; cx <= x; cx += 3)
            RevealCellsInRadius(CellPos{cx, std::min(row, home.y + (cx - home.x))}, 3, world);
        lines.push_back("a gallery dug");
    }

    // A right press and release over the cell, the view centred on it first, as a player who
    // scrolled there would click: a dig order for a diggable cell.
    void ClickCell(const CellPos& cell)
    {
        World& world = *CurrentWorld;
        const float size = static_cast<float>(world.GetCellSize());
        const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
        world.CenterCameraAt(centre);
        world.UpdateView();
        const vec2f screen = world.WorldToScreen(centre);
        GameInput& input = GetGame()->Input();
        input.OnTouch(Tarnex::kPointerRightDown, static_cast<int32_t>(screen.x), static_cast<int32_t>(screen.y));
        input.OnTouch(Tarnex::kPointerRightUp, static_cast<int32_t>(screen.x), static_cast<int32_t>(screen.y));
    }

    int m_frames = 0;
    bool m_marked = false;
    int32_t m_bandRow = 0;
    CellPos m_target{0, 0};
};

std::vector<std::string> RunTheGame(const fs::path& home)
{
    const fs::path file = home / "tentacle.txt";
    const pid_t pid = playsupport::StartApp(home, file, [] { return std::make_unique<TentacleApp>(); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

TEST(TentacleFloor, ATentacleGrowsOnTheDirtFloorADwarfWalkedDeepEnough)
{
    testsupport::TempDir home;
    const std::vector<std::string> lines = RunTheGame(home.Path());
    SCOPED_TRACE("run:" + playsupport::Joined(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"a gallery dug", "a tentacle grew", "on a dirt floor",
                                               "where a dwarf walked", "in the tentacles' band", "done"}));
}
} // namespace tentaclefloor
