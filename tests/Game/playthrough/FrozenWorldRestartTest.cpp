// A custom world of the frozen planet holds the elves' camp in its great ice cave, and a restart
// keeps it: the first run starts such a world on the shipped content, notes its captive yetis
// (how many, and how many penned), the camp's huts and its crystal, and saves; the second run, a
// new process on the same user folder, loads that save and notes the same.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/races/YetiNew.h"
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
namespace frozenworld
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 5180;
// The first run saves this many frames into the frozen world.
constexpr int kFramesBeforeSave = 20;

std::vector<std::string> Camp()
{
    int captives = 0;
    int penned = 0;
    for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (const auto* yeti = dynamic_cast<const YetiNew*>(creature); yeti && yeti->GetFreedState() == 0)
        {
            ++captives;
            penned += yeti->IsPenned() ? 1 : 0;
        }
    const World& world = *CurrentWorld;
    return {"planet " + std::to_string(LevelConfig::Instance()->GetPlanetIndex()),
            "captive yetis " + std::to_string(captives), "penned " + std::to_string(penned),
            "huts " + std::to_string(world.FindEntitiesByTemplate(HashString("enemy_hut")).size()),
            "crystals " + std::to_string(world.FindEntitiesByTemplate(HashString("biome_crystal")).size())};
}

class FrozenApp : public playsupport::SeededApp
{
public:
    explicit FrozenApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            lines = Camp();
            End("loaded");
            return;
        }
        if (!m_started)
        {
            playsupport::StartCustomLevel(game, "levels/frostvale.xml", "frostvale");
            m_started = true;
            return;
        }
        if (++m_frames < kFramesBeforeSave)
            return;
        lines = Camp();
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    bool m_started = false;
    int m_frames = 0;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("frozen" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<FrozenApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

int NumberAfter(const std::string& line, const std::string& prefix)
{
    return line.starts_with(prefix) ? std::stoi(line.substr(prefix.size())) : -1;
}

TEST(FrozenWorldRestart, AFrozenWorldHoldsTheElvesCampWithItsCaptiveYetisAndHutsAndARestartKeepsThem)
{
    testsupport::TempDir home;
    std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 6u);
    ASSERT_EQ(first.back(), "saved");
    EXPECT_EQ(first[0], "planet 5");
    EXPECT_GE(NumberAfter(first[1], "captive yetis "), 3) << "a yeti for each spearman at least";
    EXPECT_GE(NumberAfter(first[3], "huts "), 1);
    EXPECT_EQ(first[4], "crystals 1");

    std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), "loaded");
    first.pop_back();
    second.pop_back();
    EXPECT_EQ(second, first) << "the same camp after the load";
}
} // namespace frozenworld
