// The world's own work of one frame and the scroll step of its view.
#include "Source/Game/world/World.h"

#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/IWorldJobHooks.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/world/WorldLighting.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/BBox.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/UpdateTrace.h"
#include "framework/engParticleEmitterRef.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace
{
// Seconds between two resource-marker scans.
constexpr float kResourceMarkerPeriod = 10.0f;

// The rows of the lava-bottom heat, counted up from 4 rows above the bottom.
constexpr int32_t kHeatedRows = 4;
// A heated cell catches fire once its reserve would last at most this many seconds.
constexpr float kFireWarningSeconds = 10.0f;
// The effect of a breaking cell, its draw layer and life time.
constexpr const char* kBreakEffect = "tile_break_ground";
constexpr int32_t kBreakEffectLayer = 97;
constexpr float kBreakEffectLife = 3.0f;
// A dig mark not struck for longer than this is done; its shown strength falls at half the
// initial strength a second.
constexpr float kDigMarkIdleSeconds = 3.0f;
constexpr float kShownStrengthRate = 0.5f;
// The box around a cell that must be free of attackable objects before it changes: 60 x 160,
// placed at (x * 60, y * 60 - 60).
constexpr float kGuardBoxWidth = 60.0f;
constexpr float kGuardBoxHeight = 160.0f;
constexpr float kGuardCell = 60.0f;
// The attackable kind that keeps a "need_to_stay" entity in place.
constexpr int32_t kGuardedType = 1;
constexpr float kOneSecond = 1.0f;
// A sound anchor's sound fades out over this many seconds when its anchor goes.
constexpr float kAnchorFadeSeconds = 2.0f;

// The heat a block loses a second in the lowest heated row.
float HeatRate(const BlockType& type)
{
    if (type.HasProperty(Prop_wooden))
        return 0.1f;
    if (type.HasProperty(Prop_stone))
        return 0.033f;
    if (type.HasProperty(Prop_metallic))
        return 0.016f;
    return 0.05f;
}

// The breaking effect at the cell's centre (the half cell in whole units): not looping, culled
// and lit. An effect that cannot be started is noted in the frame state and not asked for again.
void PlayBreakEffect(WorldFrameState& frame, const CellPos& cell, int32_t size)
{
    if (frame.breakEffectMissing)
        return;
    const vec2f centre(static_cast<float>(cell.x * size + size / 2), static_cast<float>(cell.y * size + size / 2));
    if (Effecter::Instance()->Play(kBreakEffect, &centre, false, false, kBreakEffectLife, kBreakEffectLayer, 0.0f, true,
                                   true, 0.0f, 0.0f) < 0)
        frame.breakEffectMissing = true;
}

BBox GuardBox(const CellPos& cell)
{
    BBox box;
    box.SetSize(kGuardBoxWidth, kGuardBoxHeight);
    box.SetPosition(static_cast<float>(cell.x) * kGuardCell, static_cast<float>(cell.y) * kGuardCell - kGuardCell);
    return box;
}
} // namespace

WorldFrameState::WorldFrameState() = default;
WorldFrameState::~WorldFrameState() = default;

void World::Update(float dt)
{
    UpdateTrace::Record("World", dt);
    m_blockEffects->Update(dt);
    if (IsFogOfWar())
    {
        UpdateLavaHeat(dt);
        UpdateDayNight(dt);
    }
    UpdateBlinkMarkers(dt);
    for (BlockType* type : GetAnimatedBlockTypes())
        type->UpdateEffects(dt);
    for (size_t i = 0; i < kWorldEmitterCount; ++i)
        if (engParticleEmitterRef* emitter = GetWorldEmitter(i))
            emitter->Update(dt);

    WorldFrameState& frame = *m_frame;
    frame.glowCooldown -= dt;
    for (WorldResourceGlow& glow : frame.resourceGlows)
    {
        if (glow.emitter)
            glow.emitter->Update(dt);
        glow.requested = 0;
    }
    frame.resourceMarkerTimer -= dt;
    if (!IsResetPending() && frame.resourceMarkerTimer <= 0.0f)
    {
        frame.resourceMarkerTimer = kResourceMarkerPeriod;
        RebuildResourceMarkers();
    }
    UpdateSoundAnchors();
    UpdateCellMarks(dt);
    UpdateTimedRemovals();
    if (!IsResetPending())
        UpdateFallingBlocks(dt);
    UpdateDroppedEntities(dt);
    // The fall checks of this frame were examined above.
    m_falling.GetFallChecks().clear();
    UpdatePlacedEntities(dt);
    if (frame.oneSecondTimer <= 0.0f)
        frame.oneSecondTimer = kOneSecond;
    if (IsFogOfWar())
    {
        Parallax::Instance()->Update(dt);
        if (Trees* trees = GetTrees())
            IWorldEnvironment::Get().UpdateTrees(*trees, dt);
        if (Houses* houses = GetHouses())
            houses->Update(dt);
    }
}

void World::UpdateLavaHeat(float dt)
{
    const int32_t width = m_grid.width;
    const int32_t height = m_grid.height;
    if (width <= 0 || height <= 0 || !FrontBlockHasProperty(width / 2, height - 1, Prop_lava))
        return;
    for (int32_t j = 0; j < kHeatedRows; ++j)
    {
        const int32_t y = height - kHeatedRows - j;
        if (y < 0)
            break;
        for (int32_t x = 0; x < width; ++x)
        {
            WorldCell* cell = GetCell(x, y);
            if (!cell || (cell->flags & CellFlags::kFrontLocked) != 0 || cell->front < 0)
                continue;
            const BlockType* type = GetBlockType(cell->front);
            if (!type || type->HasProperty(Prop_sea_water) || type->HasProperty(Prop_no_break))
                continue;
            const float rate = HeatRate(*type) / static_cast<float>(1 << j);
            cell->burnLeft -= rate * dt;
            if (cell->burnLeft > 0.0f && cell->burnLeft <= rate * kFireWarningSeconds &&
                (cell->flags & CellFlags::kHidden) == 0)
                IWorldEnvironment::Get().StartFire(vec2i(x, y), !type->HasProperty(Prop_metallic));
            if (cell->burnLeft <= 0.0f)
            {
                cell->burnLeft = 1.0f;
                CrashBlock(x, y, -1, 0, 0, false, true);
                IWorldEnvironment::Get().ExtinguishFire(vec2i(x, y));
            }
        }
    }
}

void World::UpdateBlinkMarkers(float dt)
{
    std::vector<WorldBlinkMarker>& markers = m_frame->blinkMarkers;
    for (size_t i = 0; i < markers.size();)
    {
        WorldBlinkMarker& marker = markers[i];
        marker.timeLeft -= dt;
        if (marker.timeLeft <= 0.0f)
        {
            marker.timeLeft = Config::Instance()->blinktime;
            --marker.blinksLeft;
        }
        if (marker.blinksLeft < 1)
        {
            marker = markers.back();
            markers.pop_back();
            continue;
        }
        ++i;
    }
}

void World::UpdateSoundAnchors()
{
    std::vector<WorldSoundAnchor>& anchors = m_frame->soundAnchors;
    for (size_t i = 0; i < anchors.size();)
    {
        WorldSoundAnchor& anchor = anchors[i];
        SoundInstance* sound = anchor.sound.Get();
        const bool fading = sound && sound->IsFading();
        if (Frustum::Instance()->IsCellVisible(vec2i(anchor.x, anchor.y)) && !anchor.release && !fading)
        {
            ++i;
            continue;
        }
        if (sound)
        {
            // An ambient sound shared with another anchor moves there instead of fading.
            const WorldSoundAnchor* other = nullptr;
            if (sound->GetName() == "ambient")
                for (size_t k = 0; k < anchors.size() && !other; ++k)
                    if (k != i && anchors[k].sound.Get() == sound)
                        other = &anchors[k];
            if (other)
            {
                const float size = static_cast<float>(m_grid.cellSize);
                sound->SetPosition(vec2f(static_cast<float>(other->x) * size + size / 2.0f,
                                         static_cast<float>(other->y) * size + size / 2.0f));
            }
            else
                Sounds::Instance()->FadeOutInstance(sound, kAnchorFadeSeconds);
        }
        anchor = std::move(anchors.back());
        anchors.pop_back();
    }
}

void World::UpdateCellMarks(float dt)
{
    CellMarks& marks = m_level.cellMarks;
    const int32_t size = m_grid.cellSize;
    for (size_t i = 0; i < marks.size();)
    {
        CellMark& mark = marks.GetMarks()[i];
        const int32_t gridIndex = marks.GetGridIndices()[i];
        const CellPos cell = m_grid.cells.empty() ? CellPos{0, 0} : IndexToCell(gridIndex);
        if (mark.done)
        {
            ClearCellFlags(cell.x, cell.y, CellFlags::kMarked);
            marks.Remove(gridIndex);
            continue;
        }
        if (mark.breakEffect)
        {
            mark.breakEffect = 0;
            PlayBreakEffect(*m_frame, cell, size);
        }
        if (mark.duration != 0)
        {
            if (static_cast<float>(mark.duration) - (WorldClock - mark.startTime) - 1.0f <= 0.0f)
                mark.done = 1;
        }
        else
        {
            if (mark.strikeDelay > 0.0f)
                mark.strikeDelay -= dt;
            else if (mark.shownStrength > mark.strength)
                mark.shownStrength =
                    std::max(mark.shownStrength - mark.initialStrength * dt * kShownStrengthRate, mark.strength);
            mark.sinceStrike += dt;
            if (mark.sinceStrike > kDigMarkIdleSeconds)
                mark.done = 1;
        }
        ++i;
    }
}

void World::UpdateTimedRemovals()
{
    TimedRemovals& removals = m_level.running.timedRemovals;
    for (size_t i = 0; i < removals.size(); ++i)
    {
        WorldTimedRemoval& removal = removals[i];
        const CellPos cell = m_grid.cells.empty() ? CellPos{0, 0} : IndexToCell(removal.index);
        if (WorldClock > removal.time - 1.0f && !removal.started)
        {
            // The block waits while something that can be hurt stands in its way.
            if (EnemyManager::Instance()->FindLiveInBox(GuardBox(cell), 1u))
                continue;
            removal.started = 1;
            PlayBreakEffect(*m_frame, cell, m_grid.cellSize);
        }
        if (WorldClock > removal.time)
        {
            if (GetFrontBlockIndex(cell.x, cell.y) == removal.blockIndex)
                SetFrontBlock(cell.x, cell.y, -1, false);
            else if (GetBackBlockIndex(cell.x, cell.y) == removal.blockIndex)
                SetBackBlock(cell.x, cell.y, -1);
            removals.RemoveAt(i);
            // At most one removal a frame.
            return;
        }
    }
}

void World::UpdateDroppedEntities(float dt)
{
    std::vector<Ref<DynamicEntity>>& dropped = m_entities->droppedEntities;
    for (size_t i = 0; i < dropped.size();)
    {
        DynamicEntity* entity = dropped[i].Get();
        if (entity->IsActiveSelf())
        {
            entity->Update(dt);
            if (entity->IsDestroyed())
            {
                dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
}

void World::UpdatePlacedEntities(float dt)
{
    WorldFrameState& frame = *m_frame;
    frame.oneSecondTimer -= dt;
    const bool secondDue = frame.oneSecondTimer <= 0.0f;
    // Indexed: an entity's update may append entities.
    std::vector<Ref<ItemEntity>>& placed = m_entities->itemEntities;
    for (size_t i = 0; i < placed.size();)
    {
        ItemEntity* entity = placed[i].Get();
        if (!entity->IsActiveSelf())
        {
            ++i;
            continue;
        }
        entity->Update(dt);
        entity->LateUpdate(dt);
        if (secondDue)
            entity->UpdateOnceASecond(dt);
        entity->SetFrameMark(false);
        if (entity->IsRemoveMarked())
        {
            entity->SetRemovalDelay(entity->GetRemovalDelay() - dt);
            // The last entity takes the removed one's place and has its turn in this frame.
            if (entity->GetRemovalDelay() <= 0.0f && RemoveExpiredEntity(i))
                continue;
        }
        ++i;
    }
}

// Takes the placed entity at the position out of the world once its life has run out; false
// while something it must stay for holds it.
bool World::RemoveExpiredEntity(size_t position)
{
    std::vector<Ref<ItemEntity>>& placed = m_entities->itemEntities;
    const Ref<ItemEntity> entity = placed[position];
    const CellPos cell{entity->GetCellPos().x, entity->GetCellPos().y};
    // An entity that must stay waits while a dwarf stands in its way.
    if (entity->HasProperty(Prop_need_to_stay) &&
        EnemyManager::Instance()->FindLiveOfTypeInBox(GuardBox(cell), kGuardedType))
        return false;
    if (IWorldJobHooks* jobs = IWorldJobHooks::Get())
        jobs->RemoveEntityJob(entity.Get());
    if (const Item* item = entity->GetItem(); item && item->light > 0)
    {
        std::vector<StaticLight>& lights = m_lights->GetStaticLights();
        const auto light = std::find_if(lights.begin(), lights.end(),
                                        [&](const StaticLight& l) { return l.x == cell.x && l.y == cell.y; });
        if (light != lights.end())
            lights.erase(light);
        RebuildStaticLightsTree();
    }
    if (GameSession::IsNetworkGame() && !entity->IsLocalOnly())
        m_edits.entityChanges.push_back(WorldEntityChange{entity->GetIdentifier(), WorldEntityChange::kRemoved});
    if (GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        objects->RemoveObject(entity.Get());
    std::swap(placed[position], placed.back());
    placed.pop_back();
    return true;
}

void World::ApplyPendingScroll()
{
    const vec2f pending = m_view.pendingScroll;
    if (pending.x == 0.0f && pending.y == 0.0f)
        return;
    m_view.scrollTotal = m_view.scrollTotal + pending;
    m_view.previousCameraOffset = m_view.cameraOffset;
    const float zoom = Scale::GetZoom();
    vec2f offset(m_view.cameraOffset.x + pending.x / zoom, m_view.cameraOffset.y + pending.y / zoom);
    if (IsFogOfWar())
    {
        const float cell = static_cast<float>(m_grid.cellSize);
        const float minX = -(cell * static_cast<float>(m_grid.width) - std::floor(m_view.viewSize.x + 0.5f));
        const float minY = -(cell * static_cast<float>(m_grid.height) - std::floor(m_view.viewSize.y + 0.5f));
        offset.x = std::max(std::min(offset.x, 0.0f), minX);
        offset.y = std::max(std::min(offset.y, 0.0f), minY);
    }
    m_view.cameraOffset = offset;
    m_view.pendingScroll = vec2f(0.0f, 0.0f);
}

CellPos World::GetScreenCenterCell() const
{
    const float cell = -static_cast<float>(m_grid.cellSize);
    return CellPos{static_cast<int32_t>(std::floor((m_view.cameraOffset.x - m_view.viewSize.x / 2.0f) / cell + 0.5f)),
                   static_cast<int32_t>(std::floor((m_view.cameraOffset.y - m_view.viewSize.y / 2.0f) / cell + 0.5f))};
}
