// Night visitors and the colony's animals in a new colony on the shipped content. The first run,
// on a generated world of the first level, lifts the colony to its second level (a pet house then
// calls a pet) and orders a pet house beside the home; by day the meadow's sheep walk and graze and
// the house's cat rubs against the dwarves; then the night falls: zombies rise on the surface and
// walk towards the colony, and a ghost comes through the blocks and knocks a unit out of the stock.
// The run saves at night; the second run, a new process on the same user folder, loads that save
// and finds the pet bound to its house and each sheep with the wool stage it had.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Ghost.h"
#include "Source/Game/races/Pet.h"
#include "Source/Game/races/Sheep.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace nightvisitors
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4235;
// The most frames of day play before the night is called, and the most frames watched after it.
constexpr int kDayFrames = 3000;
constexpr int kNightFrames = 4000;
// Nights called at most: a night's zombies rise on far surface cells, and where those lie in
// unexplored ground under a cave's back wall they doze until a dwarf comes; the next night brings
// a new group.
constexpr int kMostNights = 3;
// Frames the pet is watched by day once it came.
constexpr int kPetFrames = 600;

// The living creatures of a class, found among the scene's objects: a continued game's start menu
// takes the monsters out of the creature registry, not out of the world.
template <class Kind>
std::vector<Kind*> Living()
{
    std::vector<Kind*> found;
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (auto* kind = dynamic_cast<Kind*>(object); kind && !object->IsDestroyed() && !kind->IsGone())
            found.push_back(kind);
    return found;
}

int64_t SquaredToHome(const Creature& creature)
{
    const CellPos& home = CurrentWorld->GetHomeCell();
    const vec2i at = creature.GetOccupiedCell();
    const int64_t dx = at.x - home.x;
    const int64_t dy = at.y - home.y;
    return dx * dx + dy * dy;
}

// The first row from the top whose front block a body cannot walk through.
int32_t SurfaceRow(const World& world, int32_t x)
{
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        if (const BlockType* block = world.GetFrontBlock(x, y); block && !block->through)
            return y;
    return world.GetHeight();
}

class NightApp : public playsupport::SeededApp
{
public:
    explicit NightApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            NoteKept();
            End("loaded");
            return;
        }
        World& world = *CurrentWorld;
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames == 20)
            StartTheColony(world);
        WatchTheAnimals();
        if (m_duskFrame == 0)
        {
            if (m_petFrame == 0 && !Living<Pet>().empty())
                m_petFrame = m_frames;
            // The day goes on until the pet was watched and a sheep has grazed (or its frames end).
            const bool petWatched = m_petFrame != 0 && m_frames >= m_petFrame + kPetFrames;
            if (!(petWatched && m_sheepGrazed) && m_frames < kDayFrames)
                return;
            m_duskFrame = m_frames;
            NoteTheDay();
            world.JumpToDusk();
            return;
        }
        WatchTheNight();
        const bool seen = m_zombieRose && m_zombieCloser && m_ghostRobbed;
        if (!seen && m_frames >= m_duskFrame + kNightFrames && m_nights < kMostNights)
        {
            ++m_nights;
            m_duskFrame = m_frames;
            world.JumpToDusk();
            return;
        }
        if (seen || m_frames >= m_duskFrame + kNightFrames)
        {
            lines.push_back(m_sheepWalked ? "a sheep walked" : "the sheep stood");
            lines.push_back(m_sheepGrazed ? "a sheep grazed" : "no sheep grazed");
            lines.push_back(m_petRubbed ? "the pet rubbed against a dwarf" : "the pet kept to itself");
            lines.push_back(m_zombieRose ? "zombies rose" : "no zombie rose");
            lines.push_back(m_zombieCloser ? "a zombie walked towards the colony" : "no zombie came nearer");
            lines.push_back(m_ghostSeen ? "a ghost came" : "no ghost came");
            lines.push_back(m_ghostRobbed ? "the ghost robbed the stock" : "the ghost robbed nothing");
            lines.push_back(world.GetDayPhase() == 0 || world.GetDayPhase() == 5 ? "day" : "night");
            NoteKept();
            const bool saved = game.SaveGame();
            game.WaitForSaves();
            End(saved ? "saved" : "not saved");
        }
    }

    // The colony reaches its second level and orders a pet house beside the home.
    void StartTheColony(World& world)
    {
        CharLevels& levels = *CharLevels::Instance();
        playsupport::RaiseColonyLevel();
        lines.push_back("colony level " + std::to_string(levels.GetLevel()));
        AIManager& jobs = *AIManager::Instance();
        const int32_t house = world.FindResourceIndex(HashString("pet_house"));
        if (house < 0)
            return;
        world.ChangeResourceStock(house, 1, true);
        const CellPos home = world.GetHomeCell();
        for (int32_t x = home.x - 3; x >= home.x - 10; --x)
        {
            const CellPos cell{x, SurfaceRow(world, x) - 1};
            if (!world.IsInside(cell) || !jobs.CanBuildAt(cell, house))
                continue;
            const size_t before = jobs.GetTasks().size();
            jobs.OrderBuild(cell.x, cell.y, house);
            if (jobs.GetTasks().size() > before)
            {
                lines.push_back("pet house ordered");
                return;
            }
        }
    }

    // The sheep walk and graze; the cat rubs against the dwarves by its house.
    void WatchTheAnimals()
    {
        for (Sheep* sheep : Living<Sheep>())
        {
            auto [it, fresh] = m_sheepFirst.try_emplace(sheep, sheep->GetOccupiedCell());
            if (!fresh && it->second != sheep->GetOccupiedCell())
                m_sheepWalked = true;
            if (sheep->GetMode() == Sheep::kModeGraze)
                m_sheepGrazed = true;
        }
        for (Pet* pet : Living<Pet>())
        {
            if (pet->GetActivity() == Pet::kActivityRub)
                m_petRubbed = true;
        }
    }

    void NoteTheDay()
    {
        lines.push_back("pet houses " + std::to_string(PetHouseEntity::GetAll().size()));
        const std::vector<Sheep*> sheep = Living<Sheep>();
        lines.push_back(sheep.empty() ? "no sheep" : "sheep on the meadow");
        lines.push_back(Living<Pet>().empty() ? "no pet" : "a pet came");
        lines.push_back("zombies by day " + std::to_string(playsupport::RegisteredCreatures<Zombie>().size()));
        lines.push_back("ghosts by day " + std::to_string(playsupport::RegisteredCreatures<Ghost>().size()));
    }

    void WatchTheNight()
    {
        for (Zombie* zombie : playsupport::RegisteredCreatures<Zombie>())
        {
            m_zombieRose = true;
            const int64_t now = SquaredToHome(*zombie);
            auto [it, fresh] = m_zombieFirst.try_emplace(zombie, now);
            if (!fresh && now + 25 < it->second)
                m_zombieCloser = true;
        }
        for (Ghost* ghost : playsupport::RegisteredCreatures<Ghost>())
        {
            m_ghostSeen = true;
            if (ghost->IsRobbed())
                m_ghostRobbed = true;
        }
    }

    // What a save keeps: the pets with their houses and the sheep's wool.
    void NoteKept()
    {
        for (Pet* pet : Living<Pet>())
        {
            const PetHouseEntity* house = PetHouseEntity::FindById(pet->GetHouseId());
            lines.push_back(std::string("pet ") + pet->GetCreatureName().Text().c_str() +
                            (house && pet->GetIdentity() && house->GetCreature() == pet->GetIdentity()->GetIdentifier()
                                 ? " of its house"
                                 : " homeless"));
        }
        for (Sheep* one : Living<Sheep>())
            lines.push_back("sheep stage " + std::to_string(one->GetGrowingStage()));
    }

    int m_phase;
    int m_frames = 0;
    int m_duskFrame = 0;
    int m_petFrame = 0;
    int m_nights = 1;
    bool m_zombieRose = false;
    bool m_zombieCloser = false;
    bool m_ghostSeen = false;
    bool m_ghostRobbed = false;
    std::map<const Zombie*, int64_t> m_zombieFirst;
    std::map<const Sheep*, vec2i> m_sheepFirst;
    bool m_sheepWalked = false;
    bool m_sheepGrazed = false;
    bool m_petRubbed = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("night" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<NightApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(NightVisitors, SheepAndAPetByDayZombiesAndAGhostAtNightAndTheAnimalsAfterARestart)
{
    testsupport::TempDir home;
    std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    const std::vector<std::string> expected = {"colony level 2",
                                               "pet house ordered",
                                               "pet houses 1",
                                               "sheep on the meadow",
                                               "a pet came",
                                               "zombies by day 0",
                                               "ghosts by day 0",
                                               "a sheep walked",
                                               "a sheep grazed",
                                               "the pet rubbed against a dwarf",
                                               "zombies rose",
                                               "a zombie walked towards the colony",
                                               "a ghost came",
                                               "the ghost robbed the stock",
                                               "night"};
    ASSERT_GE(first.size(), expected.size() + 2);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(first[i], expected[i]) << "line " << i;
    ASSERT_EQ(first.back(), "saved");
    first.erase(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_TRUE(first.front().ends_with("of its house")) << "the pet belongs to the house";

    std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), "loaded");
    first.pop_back();
    second.pop_back();
    EXPECT_EQ(second, first) << "the pet with its house and each sheep's wool stage after the load";
}
} // namespace nightvisitors
