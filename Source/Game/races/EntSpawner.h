// The ent spawner: one per scene. It sleeps while an ent lives; the dying ent wakes it, it counts
// down the configured number of game days (measured from the phase of the day it last started or
// spawned in), raises the blackboard's "ent_level", brings the next ent back where the first one
// stood and sleeps again.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/Vec2.h"

#include <cstdint>

class EntSpawner : public GameBehaviour
{
public:
    static constexpr const char* kConfigName = "EntSpawner.xml";

    // "interval_days" and "spawn"; the spawner is saveable.
    void Awake() override;
    // The countdown from now; an unset cell takes the first live ent's and the spawner sleeps,
    // a set one (a restored spawner) keeps it counting.
    void Start() override;
    // Counts down while awake; at 0 raises "ent_level", makes the ent and sleeps.
    void Update(float dt) override;
    // The enabled byte, the timer and the cell.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The countdown to the next ent from now: interval days of game days less the time spent in
    // the current phase, with the phase's own term.
    float ComputeInterval() const;
    // The same from its pieces: the day's lengths (day, night, rise and fall), the phase and the
    // seconds spent in it.
    static float ComputeInterval(float intervalDays, float daytime, float nighttime, float risefalltime, int32_t phase,
                                 float spentInPhase);

    float GetTimer() const { return m_timer; }
    void SetTimer(float seconds) { m_timer = seconds; }
    const vec2i& GetCell() const { return m_cell; }
    void SetCell(const vec2i& cell) { m_cell = cell; }
    float GetIntervalDays() const { return m_intervalDays; }
    const String& GetSpawnKind() const { return m_spawnKind; }

private:
    float m_timer = 0.0f;
    vec2i m_cell{0, 0};
    float m_intervalDays = 0.0f;
    String m_spawnKind;
};
