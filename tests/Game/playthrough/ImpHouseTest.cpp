// The imp house in the world a new colony starts in. At the second colony level the player puts an
// imp house beside the home. The house calls its pet, a fetching imp, which comes out of a portal
// at the home and is bound to the house; the dwarves gather every loose item near the home first,
// so with no work for it the pet imp jumps home after its idle time and rests there. The run saves
// then; the second run, a new process on the same user folder, loads the slot as the menu's
// "Continue" does and finds the pet imp again, bound to the same house.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/races/ImpPet.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace imphouse
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4177;
constexpr int kQuietFrames = 40;
// The pet imp is waited for this many frames at most (the house's first call comes after 20 s).
constexpr int kCallFrames = 1200;
// Its first rest is waited for this many frames at most (a minute of play: it goes home after 30 s
// without work).
constexpr int kRestFrames = 1200;
constexpr int kLoadedFrames = 20;
// Where the house stands, in columns from the home.
constexpr int32_t kHouseColumns = -2;

std::vector<PetHouseEntity*> ImpHouses()
{
    std::vector<PetHouseEntity*> found;
    for (PetHouseEntity* house : PetHouseEntity::GetAll())
        if (house && !house->IsDestroyed() && house->GetItem() &&
            house->GetItem()->GetParam(HashString("creature")) == String("pet_imp"))
            found.push_back(house);
    return found;
}

// The row a placed thing rests on in the column: the last open row above the ground.
int32_t GroundRow(const World& world, int32_t x)
{
    int32_t y = 0;
    while (y + 1 < world.GetHeight() && !world.IsCellBlocked(x, y + 1, false, false, CellPos{x, y}))
        ++y;
    return y;
}

class ImpHouseApp : public playsupport::SeededApp
{
public:
    explicit ImpHouseApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            PlayLoaded(game);
            return;
        }
        World& world = *CurrentWorld;
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            PlaceHouse(world);
            return;
        }
        if (m_frames == kQuietFrames + 1)
            lines.push_back("imp houses " + std::to_string(ImpHouses().size()));
        const std::vector<ImpPet*> pets = playsupport::RegisteredCreatures<ImpPet>();
        if (m_calledAt == 0)
        {
            if (pets.empty())
            {
                if (m_frames > kQuietFrames + kCallFrames)
                    End("no pet imp came");
                return;
            }
            m_calledAt = m_frames;
            const std::vector<PetHouseEntity*> houses = ImpHouses();
            lines.push_back("pet imps " + std::to_string(pets.size()));
            lines.push_back(!houses.empty() && pets.front()->GetHouseId() == houses.front()->GetIdentifier()
                                ? "bound to the imp house"
                                : "not bound");
            return;
        }
        ImpPet& pet = *pets.front();
        const bool resting = pet.GetActivity() == ImpPet::kActivityRest && pet.GetState() == ImpPet::kStateResting;
        if (!resting && m_frames < m_calledAt + kRestFrames)
            return;
        lines.push_back(resting ? "it rests at its house" : "it never rested");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // The colony's second level (a pet house calls a pet for every two levels) and the imp house on
    // the ground two columns left of the home, built as a dwarf's building work ends.
    void PlaceHouse(World& world)
    {
        playsupport::RaiseColonyLevel();
        playsupport::RaiseColonyLevel();
        const int32_t block = world.FindBlockTypeIndex(HashString("imp_house"));
        const CellPos home = world.GetHomeCell();
        const int32_t x = home.x + kHouseColumns;
        if (block >= 0)
            world.BuildBlock(x, GroundRow(world, x), block, true, false);
    }

    void PlayLoaded(Game& game)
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
        if (++m_frames < kLoadedFrames)
            return;
        const std::vector<ImpPet*> pets = playsupport::RegisteredCreatures<ImpPet>();
        const std::vector<PetHouseEntity*> houses = ImpHouses();
        lines.push_back("pet imps " + std::to_string(pets.size()));
        lines.push_back("imp houses " + std::to_string(houses.size()));
        if (!pets.empty() && !houses.empty())
            lines.push_back(pets.front()->GetHouseId() == houses.front()->GetIdentifier() ? "bound to the imp house"
                                                                                          : "not bound");
        End("loaded");
    }

    int m_phase;
    int m_frames = 0;
    int m_calledAt = 0;
    bool m_reloaded = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("imphouse" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<ImpHouseApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(ImpHouse, AnImpHouseCallsAPetImpThatRestsAtItsHouseAndARestartKeepsItBound)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"imp houses 1", "pet imps 1", "bound to the imp house",
                                               "it rests at its house", "saved"}));
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"pet imps 1", "imp houses 1", "bound to the imp house", "loaded"}));
}
} // namespace imphouse
