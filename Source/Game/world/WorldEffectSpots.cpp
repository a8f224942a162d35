// The world's effect spots (WorldEffectSpots): cells that show a looping particle effect of their
// kind, played while the cell is in view and stopped as soon as it leaves it.
#include "Source/Game/world/WorldEffectSpots.h"

#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldFrameState.h"

#include <array>

namespace
{
// The effects sit above the blocks and the entities.
constexpr int32_t kEffectSpotLayer = 97;
constexpr std::array<const char*, 5> kTreeAreaEffects = {"area_voduv_tree2", "area_voduv_tree1", "area_voduv_tree5",
                                                         "area_voduv_tree4", "area_voduv_tree3"};
constexpr const char* kLightEffect = "spell_light";

void StopSpotEffect(WorldEffectSpot& spot)
{
    if (spot.effect < 0)
        return;
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Stop(spot.effect);
    spot.effect = -1;
}
} // namespace

const char* WorldEffectSpots::GetName(int32_t kind)
{
    if (kind >= 0 && static_cast<size_t>(kind) < kTreeAreaEffects.size())
        return kTreeAreaEffects[static_cast<size_t>(kind)];
    return kLightEffect;
}

size_t WorldEffectSpots::Add(const CellPos& cell, int32_t kind)
{
    WorldEffectSpot spot;
    spot.x = cell.x;
    spot.y = cell.y;
    spot.kind = kind;
    m_spots.push_back(spot);
    return m_spots.size() - 1;
}

void WorldEffectSpots::SetActive(size_t index, bool active)
{
    if (index >= m_spots.size())
        return;
    m_spots[index].active = active ? 1 : 0;
    // The pass looks only at active spots: an effect left running would never be stopped.
    if (!active)
        StopSpotEffect(m_spots[index]);
}

void WorldEffectSpots::RemoveAll()
{
    for (WorldEffectSpot& spot : m_spots)
        StopSpotEffect(spot);
    m_spots.clear();
}

void WorldEffectSpots::Show(const Frustum& frustum, int32_t cellSize)
{
    Effecter* effects = Effecter::InstanceIfExists();
    if (m_spots.empty() || !effects)
        return;
    const float s = static_cast<float>(cellSize);
    for (WorldEffectSpot& spot : m_spots)
    {
        if (!spot.active)
            continue;
        const bool visible = frustum.IsCellVisible(vec2i(spot.x, spot.y));
        if (visible && spot.effect < 0)
        {
            const vec2f centre((static_cast<float>(spot.x) + 0.5f) * s, (static_cast<float>(spot.y) + 0.5f) * s);
            // Looping, not culled (the pass stops it out of view), not dimmed by the light.
            spot.effect = effects->Play(GetName(spot.kind), &centre, true, false, 0.0f, kEffectSpotLayer, 0.0f, false,
                                        false, 0.0f, 0.0f);
        }
        else if (!visible && spot.effect >= 0)
            StopSpotEffect(spot);
    }
}

const char* World::GetEffectSpotName(int32_t kind) { return WorldEffectSpots::GetName(kind); }
size_t World::AddEffectSpot(const CellPos& cell, int32_t kind) { return m_frame->effectSpots.Add(cell, kind); }
void World::SetEffectSpotActive(size_t index, bool active) { m_frame->effectSpots.SetActive(index, active); }
void World::RemoveEffectSpots() { m_frame->effectSpots.RemoveAll(); }

void World::DrawEffectSpots()
{
    // The frustum is asked for only when there is something to show.
    if (!m_frame->effectSpots.empty() && Effecter::InstanceIfExists())
        m_frame->effectSpots.Show(*Frustum::Instance(), m_grid.cellSize);
}
