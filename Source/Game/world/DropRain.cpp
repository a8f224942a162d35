// A dripping ceiling.
#include "Source/Game/world/DropRain.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

namespace
{
constexpr const char* kDripEffect = "rain_drop";
constexpr int32_t kDripLayer = 9;
// The first wait is random below this; a stopped drip waits the pause plus such a random share.
constexpr float kDripRandomWait = 4.0f;
constexpr float kDripPause = 3.0f;
// Water above this many fifths below the ceiling stops the drip.
constexpr int32_t kDripStopWater = 1;
} // namespace

DropRain::DropRain(const CellPos& cell, int32_t blockType)
    : BlockInstance(cell, blockType), m_waitTimer(Random::Float() * kDripRandomWait)
{
}

// The effect loops, so it would go on after the block is gone unless stopped here.
DropRain::~DropRain()
{
    if (m_effect != -1)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(m_effect);
}

// Only counts the wait down, and only while no drip runs; Tick acts on the result.
void DropRain::Update(float dt)
{
    if (m_effect == -1 && m_waitTimer > 0.0f)
        m_waitTimer -= dt;
}

// Looks first at whether a running drip must stop, then at whether one may start. A drip stopped
// here gets a new wait of 3 to 7 seconds, so the same call cannot start it again.
void DropRain::Tick(float elapsed)
{
    (void)elapsed;
    World* current = CurrentWorld;
    const IGameWorld* world = IGameWorld::Of(current);
    if (!world || m_waitTimer > 0.0f)
        return;
    if (m_effect != -1)
    {
        bool stop = false;
        // Rows grow downward, so these are the two cells under the ceiling; a water level of 2 in
        // either is enough to stop.
        for (int32_t down = 1; down <= 2; ++down)
        {
            const CellPos c{m_cell.x, m_cell.y + down};
            if (IWorldEnvironment::Get().GetWaterLevel(*current, c) > kDripStopWater ||
                world->IsCellBlockedAt(c.x, c.y))
                stop = true;
        }
        if (stop)
        {
            if (Effecter* effects = Effecter::InstanceIfExists())
                effects->Stop(m_effect);
            m_effect = -1;
            m_waitTimer = kDripPause + Random::Float() * kDripRandomWait;
        }
    }
    // Being hidden only holds back a start; it does not stop a running drip.
    if (m_effect != -1 || m_waitTimer > 0.0f || world->IsCellHidden(m_cell))
        return;
    const BlockType* type = world->GetBlockType(m_blockType);
    if (!type || !type->HasProperty(Prop_drop_rain))
        return;
    const float size = static_cast<float>(world->GetCellSize());
    // The middle of the cell below: with a cell size of 20, cell (3, 5) gives (70, 130).
    const vec2f below(static_cast<float>(m_cell.x) * size + size / 2.0f,
                      static_cast<float>(m_cell.y) * size + size / 2.0f + size);
    m_effect =
        Effecter::Instance()->Play(kDripEffect, &below, true, false, 0.0f, kDripLayer, 0.0f, true, false, 0.0f, 0.0f);
}
