// The view zoom singleton, its detail tests, and its link to the core's box outlines.
#include "Source/Game/render/Scale.h"

#include "Source/Game/saves/GameSettings.h"
#include "core/BBox.h"

#include <algorithm>

float Scale::GetZoom() { return Instance()->GetCurrentZoom(); }

void Scale::SetIndex(int32_t index)
{
    if (index >= 0 && index < kZoomCount)
        m_index = index;
}

void Scale::SetZoomEntry(int32_t index, float zoom)
{
    if (index >= 0 && index < kZoomCount)
        m_zoomTable[static_cast<size_t>(index)] = zoom;
}

bool Scale::IsDetailForced() const { return m_forceDetail || GameSettings::IsDetailDegradationDisabled(); }

bool Scale::IsCloseZoom() const { return IsDetailForced() || GetCurrentZoom() > kCloseZoomAbove; }

bool Scale::IsDetailVisible() const { return IsDetailForced() || GetCurrentZoom() > kDetailZoomAbove; }

bool Scale::IsFarZoom() const { return !IsDetailForced() && GetCurrentZoom() <= kDetailZoomAbove; }

vec2f FitSizeToSide(const vec2f& size, float side)
{
    const float larger = std::max(size.x, size.y);
    // A size without extent has no side to fit; dividing by it would give infinities.
    if (!(larger > 0.0f))
        return size;
    const float factor = side / larger;
    return vec2f(size.x * factor, size.y * factor);
}

namespace
{
// Core cannot see the game, so the game hands it the zoom at program start.
const bool s_zoomLinked = (BBox::SetZoomSource(&Scale::GetZoom), true);
} // namespace

float Scale::GetZoomEntry(int32_t index) const
{
    return index >= 0 && index < kZoomCount ? m_zoomTable[static_cast<size_t>(index)] : 0.0f;
}
