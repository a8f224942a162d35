// The grid's resource passes: the markers of resource clusters seen from far out, and the sparkle
// over glowing resource blocks, a "res_glow" emitter per cell requested by the grid pass every
// frame the cell is drawn, made no more often than the glow cooldown allows, and dropped as soon
// as a frame passes without a request or its cell leaves the view.
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/Color4i.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr int32_t kGlowLayer = 81;
// Seconds before another glow may be made.
constexpr float kGlowCooldown = 0.5f;
const std::string kGlowEmitter = "res_glow";
constexpr int32_t kMarkerLayer = 98;
// A marker's icon is this many pixels; its background square 1.3 times that.
constexpr float kMarkerPixels = 40.0f;
constexpr float kMarkerBackground = 1.3f;
// Markers show below this zoom, or up to the second in a biome level.
constexpr float kMarkerZoom = 0.37f;
constexpr float kMarkerZoomBiome = 0.45f;
} // namespace

void World::DrawResourceMarkers()
{
    const float z = Scale::GetZoom();
    if (m_frame->resourceMarkers.empty() || !(z > 0.0f) ||
        !(z < kMarkerZoom || (GameSession::IsBiome() && z <= kMarkerZoomBiome)))
        return;
    const float i = kMarkerPixels / z;
    const float s = static_cast<float>(m_grid.cellSize);
    const Frustum* frustum = Frustum::Instance();
    Render* render = Render::Instance();
    const Color4i white(255, 255, 255, 255);
    for (const WorldResourceMarker& marker : m_frame->resourceMarkers)
    {
        if (marker.removed || !frustum->IsCellVisible(vec2i(marker.x, marker.y)))
            continue;
        const vec2f p(m_view.cameraOffset.x + static_cast<float>(marker.x) * s + s / 2,
                      m_view.cameraOffset.y + static_cast<float>(marker.y) * s + s / 2);
        const float side = kMarkerBackground * i;
        render->PushSquareTexture(kMarkerLayer, p - vec2f(side, side) * 0.5f, side, m_visuals->markerImages[2], white);
        const VoduvResource* resource = GetResource(marker.resourceIndex);
        qoMPImage* icon = resource ? resource->GetImage(0) : nullptr;
        if (!icon || !icon->Precache())
            continue;
        const vec2i own = icon->GetSize();
        const float larger = static_cast<float>(std::max(own.x, own.y));
        if (larger <= 0.0f)
            continue;
        const vec2f size(static_cast<float>(own.x) * i / larger, static_cast<float>(own.y) * i / larger);
        render->PushTexture(kMarkerLayer, p - vec2f(i, i) * 0.5f, size, false, icon->GetHandle(), true, 0.0f, white);
    }
}

void World::RequestResourceGlow(const vec2f& cellPoint)
{
    // Far values and NaN make no cell.
    if (!(std::fabs(cellPoint.x) < 1.0e9f && std::fabs(cellPoint.y) < 1.0e9f))
        return;
    const int32_t x = static_cast<int32_t>(std::floor(cellPoint.x + 0.5f));
    const int32_t y = static_cast<int32_t>(std::floor(cellPoint.y + 0.5f));
    WorldFrameState& frame = *m_frame;
    for (WorldResourceGlow& glow : frame.resourceGlows)
        if (glow.x == x && glow.y == y)
        {
            glow.requested = 1;
            return;
        }
    if (frame.glowCooldown > 0.0f)
        return;
    WorldResourceGlow glow;
    glow.x = x;
    glow.y = y;
    glow.requested = 1;
    if (engParticleManager* particles = engParticleManager::Instance())
        glow.emitter.reset(particles->GetEmitter(kGlowEmitter));
    const float s = static_cast<float>(m_grid.cellSize);
    if (glow.emitter)
        glow.emitter->Start(vec2f((static_cast<float>(x) + 0.5f) * s, (static_cast<float>(y) + 0.5f) * s));
    frame.resourceGlows.push_back(std::move(glow));
    frame.glowCooldown = kGlowCooldown;
}

void World::DrawResourceGlows()
{
    std::vector<WorldResourceGlow>& glows = m_frame->resourceGlows;
    if (glows.empty() || !Scale::Instance()->IsDetailVisible())
        return;
    const Frustum* frustum = Frustum::Instance();
    const float s = static_cast<float>(m_grid.cellSize);
    Render* render = Render::Instance();
    size_t i = 0;
    while (i < glows.size())
    {
        WorldResourceGlow& glow = glows[i];
        if (glow.requested && frustum->IsCellVisible(vec2i(glow.x, glow.y)))
        {
            if (glow.emitter)
            {
                // Snapped to whole pixels.
                const float z = Scale::GetZoom();
                const vec2f at(std::floor((m_view.cameraOffset.x + static_cast<float>(glow.x) * s) * z + 0.5f) / z,
                               std::floor((m_view.cameraOffset.y + static_cast<float>(glow.y) * s) * z + 0.5f) / z);
                render->PushParticleEmitter(kGlowLayer, at, s, glow.emitter.get(), Color4i(255, 255, 255, 255), false);
            }
            ++i;
            continue;
        }
        // Stopped and deleted with its record; the last record takes its place.
        if (glow.emitter)
            glow.emitter->Stop(0);
        if (i + 1 < glows.size())
            glows[i] = std::move(glows.back());
        glows.pop_back();
    }
}
