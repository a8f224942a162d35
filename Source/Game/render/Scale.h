// The view zoom: a table of zoom factors, the index of the current one, and the zoom tests that
// decide how much detail the drawing passes spend.
#pragma once

#include "core/Singleton.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>

class Scale : public IInstance<Scale>
{
public:
    static constexpr int32_t kZoomCount = 6;
    // Entry 5 is the live zoom: the game's camera and zoom animation write every new zoom there
    // and select it.
    static constexpr int32_t kLiveZoomIndex = 5;
    // Close zoom (small decorations, lit corners at full resolution) needs a zoom above this.
    static constexpr float kCloseZoomAbove = 0.59f;
    // Detail is drawn at a zoom above this; at or below it the view is far.
    static constexpr float kDetailZoomAbove = 0.4f;

    // The current zoom factor of the one instance, created on first use.
    static float GetZoom();

    float GetCurrentZoom() const { return m_zoomTable[static_cast<size_t>(m_index)]; }
    int32_t GetIndex() const { return m_index; }
    // Out-of-range indices are ignored.
    void SetIndex(int32_t index);
    void SetZoomEntry(int32_t index, float zoom);
    // The zoom of an entry; 0 for an index out of range.
    float GetZoomEntry(int32_t index) const;

    // Forcing detail (a debug key) makes the view answer as at full detail whatever the zoom, as
    // does the setting "game/disable_detail_degradation".
    void SetForceDetail(bool force) { m_forceDetail = force; }
    bool IsForceDetail() const { return m_forceDetail; }
    // True when forced, else when the zoom is above 0.59.
    bool IsCloseZoom() const;
    // True when forced, else when the zoom is above 0.4.
    bool IsDetailVisible() const;
    // False when forced, else when the zoom is at most 0.4.
    bool IsFarZoom() const;

private:
    bool IsDetailForced() const;

    std::array<float, kZoomCount> m_zoomTable{1.0f, 1.5f, 0.8f, 0.3f, 5.0f, 1.0f};
    int32_t m_index = 0;
    bool m_forceDetail = false;
};

// The size scaled so that its larger side equals side, keeping its aspect; (0, 0) stays (0, 0).
vec2f FitSizeToSide(const vec2f& size, float side);
