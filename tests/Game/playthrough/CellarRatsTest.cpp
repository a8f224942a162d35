// The rats of a forgotten cellar in a new colony's world: the first level's generator pastes the
// cellar, a rats' area, into the rock and fills it with rats, each held by an object of its own
// that keeps it still while its cell is unexplored. The run finds them all held in hidden cells,
// then opens the cell of one as a dwarf's sight would: that rat comes out, active, and its holder
// goes, while the others keep waiting.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/PauseUnexploredCreature.h"
#include "Source/Game/races/Rat.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace cellarrats
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 7001;
constexpr int kQuietFrames = 10;
// Frames after the cell is opened before the rat is looked at (a holder frees one a frame).
constexpr int kOutFrames = 10;

// The rats that the holders of the scene hold, in the holders' order.
std::vector<Rat*> HeldRats()
{
    std::vector<Rat*> found;
    for (GameBehaviour* pause : GameObjectManager::Instance()->FindObjectsOfType(typeid(PauseUnexploredCreature)))
        if (pause->GetOwner() && !pause->GetOwner()->IsDestroyed())
            for (const Transform* child : pause->GetOwner()->GetTransform()->GetChildren())
                if (auto* rat = dynamic_cast<Rat*>(child->GetOwner()))
                    found.push_back(rat);
    return found;
}

// Whether the rat waits under a holder of its own, inactive, in an unexplored cell.
bool IsHeld(const Rat& rat)
{
    const Transform* holder = rat.GetTransform()->GetParent();
    const vec2i cell = rat.GetTransform()->GetCell();
    return holder && holder->GetOwner()->GetComponent<PauseUnexploredCreature>() && !rat.IsActiveInHierarchy() &&
           CurrentWorld->IsCellHidden(cell.x, cell.y);
}

bool IsInScene(const GameObject* object)
{
    const std::vector<GameObject*>& objects = GameObjectManager::Instance()->GetObjects();
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

class RatsApp : public playsupport::SeededApp
{
public:
    RatsApp() : SeededApp(kSeed) {}

private:
    void Play(Game&) override
    {
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        const std::vector<Rat*> rats = HeldRats();
        if (m_frames == kQuietFrames)
        {
            if (rats.empty())
            {
                End("no rats");
                return;
            }
            lines.push_back("rats in the world");
            lines.push_back(std::all_of(rats.begin(), rats.end(), [](const Rat* r) { return IsHeld(*r); })
                                ? "each held still in its unexplored cell"
                                : "a rat not held");
            m_rat = rats.front();
            m_holder = m_rat->GetTransform()->GetParent()->GetOwner();
            m_count = rats.size();
            // A dwarf's sight opens the first rat's cell.
            const vec2i at = m_rat->GetTransform()->GetCell();
            RevealCellsInRadius(CellPos{at.x, at.y}, 0, *CurrentWorld);
            return;
        }
        if (m_frames < kQuietFrames + kOutFrames)
            return;
        if (!IsInScene(m_rat))
        {
            End("the rat is gone");
            return;
        }
        lines.push_back(!m_rat->GetTransform()->GetParent() && m_rat->IsActiveInHierarchy()
                            ? "the uncovered rat came out"
                            : "the uncovered rat stays");
        lines.push_back(IsInScene(m_holder) ? "its holder stays" : "its holder went");
        size_t held = 0;
        for (const Rat* rat : rats)
            held += rat != m_rat && IsHeld(*rat) ? 1 : 0;
        lines.push_back(rats.size() + 1 == m_count && held == rats.size() ? "the others wait" : "the others changed");
        End("done");
    }

    int m_frames = 0;
    Rat* m_rat = nullptr;
    const GameObject* m_holder = nullptr;
    size_t m_count = 0;
};

TEST(CellarRats, TheFirstLevelsCellarHoldsRatsThatWaitUnexploredUntilTheirCellIsOpened)
{
    testsupport::TempDir home;
    const fs::path file = home.Path() / fs::path("rats.txt");
    const pid_t pid = playsupport::StartApp(home.Path(), file, [] { return std::make_unique<RatsApp>(); });
    ASSERT_EQ(playsupport::WaitChild(pid), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    SCOPED_TRACE("run:" + playsupport::Joined(lines));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"rats in the world", "each held still in its unexplored cell",
                                        "the uncovered rat came out", "its holder went", "the others wait", "done"}));
}
} // namespace cellarrats
