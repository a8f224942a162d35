// A spring block.
#include "Source/Game/world/SpawnWater.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <climits>
#include <cmath>

namespace
{
// The first wait is random below this; a stopped drip waits the pause plus such a share.
constexpr float kSpringRandomWait = 4.0f;
constexpr float kSpringPause = 3.0f;
// Water above this many fifths in the cell below stops the drip.
constexpr int32_t kSpringFullFifths = 4;
// A cell with this flag starts no drip; one already playing is not stopped by it.
constexpr uint16_t kSpringHiddenFlag = 0x2;
// The fade of a drip stopped with its block.
constexpr int32_t kSpringStopFade = 40;
constexpr int32_t kSpringStopSeconds = 3;
} // namespace

// The random first wait lets springs created together start at different times.
SpawnWater::SpawnWater(const CellPos& cell, int32_t blockType)
    : BlockInstance(cell, blockType), m_waitTimer(Random::Float() * kSpringRandomWait)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const BlockType* type = world ? world->GetBlockType(blockType) : nullptr;
    if (type && type->properties.HasFlag(Prop_spawn_water))
    {
        const float amount = type->properties.GetFloat(Prop_spawn_water, 0.0f, static_cast<float>(kDefaultAmount));
        // Converting a float outside the integer range is undefined, so the ends are caught first.
        // INT_MAX becomes 2147483648 as a float, which no longer fits, hence the test includes
        // equality. A value that is not finite leaves the default amount.
        if (std::isfinite(amount))
            m_amount = amount <= static_cast<float>(INT_MIN)   ? INT_MIN
                       : amount >= static_cast<float>(INT_MAX) ? INT_MAX
                                                               : static_cast<int32_t>(amount);
    }
}

SpawnWater::~SpawnWater()
{
    if (m_effect != -1)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->StopWithFade(m_effect, kSpringStopFade, kSpringStopSeconds);
}

void SpawnWater::Update(float dt)
{
    if (m_effect == -1 && m_waitTimer > 0.0f)
        m_waitTimer -= dt;
}

// Moves between three states: waiting, which Update counts down, starting the effect, and
// dripping. A start ends the tick, so the first unit falls on a later one.
void SpawnWater::Tick(float elapsed)
{
    World* current = CurrentWorld;
    const IGameWorld* world = IGameWorld::Of(current);
    if (!world || m_waitTimer > 0.0f)
        return;
    const BlockType* type = world->GetBlockType(m_blockType);
    if (m_effect == -1)
    {
        if (world->TestCellFlags(m_cell.x, m_cell.y, kSpringHiddenFlag) || !type ||
            !type->HasProperty(Prop_spawn_water))
            return;
        const float size = static_cast<float>(world->GetCellSize());
        const vec2f centre(static_cast<float>(m_cell.x) * size + size / 2.0f,
                           static_cast<float>(m_cell.y) * size + size / 2.0f);
        // Without an effect system the index stays -1 and the next tick tries again; no water is
        // given until an effect plays.
        if (Effecter* effects = Effecter::InstanceIfExists())
            m_effect =
                effects->Play(kDripEffect, &centre, true, false, 0.0f, kDripLayer, 0.0f, true, false, 0.0f, 0.0f);
        return;
    }
    const CellPos below{m_cell.x, m_cell.y + 1};
    if (IWorldEnvironment::Get().GetWaterLevel(*current, below) > kSpringFullFifths ||
        world->IsCellBlockedAt(below.x, below.y))
    {
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(m_effect);
        // The index must return to -1, or Update would not count the new wait down. The amount and
        // the drip timer are kept, so the spring resumes where it stopped.
        m_effect = -1;
        m_waitTimer = kSpringPause + Random::Float() * kSpringRandomWait;
        return;
    }
    m_dripTimer -= elapsed;
    // The timer begins at -1, so the first dripping tick gives a unit at once. It is set anew
    // rather than added to, so a long tick still gives one unit at most. A spent spring keeps its
    // effect but adds nothing.
    if (m_dripTimer <= 0.0f && m_amount > 0)
    {
        m_dripTimer = type ? type->properties.GetFloat(Prop_time, 0.0f, kDefaultDripTime) : kDefaultDripTime;
        IWorldEnvironment::Get().QueueUnitAboveColumn(*current, below);
        --m_amount;
    }
}

// The call is made with whatever amount is left, even 0.
bool SpawnWater::OnCrash(const CellPos& cell)
{
    (void)cell;
    if (World* world = CurrentWorld)
        IWorldEnvironment::Get().AddWaterSource(*world, m_cell, m_amount);
    return true;
}
