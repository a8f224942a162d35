// A monster spawn cube near the start: a generated world of the first level holds the shipped
// cube in its sealed chamber just under the surface, a short dig from the home (in the world of
// this seed the chamber lies just beyond the first screen; the hand-made areas' rules bound only
// its least distance from the home). At its first countdown it opens and brings the creatures of
// its kind through its portal until its count of them lives; they stay in the chamber and the
// colony's first dwarf lives on. One of them is killed, and at a later opening another comes in its
// place. The run saves; the second run, a new process on the same user folder, continues that save
// as the main menu's "Continue" does, finds the one cube again and sees it fill its count with new
// creatures while those of the save live on: its list of its own is not kept.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/races/SpawnCubeEntity.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace spawncube
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4182;
// Frames of play before the cube is looked for.
constexpr int kDayFrames = 60;
// Near the home: within two screens of it (the game window's 800 pixels in cells of 60) and a few
// rows under the ground of its column.
constexpr int32_t kNearColumns = 2 * (800 / 60);
constexpr int32_t kDigRows = 10;
// The chamber's inside about the cube: its columns either side and its rows above it.
constexpr int32_t kChamberHalfWidth = 3;
constexpr int32_t kChamberRowsAbove = 1;
// The cube's first countdown is its "time"; it must be full within this many frames of the
// start, and bring a new creature within this many more after a kill.
constexpr int kFillFrames = 3000;
constexpr int kRefillFrames = 3000;
// The second run gives the cube this many frames to bring new creatures.
constexpr int kLoadedFrames = 3000;

const char* const kCube = "spawn_cube";

SpawnCubeEntity* FindCube(const World& world)
{
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (auto* cube = dynamic_cast<SpawnCubeEntity*>(entity.Get()); cube && !cube->IsDestroyed())
            return cube;
    return nullptr;
}

// The living creature of the given network identity.
Creature* CreatureOf(uint64_t id)
{
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (!creature->IsGone() && creature->IsAlive() && creature->GetNetworkId() == id)
            return creature;
    return nullptr;
}

// The first row of the column that blocks: the ground under the sky.
int32_t GroundRow(const World& world, int32_t x)
{
    int32_t y = 0;
    while (y + 1 < world.GetHeight() && !world.IsCellBlockedAt(x, y))
        ++y;
    return y;
}

// Whether every creature of the list stands inside the cube's chamber.
bool AllInTheChamber(const std::vector<uint64_t>& ids, const vec2i& cube)
{
    for (uint64_t id : ids)
    {
        const Creature* creature = CreatureOf(id);
        if (!creature)
            continue;
        const vec2i at = creature->GetCell();
        if (std::abs(at.x - cube.x) > kChamberHalfWidth || at.y < cube.y - kChamberRowsAbove || at.y > cube.y)
            return false;
    }
    return true;
}

class SpawnCubeApp : public playsupport::SeededApp
{
public:
    explicit SpawnCubeApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            PlayLoaded(game);
            return;
        }
        World& world = *CurrentWorld;
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kDayFrames)
            return;
        if (m_frames == kDayFrames)
        {
            const SpawnCubeEntity* cube = FindCube(world);
            const size_t cubes = world.FindEntitiesByTemplate(HashString(kCube)).size();
            if (!cube || cubes != 1)
            {
                End(std::to_string(cubes) + " cubes");
                return;
            }
            const vec2i at = cube->GetCellPos();
            const CellPos home = world.GetStartCell();
            const int32_t under = at.y - GroundRow(world, at.x);
            const bool near = std::abs(at.x - home.x) <= kNearColumns && under > 0 && under <= kDigRows;
            lines.push_back(near ? "the cube stands near the home"
                                 : "the cube stands at " + std::to_string(at.x - home.x) + "," +
                                       std::to_string(at.y - home.y) + " from the home, " + std::to_string(under) +
                                       " rows under the ground");
            lines.push_back(world.IsCellHidden(CellPos{at.x, at.y}) ? "hidden in its chamber" : "in sight");
            return;
        }
        SpawnCubeEntity* cube = FindCube(world);
        if (!cube)
        {
            End("the cube is gone");
            return;
        }
        const std::vector<uint64_t>& spawned = cube->GetSpawned();
        const bool full = cube->GetLimit() > 0 && spawned.size() == static_cast<size_t>(cube->GetLimit());
        if (m_killed == 0)
        {
            if (!full)
            {
                if (m_frames > kFillFrames)
                    End("the cube never filled: " + std::to_string(spawned.size()));
                return;
            }
            size_t alive = 0;
            for (uint64_t id : spawned)
                alive += CreatureOf(id) ? 1 : 0;
            lines.push_back("it brought " + std::to_string(alive) + " of its " + std::to_string(cube->GetLimit()));
            lines.push_back(AllInTheChamber(spawned, cube->GetCellPos()) ? "they stay in the chamber"
                                                                         : "one left the chamber");
            lines.push_back(AIManager::Instance()->CountLivingWorkers() > 0 ? "the first dwarf lives"
                                                                            : "no dwarf lives");
            m_first = spawned;
            m_killed = spawned.front();
            if (Creature* victim = CreatureOf(m_killed))
                victim->Kill();
            m_killedAt = m_frames;
            return;
        }
        const bool another = full && std::find(spawned.begin(), spawned.end(), m_killed) == spawned.end() &&
                             std::any_of(spawned.begin(), spawned.end(), [this](uint64_t id) {
                                 return std::find(m_first.begin(), m_first.end(), id) == m_first.end();
                             });
        if (!another)
        {
            if (m_frames > m_killedAt + kRefillFrames)
                End("no other came: " + std::to_string(spawned.size()));
            return;
        }
        lines.push_back("another came in the place of the killed one");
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
        const SpawnCubeEntity* cube = FindCube(*CurrentWorld);
        const size_t cubes = CurrentWorld->FindEntitiesByTemplate(HashString(kCube)).size();
        if (!cube || cubes != 1)
        {
            End(std::to_string(cubes) + " cubes after the restart");
            return;
        }
        const std::vector<uint64_t>& spawned = cube->GetSpawned();
        if (++m_frames == 1)
        {
            // The creatures of the save: alive, and none of them on the cube's list.
            lines.push_back("the cube is back");
            for (Creature* creature : MonstersManager::Instance()->GetCreatures())
                if (!creature->IsGone() && creature->IsAlive() &&
                    std::find(spawned.begin(), spawned.end(), creature->GetNetworkId()) == spawned.end())
                    m_earlier.push_back(creature->GetNetworkId());
        }
        const bool full = cube->GetLimit() > 0 && spawned.size() == static_cast<size_t>(cube->GetLimit());
        if (!full && m_frames < kLoadedFrames)
            return;
        const bool anyEarlier = std::any_of(spawned.begin(), spawned.end(), [this](uint64_t id) {
            return std::find(m_earlier.begin(), m_earlier.end(), id) != m_earlier.end();
        });
        lines.push_back(!full        ? "its count never filled"
                        : anyEarlier ? "it counts creatures of the save"
                                     : "its count is full of new ones");
        size_t earlierAlive = 0;
        for (uint64_t id : m_earlier)
            earlierAlive += CreatureOf(id) ? 1 : 0;
        lines.push_back(earlierAlive > 0 ? "creatures of the save live on beside them"
                                         : "no creature of the save lives");
        End("loaded");
    }

    int m_phase;
    int m_frames = 0;
    int m_killedAt = 0;
    uint64_t m_killed = 0;
    std::vector<uint64_t> m_first;
    std::vector<uint64_t> m_earlier;
    bool m_reloaded = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("cube" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<SpawnCubeApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(SpawnCubeNearTheStart, ACubeKeepsItsCountOfMonstersComingAndARestartKeepsTheCube)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first,
              (std::vector<std::string>{"the cube stands near the home", "hidden in its chamber",
                                        "it brought 3 of its 3", "they stay in the chamber", "the first dwarf lives",
                                        "another came in the place of the killed one", "saved"}));
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"the cube is back", "its count is full of new ones",
                                                "creatures of the save live on beside them", "loaded"}));
}
} // namespace spawncube
