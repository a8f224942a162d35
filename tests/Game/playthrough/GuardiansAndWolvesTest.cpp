// The species of a new colony in play, each where the shipped content puts it. Every run starts a
// generated world of the first level, plays it on fixed frames and notes what it sees, one line a
// fact; a second run, a new process on the same user folder, loads the first run's save.
// - The guardians and the surface: the dormant vampire guard of the portal area wakes once its
//   cell is uncovered; the troll of its den roams; toads hop and yaks graze on the surface; dense
//   deep digging by a dwarf raises the giant worm, which crosses the rock and vanishes.
// - The blood-moon night: the colony at the blood moon's level sees the moon after its sunsets; on
//   its night a wolf pack comes over the surface and an infected dwarf turns into a werewolf that
//   walks where the player clicks; after a restart the pack and the werewolf are still there.
// - A wolf's bite: on a blood-moon night with no dwarf infected, the pack meets a dwarf and a bite
//   infects it; after a restart the infection is still there.
// - The goblins: below the raid level no camp stands; at it a day brings the camp and its shaman,
//   and the camp, looked at, lights its fire; its band raids the colony; the destroyed camp is
//   counted, the next day brings a new camp, and the second camp destroyed brings the wyvern,
//   which flies down over the colony; after a restart the count and the wyvern are still there.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/dwarves/BloodMoonBehaviour.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/LycanthropyBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Goblin.h"
#include "Source/Game/races/GoblinCommander.h"
#include "Source/Game/races/GoblinsCampEntity.h"
#include "Source/Game/races/Toad.h"
#include "Source/Game/races/Troll.h"
#include "Source/Game/races/VampireGuard.h"
#include "Source/Game/races/VivernBoss.h"
#include "Source/Game/races/WeredwarfLogic.h"
#include "Source/Game/races/Werewolf.h"
#include "Source/Game/races/WolfSpawner.h"
#include "Source/Game/races/Worm.h"
#include "Source/Game/races/Yak.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace speciesinplay
{
namespace fs = std::filesystem;

std::string CellText(const vec2i& cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

// The living creatures of a kind in the registry.
std::vector<Creature*> CreaturesOf(const char* kind)
{
    std::vector<Creature*> found;
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (creature->GetCreatureName() == String(kind) && !creature->IsGone())
            found.push_back(creature);
    return found;
}

// The live game objects of a class: a removed creature stays in the scene, switched off.
template <class T>
std::vector<T*> ObjectsOf()
{
    std::vector<T*> found;
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (auto* typed = dynamic_cast<T*>(object); typed && !object->IsDestroyed() && object->IsActiveSelf())
            found.push_back(typed);
    return found;
}

vec2i CellOf(GameObject& object) { return object.GetTransform()->GetCell(); }

// A finished task's window pauses the game until the player closes it: the run's player reads it
// and presses its "ok" (a dug patch finishes the first tasks of the campaign).
void AnswerTaskComplete(Game& game)
{
    if (game.GetScreenState() != GameScreens::kScreenTaskComplete)
        return;
    if (Dialog* window = game.GetDialog(GameScreens::kSlotTaskComplete))
        window->SetResult(HashString("ok"));
}

// A run of one phase: the script gets the game and the frame count after loading and notes lines;
// it answers true once the run may end, which the app then does after a save in phase 1.
class ScriptApp : public playsupport::SeededApp
{
public:
    using Script = std::function<bool(Game&, int, std::vector<std::string>&)>;
    ScriptApp(uint32_t seed, int phase, Script script) : SeededApp(seed), m_phase(phase), m_script(std::move(script))
    {
        SetAnswersStartMenu(phase != 2);
    }

private:
    void Play(Game& game) override
    {
        // The second run goes on as the main menu's "Continue" does: the slot is loaded again (the
        // world behind the menu has released the registry's monsters) and the menu closed.
        if (m_phase == 2 && !m_reloaded)
        {
            m_reloaded = true;
            if (!game.LoadSlot(true, -1))
                End("not loaded");
            else
                playsupport::AnswerStartMenu(game);
            return;
        }
        if (m_phase == 2 && playsupport::AnswerStartMenu(game))
            return;
        if (AIManager::Instance()->CountLivingWorkers() == 0 && m_phase == 1)
            return;
        AnswerTaskComplete(game);
        if (!m_script(game, ++m_frames, lines))
            return;
        if (m_phase == 2)
        {
            End("loaded");
            return;
        }
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    Script m_script;
    int m_frames = 0;
    bool m_reloaded = false;
};

std::vector<std::string> RunPhase(uint32_t seed, int phase, const fs::path& home, ScriptApp::Script script)
{
    const fs::path file = home / ("species" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(
        home, file, [seed, phase, script] { return std::make_unique<ScriptApp>(seed, phase, script); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- The guardians and the surface ----

constexpr uint32_t kGuardiansSeed = 4236;
// Frames watched before the guard is uncovered, and at most after it and after the digging.
constexpr int kWatchFrames = 600;
constexpr int kWakeFrames = 200;
constexpr int kWormFrames = 1200;
// The dense patch a dwarf digs: this many cells, in rows of four, 60 % of the height down.
constexpr int kPatchCells = 12;

struct GuardiansRun
{
    vec2i guardCell;
    std::vector<vec2i> toadCells;
    std::vector<vec2i> yakCells;
    bool toadJumped = false;
    bool toadMoved = false;
    bool yakMoved = false;
    std::set<int> trollStates;
    vec2i trollFirst;
    bool trollMoved = false;
    int uncoveredAt = 0;
    int dugAt = 0;
    int wormSeenAt = 0;
    vec2i wormFirst;
    int wormTravelled = 0;
};

bool PlayGuardians(Game& game, int frame, std::vector<std::string>& out, GuardiansRun& run)
{
    (void)game;
    World& world = *CurrentWorld;
    const std::vector<VampireGuard*> guards = ObjectsOf<VampireGuard>();
    const std::vector<Troll*> trolls = ObjectsOf<Troll>();
    const std::vector<Toad*> toads = ObjectsOf<Toad>();
    const std::vector<Yak*> yaks = ObjectsOf<Yak>();
    if (frame == 20)
    {
        out.push_back("guards " + std::to_string(guards.size()));
        out.push_back("trolls " + std::to_string(trolls.size()));
        out.push_back(toads.empty() ? "no toad" : "toads on the surface");
        out.push_back(yaks.empty() ? "no yak" : "yaks on the surface");
        if (guards.empty() || trolls.empty() || toads.empty() || yaks.empty())
            return true;
        VampireGuard& guard = *guards.front();
        run.guardCell = CellOf(guard);
        out.push_back(std::string(guard.IsDormant() ? "dormant" : "awake") +
                      (world.IsCellHidden(run.guardCell.x, run.guardCell.y) ? " in unexplored rock" : " in view"));
        for (Toad* toad : toads)
            run.toadCells.push_back(CellOf(*toad));
        for (Yak* yak : yaks)
            run.yakCells.push_back(CellOf(*yak));
        run.trollFirst = CellOf(*trolls.front());
        return false;
    }
    if (frame < 20)
        return false;
    if (frame < 20 + kWatchFrames)
    {
        for (size_t i = 0; i < toads.size() && i < run.toadCells.size(); ++i)
        {
            run.toadJumped = run.toadJumped || toads[i]->GetToadState() == Toad::ToadState::Jumping;
            run.toadMoved = run.toadMoved || CellOf(*toads[i]) != run.toadCells[i];
        }
        for (size_t i = 0; i < yaks.size() && i < run.yakCells.size(); ++i)
            run.yakMoved = run.yakMoved || CellOf(*yaks[i]) != run.yakCells[i];
        if (!trolls.empty())
        {
            run.trollStates.insert(static_cast<int>(trolls.front()->GetState()));
            run.trollMoved = run.trollMoved || CellOf(*trolls.front()) != run.trollFirst;
        }
        return false;
    }
    if (frame == 20 + kWatchFrames)
    {
        out.push_back(run.toadJumped && run.toadMoved ? "a toad hopped" : "the toads sat still");
        out.push_back(run.yakMoved ? "a yak grazed its way on" : "the yaks stood still");
        out.push_back(run.trollStates.count(static_cast<int>(Troll::State::Sleep)) ? "the troll lay down to sleep"
                                                                                   : "the troll never slept");
        // A dwarf's tunnel reaches the guard's cell.
        RevealCellsInRadius(CellPos{run.guardCell.x, run.guardCell.y}, 2, world);
        run.uncoveredAt = frame;
        return false;
    }
    if (run.dugAt == 0)
    {
        const bool awake = !guards.empty() && !guards.front()->IsDormant();
        if (!awake && frame < run.uncoveredAt + kWakeFrames)
            return false;
        out.push_back(awake ? "the guard woke" : "the guard slept on");
        // A dwarf digs a dense patch deep down and stands in it.
        Worker* dwarf = AIManager::Instance()->GetWorkers().front();
        const BaseIdentifierItem* identity = dwarf->GetIdentity();
        const uint64_t digger = identity ? identity->GetIdentifier() : 0;
        const int32_t x0 = world.GetHomeCell().x + 6;
        const int32_t y0 = world.GetHeight() * 6 / 10;
        // The first cells that hold a block, four columns wide, row by row upwards.
        int32_t dug = 0;
        for (int32_t y = y0; dug < kPatchCells && y > y0 - 10; --y)
            for (int32_t x = x0; x < x0 + 4 && dug < kPatchCells; ++x)
                if (world.GetFrontBlockIndex(x, y) >= 0)
                {
                    world.CrashBlock(x, y, -1, digger, 0, false, true);
                    RevealCellsInRadius(CellPos{x, y}, 1, world);
                    ++dug;
                }
        dwarf->SetCell(x0 + 1, y0);
        // The player watches the dig.
        world.CenterCameraOnCell(x0 + 1, y0);
        run.dugAt = frame;
        return false;
    }
    std::vector<Worm*> worms;
    for (Creature* creature : CreaturesOf(Worm::kKind))
        if (auto* worm = dynamic_cast<Worm*>(creature))
            worms.push_back(worm);
    if (run.wormSeenAt == 0)
    {
        if (worms.empty())
        {
            if (frame < run.dugAt + 20)
                return false;
            out.push_back("no worm came");
            return true;
        }
        run.wormSeenAt = frame;
        run.wormFirst = CellOf(*worms.front());
        out.push_back("a worm came " + std::string(std::abs(run.wormFirst.x - world.GetHomeCell().x - 7) <= 8
                                                       ? "beside the digger"
                                                       : "far off"));
        return false;
    }
    if (!worms.empty())
    {
        run.wormTravelled = std::max(run.wormTravelled, worms.front()->GetTravelled());
        if (frame < run.wormSeenAt + kWormFrames)
            return false;
        out.push_back("the worm stayed");
        return true;
    }
    out.push_back(run.wormTravelled > 0 ? "the worm crossed the rock and vanished" : "the worm vanished unmoved");
    out.push_back(guards.empty() ? "no guard" : "guard at " + CellText(CellOf(*guards.front())));
    return true;
}

// The guard and the troll are objects of the scene; the worm a creature of the registry.
bool CheckGuardiansAfterLoad(std::vector<std::string>& out)
{
    const std::vector<VampireGuard*> guards = ObjectsOf<VampireGuard>();
    out.push_back("guards " + std::to_string(guards.size()));
    if (!guards.empty())
        out.push_back(std::string(guards.front()->IsDormant() ? "dormant" : "awake") + " guard at " +
                      CellText(CellOf(*guards.front())));
    out.push_back("trolls " + std::to_string(ObjectsOf<Troll>().size()));
    out.push_back("worms " + std::to_string(CreaturesOf(Worm::kKind).size()));
    return true;
}

TEST(GuardiansAndWolves, TheGuardWakesWhenUncoveredTheTrollRoamsToadsAndYaksLiveOnTheSurfaceAndDeepDiggingRaisesTheWorm)
{
    testsupport::TempDir home;
    auto run = std::make_shared<GuardiansRun>();
    const std::vector<std::string> first =
        RunPhase(kGuardiansSeed, 1, home.Path(), [run](Game& game, int frame, std::vector<std::string>& out) {
            return PlayGuardians(game, frame, out, *run);
        });
    SCOPED_TRACE("first run:" + Joined(first));
    const std::vector<std::string> expected = {"guards 1",
                                               "trolls 1",
                                               "toads on the surface",
                                               "yaks on the surface",
                                               "dormant in unexplored rock",
                                               "a toad hopped",
                                               "a yak grazed its way on",
                                               "the troll lay down to sleep",
                                               "the guard woke",
                                               "a worm came beside the digger",
                                               "the worm crossed the rock and vanished"};
    ASSERT_EQ(first.size(), expected.size() + 2);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(first[i], expected[i]) << "line " << i;
    ASSERT_EQ(first.back(), "saved");

    const std::vector<std::string> second =
        RunPhase(kGuardiansSeed, 2, home.Path(),
                 [](Game&, int, std::vector<std::string>& out) { return CheckGuardiansAfterLoad(out); });
    SCOPED_TRACE("second run:" + Joined(second));
    const std::string guardAt = first[first.size() - 2].substr(std::string("guard at ").size());
    const std::vector<std::string> after = {"guards 1", "awake guard at " + guardAt, "trolls 1", "worms 0", "loaded"};
    EXPECT_EQ(second, after) << "the woken guard stays awake where it stood";
}

// ---- The blood-moon night ----

constexpr uint32_t kBloodMoonSeed = 4179;
// The blood moon's level of the shipped scene and the most sunsets it counts.
constexpr int32_t kBloodMoonLevel = 8;
constexpr int kMostSunsets = 20;
// Frames watched for the pack and the change after the night came, and for the walk to a click.
constexpr int kNightFrames = 1200;
constexpr int kClickFrames = 600;
// The click lands this many columns beside the werewolf: inside the click radius.
constexpr int32_t kClickColumns = 3;

struct BloodMoonRun
{
    int nightAt = 0;
    bool packNoted = false;
    bool packFar = true;
    int clickedAt = 0;
    CellPos clicked{0, 0};
};

Werewolf* FirstWerewolf()
{
    const std::vector<Werewolf*> found = ObjectsOf<Werewolf>();
    return found.empty() ? nullptr : found.front();
}

bool PlayBloodMoon(Game& game, int frame, std::vector<std::string>& out, BloodMoonRun& run)
{
    (void)game;
    World& world = *CurrentWorld;
    if (frame == 20)
    {
        // The colony has reached the blood moon's level; its first dwarf carries the disease.
        CharLevels::Instance()->SetLevel(kBloodMoonLevel);
        Worker* dwarf = AIManager::Instance()->GetWorkers().front();
        if (auto* disease = dwarf->GetComponent<LycanthropyBehaviour>())
            disease->AddInfection(1.0f);
        auto* moon = GameObjectManager::Instance()->FindObjectOfType<BloodMoonBehaviour>();
        out.push_back(moon ? "the blood moon counts sunsets" : "no blood moon");
        if (!moon)
            return true;
        // Sunsets pass until the moon rises.
        const HashString bloodMoon("bloodmoon_active");
        int sunsets = 0;
        while (!Blackboard::GetValue(bloodMoon).AsBool(false) && sunsets < kMostSunsets)
        {
            moon->OnSunset();
            ++sunsets;
        }
        out.push_back(sunsets >= moon->GetPeriodMin() && sunsets <= moon->GetPeriodMax()
                          ? "the blood moon rose within its period"
                          : "the blood moon rose after " + std::to_string(sunsets) + " sunsets");
        world.JumpToDusk();
        run.nightAt = frame;
        return false;
    }
    if (run.nightAt == 0)
        return false;
    const std::vector<Creature*> wolves = CreaturesOf("wolf");
    if (!run.packNoted && !wolves.empty())
    {
        run.packNoted = true;
        const WolfSpawner* spawner = GameObjectManager::Instance()->FindObjectOfType<WolfSpawner>();
        const int32_t least = spawner ? spawner->GetPopulationMin() : 0;
        const int32_t most = spawner ? spawner->GetPopulationMax() : 0;
        const int32_t count = static_cast<int32_t>(wolves.size());
        out.push_back(count >= least && count <= most ? "a pack came" : "wolves " + std::to_string(count));
        const CellPos home = world.GetHomeCell();
        for (Creature* wolf : wolves)
        {
            const vec2i at = wolf->GetOccupiedCell();
            const int64_t dx = at.x - home.x;
            const int64_t dy = at.y - home.y;
            run.packFar = run.packFar && dx * dx + dy * dy >= 25 * 25;
        }
        out.push_back(run.packFar ? "far from the home" : "near the home");
    }
    Werewolf* werewolf = FirstWerewolf();
    if (run.clickedAt == 0)
    {
        if (!(run.packNoted && werewolf))
        {
            if (frame < run.nightAt + kNightFrames)
                return false;
            out.push_back(run.packNoted ? "no dwarf turned" : "no pack came");
            return true;
        }
        out.push_back("the dwarf turned into a werewolf");
        // The player clicks beside it, on its row.
        const vec2i at = CellOf(*werewolf);
        run.clicked = CellPos{at.x + kClickColumns, at.y};
        AIManager::Instance()->PointAndClickAt(run.clicked);
        run.clickedAt = frame;
        const auto* logic = werewolf->GetComponent<WeredwarfLogic>();
        out.push_back(logic && logic->GetClickPoint().x == run.clicked.x && logic->GetClickPoint().y == run.clicked.y
                          ? "the click reached it"
                          : "the click went elsewhere");
        return false;
    }
    const bool there = werewolf && std::abs(CellOf(*werewolf).x - run.clicked.x) <= 1;
    if (!there && frame < run.clickedAt + kClickFrames)
        return false;
    out.push_back(there ? "it walked to the click" : "it stayed away from the click");
    out.push_back("wolves " + std::to_string(wolves.size()));
    return true;
}

TEST(GuardiansAndWolves, OnABloodMoonNightAPackComesAndAnInfectedDwarfTurnsIntoAWerewolfThatWalksWhereThePlayerClicks)
{
    testsupport::TempDir home;
    auto run = std::make_shared<BloodMoonRun>();
    const std::vector<std::string> first =
        RunPhase(kBloodMoonSeed, 1, home.Path(), [run](Game& game, int frame, std::vector<std::string>& out) {
            return PlayBloodMoon(game, frame, out, *run);
        });
    SCOPED_TRACE("first run:" + Joined(first));
    const std::vector<std::string> expected = {"the blood moon counts sunsets",
                                               "the blood moon rose within its period",
                                               "a pack came",
                                               "far from the home",
                                               "the dwarf turned into a werewolf",
                                               "the click reached it",
                                               "it walked to the click"};
    ASSERT_EQ(first.size(), expected.size() + 2);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(first[i], expected[i]) << "line " << i;
    ASSERT_EQ(first.back(), "saved");

    const std::vector<std::string> second =
        RunPhase(kBloodMoonSeed, 2, home.Path(), [](Game&, int frame, std::vector<std::string>& out) {
            if (frame < 40)
                return false;
            out.push_back(FirstWerewolf() ? "a werewolf" : "no werewolf");
            out.push_back("wolves " + std::to_string(CreaturesOf("wolf").size()));
            return true;
        });
    SCOPED_TRACE("second run:" + Joined(second));
    // The continued slot brings back the registry's monsters: the pack as it was saved.
    const std::vector<std::string> after = {"a werewolf", first[first.size() - 2], "loaded"};
    EXPECT_EQ(second, after) << "the werewolf and the pack are still there";
}

// ---- A wolf's bite ----

// Frames watched for a bite that infects a dwarf once the pack stands beside the dwarves.
constexpr int kBiteFrames = 1800;

struct BiteRun
{
    int nightAt = 0;
    int packAt = 0;
    float infectedBefore = 0.0f;
};

// The most infected dwarf's infection.
float MostInfection()
{
    float most = 0.0f;
    for (Worker* dwarf : AIManager::Instance()->GetWorkers())
        if (auto* disease = dwarf ? dwarf->GetComponent<LycanthropyBehaviour>() : nullptr)
            most = std::max(most, disease->GetInfection());
    return most;
}

bool PlayBite(int frame, std::vector<std::string>& out, BiteRun& run)
{
    World& world = *CurrentWorld;
    if (frame == 20)
    {
        // The colony at the blood moon's level, no dwarf infected; sunsets pass until the moon
        // rises, and the night begins.
        CharLevels::Instance()->SetLevel(kBloodMoonLevel);
        auto* moon = GameObjectManager::Instance()->FindObjectOfType<BloodMoonBehaviour>();
        if (!moon)
        {
            out.push_back("no blood moon");
            return true;
        }
        const HashString bloodMoon("bloodmoon_active");
        for (int sunsets = 0; !Blackboard::GetValue(bloodMoon).AsBool(false) && sunsets < kMostSunsets; ++sunsets)
            moon->OnSunset();
        run.infectedBefore = MostInfection();
        out.push_back(run.infectedBefore == 0.0f ? "no dwarf infected" : "a dwarf already infected");
        world.JumpToDusk();
        run.nightAt = frame;
        return false;
    }
    if (run.nightAt == 0)
        return false;
    const std::vector<Creature*> wolves = CreaturesOf("wolf");
    if (run.packAt == 0)
    {
        if (wolves.empty())
        {
            if (frame < run.nightAt + kNightFrames)
                return false;
            out.push_back("no pack came");
            return true;
        }
        // The pack has come: the player watches it meet the first dwarf where it stands.
        run.packAt = frame;
        Worker* dwarf = AIManager::Instance()->GetWorkers().front();
        const vec2i at = dwarf->GetOccupiedCell();
        for (Creature* wolf : wolves)
            wolf->SetCell(at.x, at.y);
        out.push_back("the pack met a dwarf");
        return false;
    }
    if (MostInfection() > 0.0f)
    {
        out.push_back("a bite infected a dwarf");
        return true;
    }
    if (frame < run.packAt + kBiteFrames && !wolves.empty())
        return false;
    out.push_back(wolves.empty() ? "the pack fell before it infected anyone" : "no bite infected a dwarf");
    return true;
}

TEST(GuardiansAndWolves, OnABloodMoonNightAWolfsBiteInfectsADwarfAndTheInfectionIsKept)
{
    testsupport::TempDir home;
    auto run = std::make_shared<BiteRun>();
    const std::vector<std::string> first =
        RunPhase(kBloodMoonSeed, 1, home.Path(),
                 [run](Game&, int frame, std::vector<std::string>& out) { return PlayBite(frame, out, *run); });
    SCOPED_TRACE("first run:" + Joined(first));
    const std::vector<std::string> expected = {"no dwarf infected", "the pack met a dwarf", "a bite infected a dwarf",
                                               "saved"};
    ASSERT_EQ(first, expected);

    const std::vector<std::string> second =
        RunPhase(kBloodMoonSeed, 2, home.Path(), [](Game&, int frame, std::vector<std::string>& out) {
            if (frame < 40)
                return false;
            out.push_back(MostInfection() > 0.0f ? "a dwarf infected" : "no dwarf infected");
            return true;
        });
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"a dwarf infected", "loaded"})) << "the infection is kept";
}

// ---- The goblins ----

constexpr uint32_t kGoblinsSeed = 4216;
// The raid level of the shipped spawn element.
constexpr int32_t kRaidLevel = 3;
// Frames allowed for the band to come within this many columns of the home, for the next camp
// and for the wyvern's flight to the warehouse.
constexpr int kRaidFrames = 4000;
constexpr int32_t kNearHomeColumns = 12;
constexpr int kCampFrames = 2400;
constexpr int kFlightFrames = 1600;
constexpr int kFireFrames = 40;
constexpr const char* kCampKills = "goblins_camp_kill_count";

struct GoblinsRun
{
    int step = 0;
    int since = 0;
    int32_t closest = 1 << 20;
    int32_t lowest = 0;
};
// The wyvern, made in the sky's second row, counts as over the colony once it has come this many
// rows down within this many columns of the home.
constexpr int32_t kOverHomeColumns = 12;
constexpr int32_t kDescentRows = 10;

int32_t ColumnsFromHome(const World& world, const vec2i& cell) { return std::abs(cell.x - world.GetHomeCell().x); }

// The dwarves' blows: the camp's health at once.
void DestroyCamp()
{
    if (auto* camp = dynamic_cast<GoblinsCampEntity*>(GoblinCommander::FindCamp()))
        camp->ApplyDamage(nullptr, camp->GetHealth() + 1.0f, 0);
}

bool PlayGoblins(Game& game, int frame, std::vector<std::string>& out, GoblinsRun& run)
{
    (void)game;
    World& world = *CurrentWorld;
    GoblinCommander& commander = *GoblinCommander::Instance();
    switch (run.step)
    {
    case 0:
    {
        if (frame < 20)
            return false;
        out.push_back(GoblinCommander::FindCamp() ? "a camp below the raid level" : "no camp below the raid level");
        // The colony reaches the raid level; the next day begins with its dwarves at work away
        // from home.
        CharLevels::Instance()->SetLevel(kRaidLevel);
        for (Worker* dwarf : AIManager::Instance()->GetWorkers())
            dwarf->SetCell(world.GetHomeCell().x + 8, world.GetHomeCell().y + 3);
        world.JumpToDawn();
        run.step = 10;
        run.since = frame;
        return false;
    }
    case 10:
    {
        // The dwarves stay at work in the ground: a camp comes only while none stands at home.
        for (Worker* dwarf : AIManager::Instance()->GetWorkers())
            if (std::abs(dwarf->GetCell().x - world.GetHomeCell().x) <= 6)
                dwarf->SetCell(world.GetHomeCell().x + 8, world.GetHomeCell().y + 3);
        ItemEntity* camp = GoblinCommander::FindCamp();
        if (!camp && frame < run.since + kCampFrames)
            return false;
        out.push_back(camp ? "the day brought a goblin camp" : "no camp");
        if (!camp)
            return true;
        const vec2i at(camp->GetCellPos().x, camp->GetCellPos().y);
        out.push_back(ColumnsFromHome(world, at) >= GoblinCommander::Params().distance ? "beyond the camp distance"
                                                                                       : "near the home");
        bool shaman = false;
        for (Creature* creature : CreaturesOf(GoblinCommander::kShamanKind))
            shaman = shaman || std::abs(creature->GetOccupiedCell().x - at.x) <= 8;
        out.push_back(shaman ? "its shaman by it" : "no shaman by it");
        // The player looks at the camp: drawn on dry ground, it lights its fire.
        world.CenterCameraAt(camp->GetTransform()->GetPosition());
        run.step = 11;
        run.since = frame;
        return false;
    }
    case 11:
    {
        auto* camp = dynamic_cast<GoblinsCampEntity*>(GoblinCommander::FindCamp());
        const bool burning = camp && camp->GetFireEffect() != -1;
        if (!burning && frame < run.since + kFireFrames)
            return false;
        out.push_back(burning ? "its fire burns" : "no fire");
        run.step = 1;
        run.since = frame;
        return false;
    }
    case 1:
    {
        bool near = false;
        for (size_t i = 0; i < commander.GetBandSize(); ++i)
            if (Goblin* goblin = commander.GetBandMember(i))
                near = near || ColumnsFromHome(world, goblin->GetOccupiedCell()) <= kNearHomeColumns;
        if (!near && frame < run.since + kRaidFrames)
            return false;
        out.push_back(near ? "the band raided the colony" : "no raid came");
        if (!near)
            return true;
        DestroyCamp();
        out.push_back("camps destroyed " + std::to_string(Blackboard::GetValue(HashString(kCampKills)).AsInt(0)));
        // The band falls to the dwarves; the days to the next raid pass, and a day begins with
        // every dwarf away from home.
        for (size_t i = 0; i < commander.GetBandSize(); ++i)
            if (Goblin* goblin = commander.GetBandMember(i))
                goblin->ApplyDamage(nullptr, goblin->GetHealth() + 1.0f, 0);
        for (Worker* dwarf : AIManager::Instance()->GetWorkers())
            dwarf->SetCell(world.GetHomeCell().x + 8, world.GetHomeCell().y + 3);
        world.JumpToDawn();
        run.step = 2;
        run.since = frame;
        return false;
    }
    case 2:
    {
        if (commander.GetBandSize() == 0 && commander.GetTimer() > GoblinCommander::kRetrySeconds)
            commander.SetTimer(GoblinCommander::kRetrySeconds);
        ItemEntity* camp = GoblinCommander::FindCamp();
        if (!camp && frame < run.since + kCampFrames)
            return false;
        out.push_back(camp ? "the next day brought a new camp" : "no new camp");
        if (!camp)
            return true;
        DestroyCamp();
        out.push_back("camps destroyed " + std::to_string(Blackboard::GetValue(HashString(kCampKills)).AsInt(0)));
        const std::vector<VivernBoss*> bosses = ObjectsOf<VivernBoss>();
        out.push_back(bosses.size() == 1 ? "the wyvern came" : "wyverns " + std::to_string(bosses.size()));
        if (bosses.size() != 1)
            return true;
        run.step = 3;
        run.since = frame;
        return false;
    }
    default:
    {
        const std::vector<VivernBoss*> bosses = ObjectsOf<VivernBoss>();
        if (!bosses.empty())
        {
            const vec2i at = CellOf(*bosses.front());
            run.closest = std::min(run.closest, ColumnsFromHome(world, at));
            run.lowest = std::max(run.lowest, at.y);
        }
        const bool there = run.closest <= kOverHomeColumns && run.lowest >= 2 + kDescentRows;
        if (!there && frame < run.since + kFlightFrames)
            return false;
        out.push_back(there ? "it flew down over the colony" : "it never reached the warehouse");
        if (!there)
            out.push_back("closest " + std::to_string(run.closest) + " lowest row " + std::to_string(run.lowest));
        return true;
    }
    }
}

TEST(GuardiansAndWolves, AtTheRaidLevelTheCampsBandRaidsAndTheSecondCampDestroyedBringsTheWyvern)
{
    testsupport::TempDir home;
    auto run = std::make_shared<GoblinsRun>();
    const std::vector<std::string> first =
        RunPhase(kGoblinsSeed, 1, home.Path(), [run](Game& game, int frame, std::vector<std::string>& out) {
            return PlayGoblins(game, frame, out, *run);
        });
    SCOPED_TRACE("first run:" + Joined(first));
    const std::vector<std::string> expected = {"no camp below the raid level",
                                               "the day brought a goblin camp",
                                               "beyond the camp distance",
                                               "its shaman by it",
                                               "its fire burns",
                                               "the band raided the colony",
                                               "camps destroyed 1",
                                               "the next day brought a new camp",
                                               "camps destroyed 2",
                                               "the wyvern came",
                                               "it flew down over the colony",
                                               "saved"};
    EXPECT_EQ(first, expected);

    const std::vector<std::string> second =
        RunPhase(kGoblinsSeed, 2, home.Path(), [](Game&, int, std::vector<std::string>& out) {
            out.push_back("camps destroyed " + std::to_string(Blackboard::GetValue(HashString(kCampKills)).AsInt(0)));
            out.push_back("wyverns " + std::to_string(ObjectsOf<VivernBoss>().size()));
            return true;
        });
    SCOPED_TRACE("second run:" + Joined(second));
    const std::vector<std::string> after = {"camps destroyed 2", "wyverns 1", "loaded"};
    EXPECT_EQ(second, after) << "the count of destroyed camps and the wyvern are kept";
}

} // namespace speciesinplay
