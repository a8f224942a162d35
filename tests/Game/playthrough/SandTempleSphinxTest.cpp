// The scorpion sphinx, met in a world of the sand temple level: its sand court on the surface holds
// the scorpion temple with its six rune cells, each with a rune in its wall and mostly a wrong one
// in front, and the level's sphinx spawner. The player puts the right rune in front of each wall
// rune; the temple lights up, and a minute after the last match the spawner levels a stretch of
// sand far from the warehouse and raises the altar with the sphinx on it. The run saves; the
// second run, a new process on the same user folder, loads the slot as the menu's "Continue" does
// and finds the altar and the sphinx again, and the temple's boss still called.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/ScorpioSphinxSpawner.h"
#include "Source/Game/creatures/ScorpioTempleBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/ScorpioSphinx.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace sandtemplesphinx
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4177;
constexpr int kQuietFrames = 40;
// The sphinx is waited for this many frames at most after the last rune (two minutes of play).
constexpr int kWatchFrames = 2400;
// The spawner keeps this many columns between the altar and the warehouse.
constexpr int32_t kWarehouseDistance = 30;
// Frames the sphinx is left on its altar before it is looked at (five seconds of play).
constexpr int kSettleFrames = 100;

std::vector<ScorpioSphinx*> Sphinxes()
{
    std::vector<ScorpioSphinx*> found;
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (auto* sphinx = dynamic_cast<ScorpioSphinx*>(object); sphinx && !sphinx->IsDestroyed())
            found.push_back(sphinx);
    return found;
}

// Whether the first sphinx still lives: its health above 0 and not dying.
std::string Living(const std::vector<ScorpioSphinx*>& sphinxes)
{
    if (sphinxes.empty())
        return "no sphinx";
    const ScorpioSphinx& sphinx = *sphinxes.front();
    return sphinx.IsDying() || sphinx.GetHealth() <= 0.0f
               ? "the sphinx dying at " + std::to_string(static_cast<int>(sphinx.GetHealth())) + " health"
               : "the sphinx alive";
}

int MatchedRunes(const World& world, const CellPos& temple)
{
    int matched = 0;
    for (const CellPos& cell : ScorpioTempleBehaviour::RuneCells(temple))
        matched += world.GetFrontBlockIndex(cell.x, cell.y) == world.GetBackBlockIndex(cell.x, cell.y) ? 1 : 0;
    return matched;
}

class SphinxApp : public playsupport::SeededApp
{
public:
    explicit SphinxApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            if (!m_reloaded)
            {
                // The world behind the start menu, for a few seconds: the sphinx stands there too.
                if (++m_frames < kSettleFrames)
                    return;
                lines.push_back("behind the menu: " + Living(Sphinxes()));
                m_frames = 0;
                m_reloaded = true;
                if (!game.LoadSlot(true, -1))
                    End("not loaded");
                return;
            }
            if (playsupport::AnswerStartMenu(game) || AIManager::Instance()->CountLivingWorkers() == 0)
                return;
            if (++m_frames < kSettleFrames)
                return;
            const ScorpioTempleBehaviour* temple =
                GameObjectManager::Instance()->FindObjectOfType<ScorpioTempleBehaviour>();
            lines.push_back(temple && temple->IsBossCalled() ? "boss called" : "boss not called");
            lines.push_back("altars " +
                            std::to_string(CurrentWorld->FindEntitiesByTemplate(HashString("sphinx_altar")).size()));
            lines.push_back("sphinxes " + std::to_string(Sphinxes().size()));
            lines.push_back(Living(Sphinxes()));
            End("loaded");
            return;
        }
        if (!m_started)
        {
            playsupport::StartCustomLevel(game, "levels/sand_temple.xml", "greenvale");
            m_started = true;
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        World& world = *CurrentWorld;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        ScorpioTempleBehaviour* temple = GameObjectManager::Instance()->FindObjectOfType<ScorpioTempleBehaviour>();
        auto* entity = temple ? dynamic_cast<ItemEntity*>(temple->GetOwner()) : nullptr;
        if (!entity)
        {
            End("no scorpion temple");
            return;
        }
        const CellPos at{entity->GetCellPos().x, entity->GetCellPos().y};
        if (m_frames == kQuietFrames)
        {
            lines.push_back(temple->AreRunesPlaced() ? "runes laid out" : "no runes");
            lines.push_back(GameObjectManager::Instance()->FindObjectOfType<ScorpioSphinxSpawner>() ? "a spawner"
                                                                                                    : "no spawner");
            lines.push_back(MatchedRunes(world, at) < 6 ? "a puzzle" : "solved already");
            // The player's answer: the wall's rune in front of each rune cell.
            for (const CellPos& cell : ScorpioTempleBehaviour::RuneCells(at))
                world.SetFrontBlock(cell.x, cell.y, world.GetBackBlockIndex(cell.x, cell.y), true);
            m_solvedAt = m_frames;
            return;
        }
        const std::vector<ScorpioSphinx*> sphinxes = Sphinxes();
        if (sphinxes.empty())
        {
            if (m_frames > m_solvedAt + kWatchFrames)
                End(temple->IsBossCalled() ? "called, no sphinx" : "boss not called");
            return;
        }
        // The sphinx is looked at once it has stood a few seconds on its altar.
        if (m_spawnedAt == 0)
            m_spawnedAt = m_frames;
        if (m_frames < m_spawnedAt + kSettleFrames)
            return;
        const int seconds = (m_spawnedAt - m_solvedAt) / 20;
        lines.push_back(seconds >= static_cast<int>(ScorpioTempleBehaviour::kTutorialWait)
                            ? "a sphinx after a minute"
                            : "a sphinx after " + std::to_string(seconds) + " s");
        lines.push_back(temple->IsBossCalled() ? "boss called" : "boss not called");
        lines.push_back(Living(sphinxes));
        const std::vector<ItemEntity*> altars = world.FindEntitiesByTemplate(HashString("sphinx_altar"));
        lines.push_back("altars " + std::to_string(altars.size()));
        if (!altars.empty())
        {
            const vec2i place = altars.front()->GetCellPos();
            const CellPos home = world.GetStartCell();
            lines.push_back(std::abs(place.x - home.x) >= kWarehouseDistance ? "far from the warehouse"
                                                                             : "near the warehouse");
            lines.push_back(world.GetFrontBlock(place.x, place.y + 1) &&
                                    world.GetFrontBlock(place.x, place.y + 1)->name == HashString("sand")
                                ? "on sand"
                                : "not on sand");
        }
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    bool m_started = false;
    bool m_reloaded = false;
    int m_frames = 0;
    int m_solvedAt = 0;
    int m_spawnedAt = 0;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("sphinx" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<SphinxApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(SandTempleSphinx, TheScorpionTemplesSolvedRunesRaiseTheSphinxOnItsAltarAndARestartKeepsIt)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"runes laid out", "a spawner", "a puzzle", "a sphinx after a minute",
                                               "boss called", "the sphinx alive", "altars 1", "far from the warehouse",
                                               "on sand", "saved"}));
    if (first.empty() || first.back() != "saved")
        return;
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"behind the menu: the sphinx alive", "boss called", "altars 1",
                                                "sphinxes 1", "the sphinx alive", "loaded"}));
}
} // namespace sandtemplesphinx
