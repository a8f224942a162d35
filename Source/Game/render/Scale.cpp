// The view zoom singleton and its link to the core's box outlines.
#include "Source/Game/render/Scale.h"

#include "core/BBox.h"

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

namespace
{
// Core cannot see the game, so the game hands it the zoom at program start.
const bool s_zoomLinked = (BBox::SetZoomSource(&Scale::GetZoom), true);
} // namespace

float Scale::GetZoomEntry(int32_t index) const
{
    return index >= 0 && index < kZoomCount ? m_zoomTable[static_cast<size_t>(index)] : 0.0f;
}
