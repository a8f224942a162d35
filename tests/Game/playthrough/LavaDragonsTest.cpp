// The little dragons of the deep in the world a new colony starts in: none live there while the
// lava at the bottom of the world lies unexplored. The run opens a shaft's end just above the lava
// below the home and reveals the cells around it, as a dwarf's sight at the end of a tunnel
// reaching down there would: the dragon population is founded then, as many dragons as the
// world's width and the colony's level allow, on the row above the lava. They stay up there, out of
// the lava, fly about in free flights and grow older. The run saves; the second run, a new process on the same user folder, loads the
// slot as the menu's "Continue" does and finds them again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/LittleDragon.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "core/PropertyEnum.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace lavadragons
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4177;
constexpr int kQuietFrames = 40;
// Frames the dragons are watched once founded, and frames played after the load.
constexpr int kWatchFrames = 600;
constexpr int kLoadedFrames = 40;

class DragonsApp : public playsupport::SeededApp
{
public:
    explicit DragonsApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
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
            lines.push_back("dragons " + std::to_string(playsupport::RegisteredCreatures<LittleDragon>().size()));
            End("loaded");
            return;
        }
        World& world = *CurrentWorld;
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            lines.push_back("dragons before " +
                            std::to_string(playsupport::RegisteredCreatures<LittleDragon>().size()));
            OpenAboveTheLava(world);
            lines.push_back("dragons " + std::to_string(playsupport::RegisteredCreatures<LittleDragon>().size()) +
                            " of " + std::to_string(LittleDragon::DragonLimit()));
            int onTheRow = 0;
            for (LittleDragon* dragon : playsupport::RegisteredCreatures<LittleDragon>())
            {
                onTheRow += dragon->GetCell().y == world.GetHeight() - LittleDragon::kRowAboveBottom ? 1 : 0;
                m_first.insert(dragon);
                m_founded[dragon] = dragon->GetCell();
            }
            lines.push_back("on the row above the lava " + std::to_string(onTheRow));
            return;
        }
        if (m_frames < kQuietFrames + kWatchFrames)
            return;
        int older = 0;
        int living = 0;
        int flew = 0;
        for (LittleDragon* dragon : playsupport::RegisteredCreatures<LittleDragon>())
        {
            if (!m_first.count(dragon))
                continue;
            // A flier hangs in the open layer above the lava; one that fell would burn in it.
            living += world.FrontBlockHasProperty(dragon->GetCell().x, dragon->GetCell().y, Prop_lava) ? 0 : 1;
            older += dragon->GetAge() > 0.0f ? 1 : 0;
            // Their idle flights carry them away from where they were founded.
            flew += dragon->GetCell() != m_founded[dragon] ? 1 : 0;
        }
        lines.push_back("flew " + std::to_string(flew));
        lines.push_back("living " + std::to_string(living));
        lines.push_back("grew older " + std::to_string(older));
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // The first lava cell below the home; the cells above it are opened and the lava comes in
    // sight as the dwarves' exploring reveals cells.
    void OpenAboveTheLava(World& world)
    {
        const CellPos& home = world.GetHomeCell();
        for (int32_t y = home.y; y < world.GetHeight(); ++y)
            if (world.FrontBlockHasProperty(home.x, y, Prop_lava))
            {
                lines.push_back("lava " + std::to_string(world.GetHeight() - y) + " rows above the bottom");
                for (int32_t dy = 1; dy <= 2; ++dy)
                    GroundShaping::CrashFrontAndBack(world, vec2i(home.x, y - dy));
                RevealCellsInRadius(CellPos{home.x, y - 1}, 2, world);
                return;
            }
        lines.push_back("no lava");
    }

    int m_phase;
    int m_frames = 0;
    bool m_reloaded = false;
    std::set<const LittleDragon*> m_first;
    std::map<const LittleDragon*, vec2i> m_founded;
};

using playsupport::Joined;

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("dragons" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<DragonsApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

TEST(LavaDragons, LavaComingInSightFoundsTheLittleDragonsThatHangOverItAndGrowAndARestartKeepsThem)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first,
              (std::vector<std::string>{"dragons before 0", "lava 3 rows above the bottom", "dragons 3 of 3",
                                        "on the row above the lava 3", "flew 3", "living 3", "grew older 3", "saved"}));
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"dragons 3", "loaded"}));
}
} // namespace lavadragons
