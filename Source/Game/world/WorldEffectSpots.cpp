// The world's effect spots: cells that show a looping particle effect of their kind, played while
// the cell is in view and stopped as soon as it leaves it, so that effects far off the screen
// cost nothing.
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

const char* World::GetEffectSpotName(int32_t kind)
{
    if (kind >= 0 && static_cast<size_t>(kind) < kTreeAreaEffects.size())
        return kTreeAreaEffects[static_cast<size_t>(kind)];
    return kLightEffect;
}

size_t World::AddEffectSpot(const CellPos& cell, int32_t kind)
{
    WorldEffectSpot spot;
    spot.x = cell.x;
    spot.y = cell.y;
    spot.kind = kind;
    m_frame->effectSpots.push_back(spot);
    return m_frame->effectSpots.size() - 1;
}

void World::SetEffectSpotActive(size_t index, bool active)
{
    std::vector<WorldEffectSpot>& spots = m_frame->effectSpots;
    if (index >= spots.size())
        return;
    spots[index].active = active ? 1 : 0;
    // The pass looks only at active spots: an effect left running would never be stopped.
    if (!active)
        StopSpotEffect(spots[index]);
}

void World::RemoveEffectSpots()
{
    for (WorldEffectSpot& spot : m_frame->effectSpots)
        StopSpotEffect(spot);
    m_frame->effectSpots.clear();
}

void World::DrawEffectSpots()
{
    std::vector<WorldEffectSpot>& spots = m_frame->effectSpots;
    Effecter* effects = Effecter::InstanceIfExists();
    if (spots.empty() || !effects)
        return;
    const Frustum* frustum = Frustum::Instance();
    const float s = static_cast<float>(m_grid.cellSize);
    for (WorldEffectSpot& spot : spots)
    {
        if (!spot.active)
            continue;
        const bool visible = frustum->IsCellVisible(vec2i(spot.x, spot.y));
        if (visible && spot.effect < 0)
        {
            const vec2f centre((static_cast<float>(spot.x) + 0.5f) * s, (static_cast<float>(spot.y) + 0.5f) * s);
            // Looping, not culled (the pass stops it out of view), not dimmed by the light.
            spot.effect = effects->Play(GetEffectSpotName(spot.kind), &centre, true, false, 0.0f, kEffectSpotLayer,
                                        0.0f, false, false, 0.0f, 0.0f);
        }
        else if (!visible && spot.effect >= 0)
            StopSpotEffect(spot);
    }
}
