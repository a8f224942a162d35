// Creatures held back on unexplored cells: held inactive from the awake pass on, released one a
// frame in the children's order once their cells are uncovered (a cell outside the grid counts as
// uncovered), the holder gone in the update that frees its last creature or at once when it holds
// none, and held again after the scene is saved and loaded.
#include "Source/Game/races/PauseUnexploredCreature.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace mobtest;
using testsupport::MemoryByteStream;

namespace
{
class PauseUnexploredCreatureTest : public MobWorldTest
{
protected:
    // Sets or clears the hidden bit alone and keeps the cell's other flags. The cell must lie
    // inside the grid, because the result of GetCell is used unchecked.
    void Hide(const vec2i& cell, bool hidden)
    {
        uint16_t& flags = world.GetCell(cell.x, cell.y)->flags;
        flags = hidden ? static_cast<uint16_t>(flags | CellFlags::kHidden)
                       : static_cast<uint16_t>(flags & ~CellFlags::kHidden);
    }
    // A saveable holder with the behaviour and one held object per cell, in that order.
    GameObject* Holder(const std::vector<vec2i>& cells, std::vector<GameObject*>& held)
    {
        auto* holder = new GameObject(String("monster_wrapper"), true, true);
        holder->AddComponent(new PauseUnexploredCreature());
        for (const vec2i& cell : cells)
        {
            auto* creature = new GameObject(String("held"), true, true);
            // The middle of the cell, so rounding cannot put the creature into a neighbour: column
            // 2 lies at 2.5 cell sizes and column -3 at -2.5.
            creature->GetTransform()->SetPosition(
                vec2f((static_cast<float>(cell.x) + 0.5f) * Size(), (static_cast<float>(cell.y) + 0.5f) * Size()));
            creature->GetTransform()->SetParent(holder->GetTransform());
            held.push_back(creature);
        }
        return holder;
    }
    // Compares addresses and does not look into the object, so it may be asked about one that has
    // already been destroyed.
    bool Alive(const GameObject* object) const
    {
        const std::vector<GameObject*>& objects = m_objects->GetObjects();
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }
};
} // namespace

TEST_F(PauseUnexploredCreatureTest, HeldCreaturesWaitInactiveAndLeaveOneAFrameOnceUncovered)
{
    Hide(vec2i(2, 1), true);
    Hide(vec2i(5, 1), true);
    std::vector<GameObject*> held;
    GameObject* holder = Holder({vec2i(2, 1), vec2i(5, 1)}, held);
    // The step of no length takes the new objects through their awake pass; the one after it is an
    // ordinary frame in which the holder could release something but must not.
    Step(0.0f);
    Step();
    EXPECT_FALSE(held[0]->IsActiveSelf());
    EXPECT_FALSE(held[1]->IsActiveSelf());
    EXPECT_EQ(holder->GetTransform()->GetChildren().size(), 2u);

    // Both cells are uncovered together, so what keeps the second creature back in the next frame
    // is the limit of one release.
    Hide(vec2i(2, 1), false);
    Hide(vec2i(5, 1), false);
    Step();
    EXPECT_TRUE(held[0]->IsActiveSelf()) << "the first in the children's order goes first";
    EXPECT_EQ(held[0]->GetTransform()->GetParent(), nullptr) << "back at the top of the tree";
    EXPECT_FALSE(held[1]->IsActiveSelf()) << "one a frame";
    EXPECT_TRUE(Alive(holder));

    Step();
    EXPECT_TRUE(held[1]->IsActiveSelf());
    EXPECT_EQ(held[1]->GetTransform()->GetParent(), nullptr);
    Step();
    EXPECT_FALSE(Alive(holder)) << "destroyed in the update that freed its last creature";
    // Released creatures have no parent any more, so they must outlive the holder's destruction.
    EXPECT_TRUE(Alive(held[0]));
    EXPECT_TRUE(Alive(held[1]));
}

TEST_F(PauseUnexploredCreatureTest, EmptyHoldersGoAtOnceAndCellsOutsideTheGridCountAsUncovered)
{
    std::vector<GameObject*> none;
    GameObject* empty = Holder({}, none);
    std::vector<GameObject*> held;
    // There is no cell at column -3 and so no flag to test; a creature there must be released, not
    // held for good.
    GameObject* outside = Holder({vec2i(-3, 1)}, held);
    Step(0.0f);
    Step();
    EXPECT_FALSE(Alive(empty)) << "a holder that never held a creature";
    EXPECT_TRUE(held[0]->IsActiveSelf()) << "a cell outside the grid is not hidden";
    EXPECT_EQ(held[0]->GetTransform()->GetParent(), nullptr);
    // The other holder still had a creature to release, so it is looked for one step later than
    // the empty one.
    Step();
    EXPECT_FALSE(Alive(outside));
}

TEST_F(PauseUnexploredCreatureTest, AfterALoadTheStillHeldCreaturesAreInactiveUntilUncovered)
{
    Hide(vec2i(3, 1), true);
    std::vector<GameObject*> held;
    Holder({vec2i(3, 1)}, held);
    Step(0.0f);
    Step();
    MemoryByteStream stream;
    m_objects->SaveState(stream);
    // The originals are removed and a frame passes before loading, so whatever is found afterwards
    // came from the stream. The pointers in held must not be used from here on.
    m_objects->RemoveSavedObjects();
    Step();
    stream.Rewind();
    ASSERT_TRUE(m_objects->LoadState(stream));
    // The awake pass for the loaded objects, in which the behaviour has to deactivate its
    // creatures again.
    Step(0.0f);

    // Loading makes new objects, so they are found by name: the first match, or null when there is
    // none.
    auto find = [this](const char* name) -> GameObject* {
        for (GameObject* object : m_objects->GetObjects())
            if (object->GetName() == name)
                return object;
        return nullptr;
    };
    GameObject* holder = find("monster_wrapper");
    GameObject* creature = find("held");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(creature, nullptr);
    ASSERT_NE(holder->GetComponent<PauseUnexploredCreature>(), nullptr);
    // The holder knows its creatures as its children, so it could not hold them again if the load
    // lost this link.
    EXPECT_EQ(creature->GetTransform()->GetParent(), holder->GetTransform());
    EXPECT_FALSE(creature->IsActiveSelf()) << "held again by the loaded behaviour";
    // A full frame with the cell still hidden: the creature must not slip out after loading.
    Step();
    EXPECT_FALSE(creature->IsActiveSelf());

    Hide(vec2i(3, 1), false);
    Step();
    EXPECT_TRUE(creature->IsActiveSelf());
    Step();
    // Null here means no holder of that name is left, neither a loaded one nor an original.
    EXPECT_EQ(find("monster_wrapper"), nullptr);
}
