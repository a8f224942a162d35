// The creatures of a frozen world in play, and a restart keeps them: the first run starts a custom
// world of the frozen planet on the shipped content and notes its beholders (each asleep in a cell
// nobody has explored yet) and the elves of the camp in the great ice cave (archers, spearmen and
// witches, each kind answering to its own specialisation and keeping a home cell) and the frost folk's
// camp on the surface with its first frostlings (the frozen world's fauna has them); it then opens the
// cells around the first beholder as a dwarf's exploring would, and the beholder wakes. The run saves;
// the second run, a new process on the same user folder, continues that save as the main menu's
// "Continue" does (the slot loaded again: the world behind the menu has lost its monsters) and finds
// the same elves and the same beholders, the first awake and the others still asleep.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/races/Beholder.h"
#include "Source/Game/races/Elfs.h"
#include "Source/Game/races/Frostling.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace frozencreatures
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 5180;
// The first run looks at the world this many frames into play, and gives the woken beholder as
// many more to wake.
constexpr int kFramesBeforeLook = 20;
constexpr int kWakeFrames = 40;
// The second run looks after this many frames.
constexpr int kLoadedFrames = 3;

std::vector<Beholder*> Beholders()
{
    std::vector<Beholder*> found;
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (auto* beholder = dynamic_cast<Beholder*>(creature); beholder && !beholder->IsDead())
            found.push_back(beholder);
    // In the order of their cells, the same in both runs.
    std::sort(found.begin(), found.end(), [](const Beholder* a, const Beholder* b) {
        const vec2i ca = a->GetCell();
        const vec2i cb = b->GetCell();
        return ca.x != cb.x ? ca.x < cb.x : ca.y < cb.y;
    });
    return found;
}

// The elves by kind: how many, whether each has the specialisation of its kind, whether each has a
// home cell.
std::vector<std::string> Elves()
{
    std::map<std::string, int> count;
    std::map<std::string, bool> sameSpecialisation;
    std::map<std::string, int> specialisation;
    bool homes = true;
    for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (const auto* elf = dynamic_cast<const Elfs*>(creature); elf && !elf->IsDead())
        {
            const std::string kind = elf->GetCreatureName().Text().c_str();
            if (count[kind]++ == 0)
            {
                specialisation[kind] = elf->GetSpecialization();
                sameSpecialisation[kind] = true;
            }
            sameSpecialisation[kind] = sameSpecialisation[kind] && specialisation[kind] == elf->GetSpecialization();
            homes = homes && elf->GetHomeCell() != vec2i(0, 0);
        }
    std::vector<std::string> lines;
    for (const auto& [kind, n] : count)
        lines.push_back(kind + " " + std::to_string(n) + (sameSpecialisation[kind] ? " one specialisation" : " mixed"));
    std::vector<int> distinct;
    for (const auto& [kind, value] : specialisation)
        if (std::find(distinct.begin(), distinct.end(), value) == distinct.end())
            distinct.push_back(value);
    lines.push_back("specialisations " + std::to_string(distinct.size()));
    lines.push_back(homes ? "every elf has a home" : "an elf without a home");
    return lines;
}

// The frost folk: its camps on the surface and its frostlings and knights.
std::vector<std::string> FrostFolk()
{
    int frostlings = 0;
    int knights = 0;
    for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (const auto* frostling = dynamic_cast<const Frostling*>(creature); frostling && !frostling->IsDead())
            ++(creature->GetCreatureName() == HashString(Frostling::kKnightKind) ? knights : frostlings);
    return {"fauna " + std::string(MonstersManager::Instance()->GetFaunaName().c_str()),
            "camps " + std::to_string(CurrentWorld->FindEntitiesByTemplate(HashString("frostling_camp")).size()),
            "frostlings " + std::to_string(frostlings) + " knights " + std::to_string(knights),
            // The folk's spawn element as read from the creature file.
            "frostlings per 100 dwarves " + std::to_string(Frostling::Folk().spawnPercent)};
}

std::string BeholderLine(const Beholder& beholder, const World& world)
{
    const vec2i cell = beholder.GetCell();
    return "beholder at " + std::to_string(cell.x) + "," + std::to_string(cell.y) +
           (beholder.IsDormant() ? " asleep" : " awake") +
           (world.IsCellHidden(cell.x, cell.y) ? " unexplored" : " explored");
}

class FrozenApp : public playsupport::SeededApp
{
public:
    explicit FrozenApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        const World& world = *CurrentWorld;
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
            lines = Elves();
            for (const std::string& line : FrostFolk())
                lines.push_back(line);
            for (const Beholder* beholder : Beholders())
                lines.push_back(BeholderLine(*beholder, world));
            End("loaded");
            return;
        }
        if (!m_started)
        {
            playsupport::StartCustomLevel(game, "levels/frostvale.xml", "frostvale");
            m_started = true;
            return;
        }
        ++m_frames;
        const std::vector<Beholder*> beholders = Beholders();
        if (m_frames == kFramesBeforeLook)
        {
            lines = Elves();
            for (const std::string& line : FrostFolk())
                lines.push_back(line);
            lines.push_back("beholders " + std::to_string(beholders.size()));
            for (const Beholder* beholder : beholders)
                lines.push_back(BeholderLine(*beholder, world));
            if (beholders.empty())
            {
                End("no beholder");
                return;
            }
            // As a dwarf's exploring: the cells around the first beholder come to light.
            m_woken = beholders.front()->GetCell();
            RevealCellsInRadius(CellPos{m_woken.x, m_woken.y}, 2, *CurrentWorld);
            return;
        }
        if (m_frames < kFramesBeforeLook + kWakeFrames)
            return;
        lines.push_back("after the exploring:");
        for (const Beholder* beholder : beholders)
            lines.push_back(BeholderLine(*beholder, world));
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    bool m_started = false;
    bool m_reloaded = false;
    int m_frames = 0;
    vec2i m_woken;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("frozencreatures" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<FrozenApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(FrozenCreaturesPlaythrough,
     AFrozenWorldHasSleepingBeholdersThatWakeWhenExploredTheElvesAndTheFrostFolksCampsAndARestartKeepsThem)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.back(), "saved");
    const std::vector<std::string> elves = {"elf_archer", "elf_spearman", "elf_witch"};
    ASSERT_GE(first.size(), elves.size() + 4);
    for (size_t i = 0; i < elves.size(); ++i)
    {
        EXPECT_TRUE(first[i].starts_with(elves[i] + " ")) << "the camp's " << elves[i];
        EXPECT_TRUE(first[i].ends_with(" one specialisation")) << first[i];
    }
    EXPECT_EQ(first[3], "specialisations 3") << "archer, spearman and witch each their own";
    EXPECT_EQ(first[4], "every elf has a home");
    // The folk's camp is placed on the first frame: four frostlings (the least population) and
    // a knight, as no guard lives yet.
    EXPECT_EQ(first[5], "fauna frostvale") << "the frozen world's own kinds, not those of the menu's world";
    EXPECT_EQ(first[6], "camps 1");
    EXPECT_EQ(first[7], "frostlings 4 knights 1");
    EXPECT_EQ(first[8], "frostlings per 100 dwarves 50") << "the spawn element's value, not the creature's";
    ASSERT_TRUE(first[9].starts_with("beholders "));
    const size_t beholders = static_cast<size_t>(std::stoi(first[9].substr(10)));
    ASSERT_GE(beholders, 1u);
    ASSERT_EQ(first.size(), 10 + beholders + 1 + beholders + 1);
    for (size_t i = 0; i < beholders; ++i)
        EXPECT_TRUE(first[10 + i].ends_with(" asleep unexplored")) << first[10 + i];
    const size_t after = 10 + beholders + 1;
    EXPECT_TRUE(first[after].ends_with(" awake explored")) << "the explored beholder woke: " << first[after];
    for (size_t i = 1; i < beholders; ++i)
        EXPECT_TRUE(first[after + i].ends_with(" asleep unexplored")) << first[after + i];

    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 9 + beholders + 1);
    EXPECT_EQ(second.back(), "loaded");
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(second[i], first[i]) << "the same elves, fauna and frost folk";
    for (size_t i = 0; i < beholders; ++i)
        EXPECT_EQ(second[9 + i], first[after + i]) << "the same beholder, awake or asleep as saved";
}
} // namespace frozencreatures
