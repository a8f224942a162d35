// The view zoom: a table of zoom factors and the index of the current one.
#pragma once

#include "core/Singleton.h"

#include <array>
#include <cstdint>

// Stand-in: holds the zoom table and current index, gives the current factor, and keeps the
// force-detail flag with the two detail tests; the settings that choose the table come with the
// rendering.
class Scale : public IInstance<Scale>
{
public:
    static constexpr int32_t kZoomCount = 6;
    // Entry 5 is the live zoom that the game's camera writes.
    static constexpr int32_t kLiveZoomIndex = 5;

    // The current zoom factor of the one instance, created on first use.
    static float GetZoom();

    float GetCurrentZoom() const { return m_zoomTable[static_cast<size_t>(m_index)]; }
    int32_t GetIndex() const { return m_index; }
    // Out-of-range indices are ignored.
    void SetIndex(int32_t index);
    void SetZoomEntry(int32_t index, float zoom);
    float GetZoomEntry(int32_t index) const;

    // Details are drawn whatever the zoom while the flag is set.
    void SetForceDetail(bool force) { m_forceDetail = force; }
    bool IsForceDetail() const { return m_forceDetail; }
    // True when details are forced or the zoom is above 0.4.
    bool IsDetailVisible() const { return m_forceDetail || GetCurrentZoom() > kFarZoom; }
    // False when details are forced, else true at a zoom of 0.4 or less.
    bool IsFarZoom() const { return !m_forceDetail && GetCurrentZoom() <= kFarZoom; }
    static constexpr float kFarZoom = 0.4f;

private:
    std::array<float, kZoomCount> m_zoomTable{1.0f, 1.5f, 0.8f, 0.3f, 5.0f, 1.0f};
    int32_t m_index = 0;
    bool m_forceDetail = false;
};
