// The block spawner: first spawn, the once-a-second check of the empty cell, the delayed respawn
// and the clean-up when the anchor block goes.
#include "Source/Game/world/SpawnBlockBehaviour.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>

REGISTER_GAME_BEHAVIOUR(SpawnBlockBehaviour)

namespace
{
// The nearest whole number; values beyond any grid are held far outside it.
int32_t RoundToCell(float v)
{
    const float r = std::floor(v + 0.5f);
    if (!(r > -1.0e9f && r < 1.0e9f))
        return r > 0.0f ? 1000000000 : -1000000000;
    return static_cast<int32_t>(r);
}

// Whole seconds, truncated toward zero and held within a day (a delay from data beyond that is
// no respawn anyone waits for, and the scheduler's clock must not overflow).
int32_t WholeSeconds(float v)
{
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), -86400.0f, 86400.0f));
}
} // namespace

void SpawnBlockBehaviour::Awake()
{
    const vec2f offset = GetParam(HashString("offset")).ToVec2f(',', vec2f(0.0f, 0.0f));
    m_offset = vec2i(RoundToCell(offset.x), RoundToCell(offset.y));
    const String& spawn = GetParam(HashString("spawn"));
    if (!spawn.empty())
    {
        m_spawnNames.clear();
        spawn.Split(',', m_spawnNames);
    }
    m_period = GetParam(HashString("period")).ToVec2f(',', vec2f(0.0f, 0.0f));
    m_spawnOnce = GetParam(HashString("spawn_once")) == "true";
    const String& destroy = GetParam(HashString("destroy"));
    m_destroyMode = destroy == "none" ? kDestroyNone : destroy == "behaviour" ? kDestroyBehaviour : kDestroyObject;
    m_anchorBlock = OwnCellBlock();
}

void SpawnBlockBehaviour::Start()
{
    if (!m_restored)
        Spawn();
    if (m_spawnOnce)
    {
        ApplyDestroyMode();
        return;
    }
    GetScheduler().Schedule([] { return std::chrono::milliseconds(kCheckPeriodMs); },
                            [this](tsc::TaskContext context) {
                                Check();
                                context.Repeat();
                            });
}

void SpawnBlockBehaviour::Check()
{
    CellPos target;
    if (m_spawnPending || m_spawnNames.empty() || !TargetCell(target) ||
        GetWorld()->GetFrontBlockIndex(target.x, target.y) != -1)
        return;
    m_spawnPending = true;
    int32_t low = WholeSeconds(m_period.x);
    int32_t high = WholeSeconds(m_period.y);
    // Bounds given the wrong way round still give a delay between them.
    if (low > high)
        std::swap(low, high);
    const int32_t seconds = std::max(0, Random::Range(low, high));
    GetScheduler().Schedule([seconds] { return std::chrono::seconds(seconds); },
                            [this](tsc::TaskContext) {
                                m_spawnPending = false;
                                Spawn();
                            });
}

void SpawnBlockBehaviour::Spawn()
{
    World* world = GetWorld();
    CellPos target;
    if (!world || m_spawnNames.empty() || !TargetCell(target))
        return;
    const String& name = m_spawnNames[static_cast<size_t>(Random::Int(static_cast<int>(m_spawnNames.size())))];
    BlockType* type = world->FindBlockTypeByName(HashString(name));
    if (!type)
        return;
    if (type->item)
    {
        world->CreateItemEntity(type->item.Get(), target, nullptr, type->id);
        return;
    }
    BlocksManager::Instance()->OnBlockPlaced(target, type->id, false);
    // Placed by its shape: a column, row or wall takes the segment its neighbours give it.
    world->PlaceBlock(target.x, target.y, type->id, true);
}

void SpawnBlockBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    if (m_anchorBlock != -1 && OwnCellBlock() == m_anchorBlock)
        return;
    CellPos target;
    if (World* world = GetWorld(); world && TargetCell(target))
        if (const BlockType* type = world->GetFrontBlock(target.x, target.y))
            if (std::find(m_spawnNames.begin(), m_spawnNames.end(), type->name.Text()) != m_spawnNames.end())
                world->CrashBlock(target.x, target.y, -1, 0, 0, false, true);
    ApplyDestroyMode();
}

bool SpawnBlockBehaviour::LoadState(IByteStream& stream)
{
    m_restored = true;
    return TaskBehaviour::LoadState(stream);
}

void SpawnBlockBehaviour::ApplyDestroyMode()
{
    if (m_destroyMode == kDestroyBehaviour)
        GameBehaviour::Destroy(this);
    else if (m_destroyMode == kDestroyObject)
        GameObject::Destroy(GetOwner());
}

World* SpawnBlockBehaviour::GetWorld() const
{
    const GameObject* owner = GetOwner();
    return owner ? owner->GetWorld() : nullptr;
}

bool SpawnBlockBehaviour::TargetCell(CellPos& out) const
{
    const World* world = GetWorld();
    const Transform* transform = GetTransform();
    if (!world || !transform)
        return false;
    const vec2i& cell = transform->GetCell();
    // Added in 64 bits: a cell near the integer's end plus an offset stays outside the grid.
    const int64_t x = static_cast<int64_t>(cell.x) + m_offset.x;
    const int64_t y = static_cast<int64_t>(cell.y) + m_offset.y;
    if (x < 0 || y < 0 || x >= world->GetWidth() || y >= world->GetHeight())
        return false;
    out = CellPos{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return true;
}

int32_t SpawnBlockBehaviour::OwnCellBlock() const
{
    const World* world = GetWorld();
    const Transform* transform = GetTransform();
    if (!world || !transform)
        return -1;
    const vec2i& cell = transform->GetCell();
    return world->IsInside(cell.x, cell.y) ? world->GetFrontBlockIndex(cell.x, cell.y) : -1;
}
