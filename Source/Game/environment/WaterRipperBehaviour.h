// Periodic ripples on the animated surfaces near its object: the sea's back surfaces carry one,
// and so does the kraken. Its owners attach it together with its configuration.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class WaterRipperBehaviour : public GameBehaviour
{
public:
    struct Settings
    {
        // World units (the configured "width" times the cell size).
        float width = 0.0f;
        float velocity = -10.0f;
        float interval = 5.0f;
        float intervalVariance = 0.5f;
        // World units of vertical reach.
        float searchRadius = 10.0f;
        bool useAllArea = false;
    };

    // "width" (cells, 1), "velocity" (-10), "interval" (seconds, 5), "interval_variance" (share of
    // the interval, 0.5), "search_radius" (cells, 10), "use_all_area" ("true"); 0 counts as absent.
    void Awake() override;
    // At the end of each interval (interval +- half its variance share, at random) splashes every
    // surface within the vertical reach at the ripper's column (or a random point of the surface).
    void Update(float dt) override;

    const Settings& GetSettings() const { return m_settings; }
    float GetTimer() const { return m_timer; }

private:
    Settings m_settings;
    float m_timer = 0.0f;
};
