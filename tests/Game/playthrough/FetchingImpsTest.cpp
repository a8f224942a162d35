// The summoned imps in the world a new colony starts in. The player casts the imps spell from the
// colony's mana at the home, and a few stones lie loose beside it, in the dwarves' sight. The imps
// appear, the job pass offers them the stones before the dwarves, and they fly them one at a time
// into the warehouse. The run saves once an imp has delivered; the
// second run, a new process on the same user folder, loads the slot as the menu's "Continue" does
// and finds the imps again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/races/Imp.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace fetchingimps
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4177;
constexpr int kQuietFrames = 40;
// The first delivery is waited for this many frames at most (two minutes of play).
constexpr int kWatchFrames = 2400;
constexpr int kLoadedFrames = 20;
constexpr int32_t kStones = 3;
// How far from the home the stones lie, in columns: within a dwarf's sight, which makes loose
// items known to the job pass.
constexpr int32_t kStoneColumns = 3;

class ImpsApp : public playsupport::SeededApp
{
public:
    explicit ImpsApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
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
            lines.push_back("imps " + std::to_string(playsupport::RegisteredCreatures<Imp>().size()));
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
            CastAndDrop(game, world);
            return;
        }
        for (Imp* imp : playsupport::RegisteredCreatures<Imp>())
            if (imp->GetCarriedResource() == m_stone)
                m_carried = true;
        const VoduvResource* stone = VoduvResource::Get(m_stone);
        const bool delivered = m_carried && stone && stone->GetStockCount() > m_stockBefore && CountSpentCatches() > 0;
        if (!delivered && m_frames < kQuietFrames + kWatchFrames)
            return;
        lines.push_back(m_carried ? "an imp carried a stone" : "no imp carried a stone");
        lines.push_back(delivered ? "an imp delivered it" : "no imp delivered");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // The spell at the home, as the player casts it from the fast panel, and the stones beside the
    // home on the surface.
    void CastAndDrop(Game& game, World& world)
    {
        const CellPos home = world.GetHomeCell();
        const VoduvResource* spell = world.GetResource(world.FindResourceIndex(HashString("mimp")));
        const bool cast = spell && game.CastSpell(home, spell);
        lines.push_back(cast ? "cast" : "not cast");
        lines.push_back("imps " + std::to_string(playsupport::RegisteredCreatures<Imp>().size()));
        m_stone = world.FindResourceIndex(HashString("stone"));
        const VoduvResource* stone = VoduvResource::Get(m_stone);
        m_stockBefore = stone ? stone->GetStockCount() : 0;
        const int32_t x = home.x + kStoneColumns;
        int32_t y = 0;
        while (y + 1 < world.GetHeight() && !world.IsCellBlocked(x, y + 1, false, false, CellPos{x, y}))
            ++y;
        const float size = static_cast<float>(world.GetCellSize());
        std::vector<DynamicEntity*> dropped;
        world.DropResources(dropped, m_stone, kStones, (static_cast<float>(x) + 0.5f) * size,
                            (static_cast<float>(y) + 0.5f) * size, 0);
        lines.push_back("stones " + std::to_string(dropped.size()));
    }

    int32_t CountSpentCatches() const
    {
        int32_t spent = 0;
        for (const Imp* imp : playsupport::RegisteredCreatures<Imp>())
            spent += imp->GetCatchesLeft() < 10 ? 1 : 0;
        return spent;
    }

    int m_phase;
    int m_frames = 0;
    bool m_reloaded = false;
    int32_t m_stone = -1;
    int32_t m_stockBefore = 0;
    bool m_carried = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("imps" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<ImpsApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(FetchingImps, SummonedImpsFlyLooseStonesIntoTheWarehouseAndARestartKeepsThem)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"cast", "imps 10", "stones 3", "an imp carried a stone",
                                               "an imp delivered it", "saved"}));
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"imps 10", "loaded"}));
}
} // namespace fetchingimps
