// A black fluffy in a new colony, and a restart keeps it: on a generated world of the first level
// the first run digs a corridor underground as the dwarves would, lets the fluffies' search run out
// early and notes the dark place it chose; it sends the first dwarf to stand at the spawn distance from that place, and the fluffy
// appears there and goes for the dwarf as it passes by. The run saves once it hunts; the second run, a new process on
// the same user folder, continues that save as the main menu's "Continue" does and finds the fluffy.
#include "Source/Game/races/BlackFluffy.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace blackfluffy
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 31;
// Frames of quiet play before the search is let run out.
constexpr int kQuietFrames = 40;
// The corridor the dwarves have dug: this many columns beside the start and rows below the
// horizon, this long.
constexpr int32_t kCorridorColumns = 20;
constexpr int32_t kCorridorRows = 20;
constexpr int32_t kCorridorLength = 16;
// The dwarf passes the fluffy's place this many cells nearer than the spawn distance.
constexpr int32_t kPassingCells = 3;
// The fluffy must take a dwarf as its target within this many frames of its coming.
constexpr int kHuntFrames = 1200;
// The second run looks after this many frames.
constexpr int kLoadedFrames = 3;

class FluffyApp : public playsupport::SeededApp
{
public:
    explicit FluffyApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        World& world = *CurrentWorld;
        if (m_phase == 2)
        {
            // The world behind the main menu has lost its monsters (the menu drops them); the
            // menu's "Continue" loads the slot again, and so does the run's player.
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
            lines.push_back("fluffies " + std::to_string(playsupport::RegisteredCreatures<BlackFluffy>().size()));
            End("loaded");
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        BlackFluffy::Spawner& spawner = BlackFluffy::GetSpawner();
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            lines.push_back("fluffies " + std::to_string(playsupport::RegisteredCreatures<BlackFluffy>().size()));
            // The dwarves' digging opens dark, explored wall cells underground: a corridor beside
            // the start, its rock left as the back wall.
            const CellPos& start = world.GetStartCell();
            for (int32_t k = 0; k < kCorridorLength; ++k)
            {
                const CellPos cell{start.x + kCorridorColumns + k, world.GetHorizonRow() + kCorridorRows};
                world.CrashBlock(cell.x, cell.y, -1, 0, 0, true, false);
                RevealCellsInRadius(cell, 1, world);
            }
            spawner.timer = 0.0f;
            return;
        }
        if (m_place == vec2i(0, 0))
        {
            if (!spawner.pending)
            {
                if (m_frames > kQuietFrames + 20)
                {
                    std::vector<vec2i> cells;
                    BlackFluffy::FindSpawnCells(cells);
                    End("no dark place: " + std::to_string(cells.size()) + " cells, timer " +
                        std::to_string(spawner.timer) + " max " + std::to_string(spawner.maxCount));
                }
                return;
            }
            m_place = spawner.position;
            lines.push_back(BlackFluffy::IsCellUnlit(m_place) ? "a dark place" : "a lit place");
            lines.push_back(world.GetFrontBlockIndex(m_place.x, m_place.y) < 0 ? "open in front" : "a block in front");
            // The dwarf stands at the spawn distance: the cells that far along a row or a column.
            const int32_t r = spawner.spawnRadius;
            const vec2i stands[] = {{m_place.x + r, m_place.y},
                                    {m_place.x - r, m_place.y},
                                    {m_place.x, m_place.y + r},
                                    {m_place.x, m_place.y - r}};
            vec2i stand = stands[0];
            for (const vec2i& cell : stands)
                if (world.IsInside(cell.x, cell.y) && world.GetFrontBlockIndex(cell.x, cell.y) < 0)
                {
                    stand = cell;
                    break;
                }
            AIManager::Instance()->GetWorkers().front()->SetCell(stand.x, stand.y);
            return;
        }
        const std::vector<BlackFluffy*> fluffies = playsupport::RegisteredCreatures<BlackFluffy>();
        if (fluffies.empty())
        {
            if (!spawner.pending)
                End("the place was given up");
            else if (m_frames > kQuietFrames + kHuntFrames)
                End("no fluffy came");
            return;
        }
        if (m_cameAt == 0)
        {
            m_cameAt = m_frames;
            lines.push_back(fluffies.front()->GetCell() == m_place ? "the fluffy came at the place"
                                                                   : "the fluffy came elsewhere");
            // The dwarf walks on along the corridor, into the fluffy's reach.
            Worker* dwarf = AIManager::Instance()->GetWorkers().front();
            const vec2i at = dwarf->GetCell();
            const int32_t step = at.x > m_place.x ? -kPassingCells : at.x < m_place.x ? kPassingCells : 0;
            dwarf->SetCell(at.x + step, at.y);
        }
        const bool hunting = dynamic_cast<const Worker*>(fluffies.front()->GetAttackTarget()) != nullptr;
        if (!hunting && m_frames < m_cameAt + kHuntFrames)
            return;
        lines.push_back(hunting ? "the fluffy hunts a dwarf" : "the fluffy hunts nobody");
        lines.push_back("fluffies " + std::to_string(fluffies.size()));
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    int m_frames = 0;
    int m_cameAt = 0;
    bool m_reloaded = false;
    vec2i m_place{0, 0};
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("fluffy" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<FluffyApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(BlackFluffyPlaythrough, ABlackFluffyComesAtItsDarkPlaceWhenADwarfStandsNearHuntsAndARestartKeepsIt)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    const std::vector<std::string> expected = {
        "fluffies 0", "a dark place", "open in front", "the fluffy came at the place", "the fluffy hunts a dwarf",
        "fluffies 1", "saved"};
    EXPECT_EQ(first, expected);

    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"fluffies 1", "loaded"}));
}
} // namespace blackfluffy
