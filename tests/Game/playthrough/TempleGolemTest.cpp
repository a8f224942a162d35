// The guardians of a ground temple, met in a custom world of the greenvale planet at the hard
// difficulty: the temple stands dormant until a dwarf comes near it (the dwarf is put beside it,
// the cells around seen, as one who dug his way there); then it calls its guardians out, a golem
// among them, and cave beasts, which guard the temple. The run saves; the second run,
// a new process on the same user folder, loads that save and finds the golem and the cave beasts
// again, once, with no creature of the world behind the menu left beside its loaded copy.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/CaveBeast.h"
#include "Source/Game/races/Golem.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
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
namespace templegolem
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 13;
// The custom game window's "Hard" difficulty.
constexpr int32_t kHardDifficulty = 3;
constexpr int kQuietFrames = 40;
// The golem is waited for this many frames at most (a minute of play).
constexpr int kWatchFrames = 1200;

std::vector<Golem*> LivingGolems()
{
    std::vector<Golem*> found;
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (auto* golem = dynamic_cast<Golem*>(object); golem && !golem->IsDestroyed() && !golem->IsDead())
            found.push_back(golem);
    return found;
}

// The ids that more than one creature standing in the scene holds.
int IdsHeldTwice()
{
    std::map<int32_t, int> holders;
    for (const GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (!object->IsDestroyed() && dynamic_cast<const Creature*>(object))
            ++holders[object->GetTransform()->GetId()];
    return static_cast<int>(
        std::count_if(holders.begin(), holders.end(), [](const auto& id) { return id.second > 1; }));
}

// The dwarves standing in the scene: how many, whether they are exactly the dwarves the registry
// lists, and how many ids more than one of them holds.
std::string DwarvesInScene()
{
    std::map<int32_t, int> holders;
    std::vector<const Worker*> standing;
    for (const GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (const auto* dwarf = dynamic_cast<const Worker*>(object); dwarf && !dwarf->IsDestroyed())
        {
            standing.push_back(dwarf);
            ++holders[object->GetTransform()->GetId()];
        }
    std::vector<const Worker*> listed(AIManager::Instance()->GetWorkers().begin(),
                                      AIManager::Instance()->GetWorkers().end());
    std::sort(standing.begin(), standing.end());
    std::sort(listed.begin(), listed.end());
    const auto twice = std::count_if(holders.begin(), holders.end(), [](const auto& id) { return id.second > 1; });
    return "dwarves " + std::to_string(standing.size()) + (standing == listed ? " as listed" : " not as listed") +
           ", ids held twice " + std::to_string(twice);
}

// The living cave beasts, and how many of them guard a post near the cell.
std::string CaveBeasts(const vec2i& at)
{
    const std::vector<CaveBeast*> beasts = playsupport::RegisteredCreatures<CaveBeast>();
    int guarding = 0;
    for (const CaveBeast* beast : beasts)
    {
        const vec2i post = beast->GetGuardCell();
        guarding += beast->IsGuardian() && beast->GetHostility() == CaveBeast::kHostile &&
                            std::abs(post.x - at.x) <= 3 && std::abs(post.y - at.y) <= 3
                        ? 1
                        : 0;
    }
    return "cave beasts " + std::to_string(beasts.size()) + " guarding " + std::to_string(guarding);
}

TempleEntity* GroundTemple()
{
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (auto* temple = dynamic_cast<TempleEntity*>(object);
            temple && !temple->IsDestroyed() && temple->GetElement() == TempleEntity::kGround)
            return temple;
    return nullptr;
}

class GolemApp : public playsupport::SeededApp
{
public:
    explicit GolemApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 1 && !m_started)
        {
            playsupport::StartCustomLevel(game, "levels/greenvale.xml", "greenvale", false,
                                          [](GameSaveHeader& header) { header.difficulty = kHardDifficulty; });
            m_started = true;
            return;
        }
        if (m_phase == 2 && m_reloaded)
        {
            // The world the menu's "Continue" loaded again: the cave beasts are back (the menu
            // dropped them from the world behind it).
            if (playsupport::AnswerStartMenu(game) || AIManager::Instance()->CountLivingWorkers() == 0)
                return;
            if (++m_frames < 10)
                return;
            const TempleEntity* temple = GroundTemple();
            lines.push_back("golems " + std::to_string(LivingGolems().size()));
            lines.push_back(CaveBeasts(temple ? temple->GetCellPos() : vec2i(-100, -100)));
            lines.push_back("creature ids held twice " + std::to_string(IdsHeldTwice()));
            lines.push_back(DwarvesInScene());
            End("loaded");
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_phase == 2)
        {
            // The world behind the main menu keeps the golem.
            if (m_frames < 10)
                return;
            lines.push_back("golems " + std::to_string(LivingGolems().size()));
            lines.push_back(DwarvesInScene());
            m_reloaded = true;
            m_frames = 0;
            if (!game.LoadSlot(true, -1))
                End("not loaded");
            return;
        }
        if (m_frames < kQuietFrames)
            return;
        TempleEntity* temple = GroundTemple();
        if (!temple)
        {
            End("no ground temple");
            return;
        }
        const vec2i at = temple->GetCellPos();
        if (m_frames == kQuietFrames)
        {
            lines.push_back(temple->IsState(TempleEntity::kDisabled) ? "dormant" : "awake");
            lines.push_back(LivingGolems().empty() ? "no golem yet" : "a golem already");
            RevealCellsInRadius(CellPos{at.x, at.y}, 6, *CurrentWorld);
            AIManager::Instance()->GetWorkers().front()->SetCell(at.x + 2, at.y);
            return;
        }
        const std::vector<Golem*> golems = LivingGolems();
        if (golems.empty())
        {
            if (m_frames > kQuietFrames + kWatchFrames)
                End(temple->AreGuardiansPrepared() ? "no golem" : "guardians not called");
            return;
        }
        // The temple lets its guardians out one by one, in a shuffled order: the run looks once
        // the last is out.
        if (!temple->GetPendingGuardians().empty())
        {
            if (m_frames > kQuietFrames + kWatchFrames)
                End("guardians still waiting");
            return;
        }
        lines.push_back(temple->AreGuardiansPrepared() ? "guardians called" : "guardians not called");
        const vec2i cell = golems.front()->GetCell();
        lines.push_back(std::abs(cell.x - at.x) <= 3 && std::abs(cell.y - at.y) <= 3 ? "a golem at the temple"
                                                                                     : "a golem elsewhere");
        lines.push_back(CaveBeasts(at));
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    bool m_started = false;
    bool m_reloaded = false;
    int m_frames = 0;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("golem" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<GolemApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(TempleGolem, ADormantGroundTempleCallsOutItsGolemWhenADwarfComesNearAndARestartKeepsIt)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 4),
              (std::vector<std::string>{"dormant", "no golem yet", "guardians called", "a golem at the temple"}));
    // The temple's cave beasts come out with its golem, each hostile and guarding its post by the
    // temple.
    const std::string beasts = first[4];
    const std::string count = beasts.substr(0, beasts.find(" guarding"));
    EXPECT_NE(count, "cave beasts 0");
    EXPECT_EQ(beasts, count + " guarding " + count.substr(std::string("cave beasts ").size()));
    EXPECT_EQ(first[5], "saved");
    if (first.back() != "saved")
        return;
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    // Loaded again over the world behind the menu: one golem, no id held by two creatures, and the
    // dwarves of the file alone, each in the registry.
    ASSERT_EQ(second.size(), 7u);
    const std::string dwarves = second[1];
    const std::string alone = " as listed, ids held twice 0";
    EXPECT_NE(dwarves.rfind("dwarves 0 ", 0), 0u) << dwarves;
    EXPECT_TRUE(dwarves.size() > alone.size() && dwarves.ends_with(alone)) << dwarves;
    EXPECT_EQ(second, (std::vector<std::string>{"golems 1", dwarves, "golems 1", beasts, "creature ids held twice 0",
                                                dwarves, "loaded"}));
}
} // namespace templegolem
