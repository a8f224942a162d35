// The beetle biome: a world of the beetle caves level holds the beetles' hives, asleep in its
// caves, the main hive among them. The first run starts such a world on the shipped content,
// notes the hives and puts a dwarf beside the main hive, as a tunnel would bring it there: the
// hive wakes with its two queens and the boss's first stage, and the pocket above it opens. The
// dwarf then goes beside a plain hive, which wakes with its queen; the queens of the plain hives
// lay eggs and one hatches a child. The run saves; the second run, a new process on the same user
// folder, loads that save and finds the same hives, those that woke still awake.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/races/BeetleBoss.h"
#include "Source/Game/races/BeetleChild.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/races/BeetleQueen.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace beetlehives
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 6113;
// Frames of quiet play before the dwarf is put beside the main hive.
constexpr int kQuietFrames = 40;
// The hive must wake within this many frames of the dwarf's arrival (the check runs once a second).
constexpr int kWakeFrames = 100;
// The hive is watched this many frames at most after it woke (four minutes of play).
constexpr int kWatchFrames = 4800;

template <class T>
int CountOfHive(uint64_t hive)
{
    int count = 0;
    for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (const auto* of = dynamic_cast<const T*>(creature); of && !of->IsDead() && of->GetHiveId() == hive)
            ++count;
    return count;
}

BeetleHive* MainHive()
{
    for (BeetleHive& hive : BeetleHiveRegistry::GetHives())
        if (hive.main)
            return &hive;
    return nullptr;
}

// The hives as lines: how many, how many main and awake, and the main hive's cell and state.
std::vector<std::string> HiveState()
{
    int main = 0, awake = 0;
    for (const BeetleHive& hive : BeetleHiveRegistry::GetHives())
    {
        main += hive.main ? 1 : 0;
        awake += hive.active ? 1 : 0;
    }
    std::vector<std::string> lines = {"hives " + std::to_string(BeetleHiveRegistry::GetHives().size()) + " main " +
                                      std::to_string(main) + " awake " + std::to_string(awake)};
    if (const BeetleHive* hive = MainHive())
        lines.push_back("main hive at " + std::to_string(hive->cell.x) + "," + std::to_string(hive->cell.y) +
                        (hive->eggs.empty() ? " without eggs" : " with eggs"));
    return lines;
}

class BeetleApp : public playsupport::SeededApp
{
public:
    explicit BeetleApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            lines = HiveState();
            End("loaded");
            return;
        }
        if (!m_started)
        {
            playsupport::StartCustomLevel(game, "levels/biome_beetles_coop.xml", "greenvale");
            m_started = true;
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        BeetleHive* main = MainHive();
        if (!main)
        {
            End("no main hive");
            return;
        }
        Worker* dwarf = AIManager::Instance()->GetWorkers().front();
        if (m_frames == kQuietFrames)
        {
            for (const std::string& line : HiveState())
                lines.push_back(line);
            // Beside the main hive, inside the wake circle.
            dwarf->SetCell(main->cell.x + 4, main->cell.y);
            return;
        }
        if (m_mainWokeAt == 0)
        {
            if (!main->active)
            {
                if (m_frames > kQuietFrames + kWakeFrames)
                    End("the main hive still asleep");
                return;
            }
            m_mainWokeAt = m_frames;
            lines.push_back("main hive woke");
            lines.push_back("queens " + std::to_string(CountOfHive<BeetleQueen>(main->id)));
            int stageOne = 0;
            for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
                if (const auto* boss = dynamic_cast<const BeetleBoss*>(creature);
                    boss && boss->GetHiveId() == main->id && boss->GetStage() == 0)
                    ++stageOne;
            lines.push_back("boss stage one " + std::to_string(stageOne));
            const int32_t top = BeetleHiveRegistry::PocketTop(main->cell);
            lines.push_back(CurrentWorld->GetFrontBlockIndex(main->cell.x, top + 2) < 0 ? "pocket open"
                                                                                        : "pocket closed");
            // Then to a plain hive on a whole floor: the first asleep one, the dwarf beside it.
            for (BeetleHive& other : BeetleHiveRegistry::GetHives())
                if (!other.main && !other.active &&
                    CurrentWorld->GetFrontBlockIndex(other.cell.x, other.cell.y + 4) >= 0)
                {
                    m_hive = other.id;
                    dwarf->SetCell(other.cell.x + 4, other.cell.y);
                    break;
                }
            if (m_hive == 0)
                End("no plain hive");
            return;
        }
        BeetleHive* hive = BeetleHiveRegistry::FindHive(m_hive);
        if (!hive)
        {
            End("the plain hive went");
            return;
        }
        if (m_wokeAt == 0)
        {
            if (!hive->active)
            {
                if (m_frames > m_mainWokeAt + kWakeFrames)
                    End("the plain hive still asleep");
                return;
            }
            m_wokeAt = m_frames;
            lines.push_back("plain hive woke");
            lines.push_back("queens " + std::to_string(CountOfHive<BeetleQueen>(m_hive)));
            return;
        }
        // The woken plain hives: the one the dwarf stands by and any other it came near.
        bool eggs = false;
        int children = 0;
        for (const BeetleHive& plain : BeetleHiveRegistry::GetHives())
            if (!plain.main && plain.active)
            {
                eggs = eggs || !plain.eggs.empty();
                children += CountOfHive<BeetleChild>(plain.id);
            }
        if ((eggs || children > 0) && m_eggsAt == 0)
        {
            m_eggsAt = m_frames;
            lines.push_back("eggs laid");
        }
        if (children > 0 || m_frames >= m_wokeAt + kWatchFrames)
        {
            if (m_eggsAt == 0)
                lines.push_back("no eggs");
            lines.push_back(children > 0 ? "a child hatched" : "nothing hatched");
            for (const std::string& line : HiveState())
                lines.push_back(line);
            const bool saved = game.SaveGame();
            game.WaitForSaves();
            End(saved ? "saved" : "not saved");
        }
    }

    int m_phase;
    bool m_started = false;
    int m_frames = 0;
    int m_mainWokeAt = 0;
    int m_wokeAt = 0;
    int m_eggsAt = 0;
    uint64_t m_hive = 0;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("beetles" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<BeetleApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(BeetleHives, HivesWakeWhenADwarfComesNearTheirQueensLayEggsOneHatchesAndARestartKeepsTheHives)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 13u);
    EXPECT_TRUE(first[0].starts_with("hives ") && first[0].ends_with(" main 1 awake 0")) << first[0];
    EXPECT_GE(std::stoi(first[0].substr(6)), 6) << "the main hive and five to seven more";
    EXPECT_TRUE(first[1].ends_with("without eggs")) << first[1];
    const std::vector<std::string> expected = {"main hive woke",  "queens 2", "boss stage one 1", "pocket open",
                                               "plain hive woke", "queens 1", "eggs laid",        "a child hatched"};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(first[2 + i], expected[i]) << "line " << 2 + i;
    // The dwarf beside the plain hive may stand within the circle of a third one.
    EXPECT_TRUE(first[10].find(" main 1 awake ") != std::string::npos && first[10].back() >= '2') << first[10];
    ASSERT_EQ(first.back(), "saved");

    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], first[10]) << "the same hives, the woken ones awake";
    EXPECT_EQ(second[1], first[11]) << "the main hive as it was";
    EXPECT_EQ(second[2], "loaded");
}
} // namespace beetlehives
