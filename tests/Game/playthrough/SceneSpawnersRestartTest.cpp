// A new colony on the shipped content has the scene's spawners, the troll of its den and the
// dwarves' disease, and a restart keeps them: the first run, on a generated world of the first
// level, notes the wolf and tentacle spawners of the scene (one object each), the troll with the
// cell it belongs to and the lycanthropy behaviour of every dwarf (one each), infects its first
// dwarf and saves; the second run, a new process on the same user folder, loads that save and
// notes the same, with the first dwarf's infection as it was saved.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/LycanthropyBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/TentaclesSpawner.h"
#include "Source/Game/races/Troll.h"
#include "Source/Game/races/WolfSpawner.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace scenespawners
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4177;
constexpr float kInfection = 0.25f;
// The first run saves this many frames into play.
constexpr int kFramesBeforeSave = 40;

// The spawners of the scene and the disease of each dwarf, one line each.
std::vector<std::string> SceneState()
{
    std::vector<std::string> lines;
    const GameObjectManager& objects = *GameObjectManager::Instance();
    // Counted in the registry: an object's components include those of its children, and the
    // kraken holds the tentacle spawner as its child.
    const size_t wolfSpawners = objects.FindObjectsOfType(typeid(WolfSpawner)).size();
    const size_t tentacleSpawners = objects.FindObjectsOfType(typeid(TentaclesSpawner)).size();
    lines.push_back("wolf spawners " + std::to_string(wolfSpawners));
    lines.push_back("tentacle spawners " + std::to_string(tentacleSpawners));
    if (const WolfSpawner* spawner = objects.FindObjectOfType<WolfSpawner>())
        lines.push_back("pack " + std::to_string(spawner->GetPopulationMin()) + "-" +
                        std::to_string(spawner->GetPopulationMax()) + " away " +
                        std::to_string(spawner->GetDistanceToWarehouse()));
    // The trolls of the world's den, each with the cell it belongs to.
    for (const GameObject* object : objects.GetObjects())
        if (const auto* troll = dynamic_cast<const Troll*>(object); troll && !troll->IsDestroyed())
            lines.push_back("troll of " + std::to_string(troll->GetSpawnCell().x) + "," +
                            std::to_string(troll->GetSpawnCell().y));
    const auto& workers = AIManager::Instance()->GetWorkers();
    for (size_t i = 0; i < workers.size(); ++i)
    {
        const std::vector<LycanthropyBehaviour*> disease = workers[i]->GetComponents<LycanthropyBehaviour>();
        std::ostringstream text;
        text << "dwarf " << i << " lycanthropy " << disease.size();
        if (!disease.empty())
            text << " infection " << disease.front()->GetInfection();
        lines.push_back(text.str());
    }
    return lines;
}

class SpawnersApp : public playsupport::SeededApp
{
public:
    explicit SpawnersApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            lines = SceneState();
            End("loaded");
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0 || ++m_frames < kFramesBeforeSave)
            return;
        Worker* first = AIManager::Instance()->GetWorkers().front();
        if (auto* disease = first->GetComponent<LycanthropyBehaviour>())
            disease->AddInfection(kInfection);
        lines = SceneState();
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    int m_frames = 0;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("spawners" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<SpawnersApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(SceneSpawnersRestart, ANewColonyHasTheWolfAndTentacleSpawnersAndTheDwarvesDiseaseAndARestartKeepsThem)
{
    testsupport::TempDir home;
    std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_GE(first.size(), 6u);
    ASSERT_EQ(first.back(), "saved");
    EXPECT_EQ(first[0], "wolf spawners 1");
    EXPECT_EQ(first[1], "tentacle spawners 1");
    EXPECT_EQ(first[2], "pack 3-5 away 25");
    ASSERT_TRUE(first[3].starts_with("troll of ")) << "the den's marker became its troll";
    EXPECT_NE(first[3], "troll of 0,0");
    std::ostringstream infected;
    infected << "dwarf 0 lycanthropy 1 infection " << kInfection;
    EXPECT_EQ(first[4], infected.str());
    for (size_t i = 5; i + 1 < first.size(); ++i)
        EXPECT_EQ(first[i], "dwarf " + std::to_string(i - 4) + " lycanthropy 1 infection 0");

    std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), "loaded");
    first.pop_back();
    second.pop_back();
    EXPECT_EQ(second, first) << "one of each after the load, the infection kept";
}
} // namespace scenespawners
