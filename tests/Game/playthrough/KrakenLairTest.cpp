// The kraken of a new colony: every generated world of the first level holds one, asleep in the
// solid rock of its area deep down, its cell still unexplored. The first run notes it, then opens a
// small pocket eight cells above it, as a dwarf's tunnel would, and puts a dwarf in it: the opened
// cells wake the kraken, which carves its lair around itself (the dwarf drops to its floor) and goes
// for the dwarf with its tentacles. The run saves once the dwarf was hurt; the second run, a new
// process on the same user folder, loads that save and finds the kraken awake at the same cell with
// its lair still open.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Kraken.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace krakenlair
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 2723;
// Frames of quiet play before the pocket is opened.
constexpr int kQuietFrames = 40;
// The pocket's floor lies this many cells above the kraken: inside the lair it carves.
constexpr int32_t kPocketAbove = 8;
// The fight is watched this many frames at most after the wake (a minute of play).
constexpr int kAwakeFrames = 1200;

std::vector<Kraken*> LivingKrakens()
{
    std::vector<Kraken*> found;
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (auto* kraken = dynamic_cast<Kraken*>(object); kraken && !kraken->IsDestroyed())
            found.push_back(kraken);
    return found;
}

std::string CellText(const vec2i& cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

// The lair is open when the cells two above and two beside the kraken hold no front block.
bool LairOpen(const World& world, const vec2i& at)
{
    return world.GetFrontBlockIndex(at.x, at.y - 2) < 0 && world.GetFrontBlockIndex(at.x - 2, at.y) < 0 &&
           world.GetFrontBlockIndex(at.x + 2, at.y) < 0;
}

class KrakenApp : public playsupport::SeededApp
{
public:
    explicit KrakenApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        World& world = *CurrentWorld;
        const std::vector<Kraken*> krakens = LivingKrakens();
        if (m_phase == 2)
        {
            lines.push_back("krakens " + std::to_string(krakens.size()));
            if (!krakens.empty())
            {
                const vec2i at = krakens.front()->GetTransform()->GetCell();
                lines.push_back("kraken at " + CellText(at) + (krakens.front()->IsAwake() ? " awake" : " asleep"));
                lines.push_back(LairOpen(world, at) ? "lair open" : "lair closed");
            }
            End("loaded");
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        if (krakens.size() != 1)
        {
            End("krakens " + std::to_string(krakens.size()));
            return;
        }
        Kraken& kraken = *krakens.front();
        const vec2i at = kraken.GetTransform()->GetCell();
        Worker* dwarf = AIManager::Instance()->GetWorkers().front();
        if (m_frames == kQuietFrames)
        {
            lines.push_back("krakens 1");
            lines.push_back(std::string(kraken.IsAwake() ? "awake" : "asleep") +
                            (world.IsCellHidden(at.x, at.y) ? " unexplored" : " explored"));
            lines.push_back(at.y * 10 >= world.GetHeight() * 6 ? "deep" : "shallow at row " + std::to_string(at.y));
            lines.push_back(LairOpen(world, at) ? "lair open" : "in the rock");
            // The pocket a tunnel would open: three cells wide, two high.
            for (int32_t dx = -1; dx <= 1; ++dx)
                for (int32_t dy = 0; dy <= 1; ++dy)
                {
                    const vec2i cell(at.x + dx, at.y - kPocketAbove - dy);
                    GroundShaping::CrashFrontAndBack(world, cell);
                    RevealCellsInRadius(CellPos{cell.x, cell.y}, 1, world);
                }
            dwarf->SetCell(at.x, at.y - kPocketAbove);
            m_health = dwarf->GetHealth();
            return;
        }
        if (!kraken.IsAwake())
        {
            if (m_frames > kQuietFrames + kAwakeFrames)
                End("still asleep");
            return;
        }
        if (m_wokeAt == 0)
        {
            m_wokeAt = m_frames;
            lines.push_back("woke");
            lines.push_back(LairOpen(world, at) ? "lair carved" : "no lair");
            lines.push_back("tentacles " + std::to_string(kraken.GetTentacles().size()));
        }
        const bool hurt = dwarf->GetHealth() < m_health || dwarf->IsDead();
        if (hurt || m_frames >= m_wokeAt + kAwakeFrames)
        {
            lines.push_back(dwarf->GetCell().y > at.y ? "the dwarf dropped into the lair" : "the dwarf stayed up");
            lines.push_back(hurt ? "the dwarf was hurt" : "the dwarf was left alone");
            lines.push_back("kraken at " + CellText(at) + (kraken.IsAwake() ? " awake" : " asleep"));
            lines.push_back(LairOpen(world, at) ? "lair open" : "lair closed");
            const bool saved = game.SaveGame();
            game.WaitForSaves();
            End(saved ? "saved" : "not saved");
        }
    }

    int m_phase;
    int m_frames = 0;
    int m_wokeAt = 0;
    float m_health = 0.0f;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("kraken" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<KrakenApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(KrakenLair, TheKrakenSleepsInTheRockWakesWhenATunnelComesNearFightsAndStaysAwakeAfterARestart)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    const std::vector<std::string> expected = {"krakens 1",
                                               "asleep unexplored",
                                               "deep",
                                               "in the rock",
                                               "woke",
                                               "lair carved",
                                               "tentacles 4",
                                               "the dwarf dropped into the lair",
                                               "the dwarf was hurt"};
    ASSERT_GE(first.size(), expected.size() + 3);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(first[i], expected[i]) << "line " << i;
    ASSERT_EQ(first.back(), "saved");

    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0], "krakens 1");
    EXPECT_EQ(second[1], first[first.size() - 3]) << "the same kraken, still awake";
    EXPECT_EQ(second[2], "lair open");
    EXPECT_EQ(second[3], "loaded");
}
} // namespace krakenlair
