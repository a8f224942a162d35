// A block that grows hanging roots below itself.
#include "Source/Game/world/RootsGrowth.h"

#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <array>

namespace
{
// A root grows this many seconds plus a random share after the timer starts.
constexpr float kRootsBaseSeconds = 400.0f;
constexpr int kRootsRandomSeconds = 200;
constexpr std::array<const char*, 3> kHangingRoots = {"down_roots1", "down_roots2", "down_roots3"};
} // namespace

// Only a running timer counts down; -1 marks an idle one and has to stay exactly that for Tick to
// recognise it.
void RootsGrowth::Update(float dt)
{
    if (m_growthTimer != -1.0f)
        m_growthTimer -= dt;
}

void RootsGrowth::Tick(float elapsed)
{
    (void)elapsed;
    World* world = CurrentWorld;
    if (!world)
        return;
    const CellPos below{m_cell.x, m_cell.y + 1};
    if (m_growthTimer == -1.0f)
    {
        const BlockType* under = world->GetFrontBlock(below.x, below.y);
        // An empty cell or a block without "tree_down" below starts the wait.
        if (!under || !under->HasProperty(Prop_tree_down))
            m_growthTimer = kRootsBaseSeconds + static_cast<float>(Random::Int(kRootsRandomSeconds));
    }
    // An idle timer of -1 gets past this test too, so the empty-cell test below must stay to keep
    // a root from replacing a block.
    if (m_growthTimer > 0.0f)
        return;
    // Reset before the checks, so an attempt that fails goes back to a full wait instead of being
    // repeated on every tick.
    m_growthTimer = -1.0f;
    if (!world->IsInside(below) || world->GetFrontBlockIndex(below.x, below.y) != -1)
        return;
    const char* name = kHangingRoots[static_cast<size_t>(Random::Int(static_cast<int>(kHangingRoots.size())))];
    const int32_t index = world->FindBlockTypeIndex(HashString(name));
    if (index < 0)
        return;
    BlocksManager::Instance()->OnBlockPlaced(below, index, false);
    world->PlaceBlock(below.x, below.y, index, true);
}
