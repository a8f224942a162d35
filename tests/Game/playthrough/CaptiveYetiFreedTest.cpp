// A captive yeti freed in play, in a new colony on the shipped content: three captive yetis are
// placed beside the home (all alive after their first frame) and each is ordered freed as the
// action menu's "MToFree" orders it. A dwarf walks to a captive, which holds still as the dwarf
// comes near, works at it and lets it go: within three minutes of play a yeti is freed, running
// free or become the colony's pet, and is no longer listed among the creatures that orders can
// name. The run saves; a second run continues that save as the main menu's "Continue" does and
// finds the yeti freed still.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/races/YetiNew.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace captiveyeti
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 2718;
constexpr int kQuietFrames = 40;
// Three minutes of play at 60 frames a second.
constexpr int kWatchFrames = 10800;

class YetiApp : public playsupport::SeededApp
{
public:
    explicit YetiApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            Reloaded(game);
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            PlaceCaptives(*CurrentWorld);
            return;
        }
        if (m_frames == kQuietFrames + 1)
            CheckAlive();
        for (YetiNew* yeti : m_yetis)
        {
            if (yeti->GetFreedState() != 1)
                continue;
            lines.push_back("a yeti freed");
            lines.push_back(yeti->IsPet() || yeti->IsFree() ? "a pet or running free" : "neither pet nor free");
            const EnemyManager* enemies = EnemyManager::InstanceIfExists();
            lines.push_back(enemies && enemies->IsActive(yeti) ? "still listed" : "no longer a captive to order");
            const bool saved = game.SaveGame();
            game.WaitForSaves();
            End(saved ? "saved" : "not saved");
            return;
        }
        if (m_frames > kQuietFrames + kWatchFrames)
            End("no yeti freed");
    }

    void PlaceCaptives(World& world)
    {
        const CellPos& home = world.GetHomeCell();
        for (int32_t dx : {3, -3, 5})
        {
            // The home's row may run into a hill beside it: the search for a cell to stand on
            // starts from the first open cell up the column, never inside the rock (where the
            // yeti would die in its first frame).
            CellPos open{home.x + dx, home.y};
            while (open.y > 0 && world.IsCellBlocked(open.x, open.y, true, false, InvalidCellPosition))
                --open.y;
            const CellPos cell = FindNearestStandableCell(&world, open);
            GameObject* object = nullptr;
            Creature* creature =
                MonstersManager::Instance()->CreateCreature(String("yeti_new"), vec2i(cell.x, cell.y), false, &object);
            if (auto* yeti = dynamic_cast<YetiNew*>(creature))
                m_yetis.push_back(yeti);
        }
        for (YetiNew* yeti : m_yetis)
            AIManager::Instance()->OrderFree(yeti->GetNetworkId());
        lines.push_back("captives placed " + std::to_string(m_yetis.size()));
    }

    // All the captives live on after their first frame.
    void CheckAlive()
    {
        int alive = 0;
        for (const YetiNew* yeti : m_yetis)
            alive += yeti->IsDead() || yeti->GetState() == AI::kStateDead ? 0 : 1;
        lines.push_back("alive after the first frame " + std::to_string(alive));
    }

    // The saved colony continued as the main menu's "Continue" does: the freed yeti is freed still.
    void Reloaded(Game& game)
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
        if (++m_frames < 3)
            return;
        int freed = 0;
        int captive = 0;
        for (Creature* creature : MonstersManager::Instance()->GetCreatures())
            if (const auto* yeti = dynamic_cast<const YetiNew*>(creature); yeti && !yeti->IsDead())
                (yeti->GetFreedState() == 1 && (yeti->IsPet() || yeti->IsFree()) ? freed : captive) += 1;
        lines.push_back("freed " + std::to_string(freed) + " captive " + std::to_string(captive));
        End("loaded");
    }

    int m_phase;
    bool m_reloaded = false;
    int m_frames = 0;
    std::vector<YetiNew*> m_yetis;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("yeti" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<YetiApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

TEST(CaptiveYetiFreed, ADwarfFreesACaptiveYetiBesideTheHomeAndItStaysFreedOverARestart)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + playsupport::Joined(first));
    ASSERT_EQ(first, (std::vector<std::string>{"captives placed 3", "alive after the first frame 3", "a yeti freed",
                                               "a pet or running free", "no longer a captive to order", "saved"}));
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + playsupport::Joined(second));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1], "loaded");
    EXPECT_EQ(second[0].rfind("freed 1 captive ", 0), 0u) << "the freed yeti is kept freed";
}
} // namespace captiveyeti
