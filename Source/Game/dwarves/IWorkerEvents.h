// What the dwarves put into the game's event log: an entry of a kind that points at a cell.
// The running game registers it while it lives; without it nothing is logged.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class Worker;

class IWorkerEvents
{
public:
    // A dwarf died (a death event), and a hero died.
    static constexpr int32_t kDeathEvent = 18;
    static constexpr int32_t kHeroDeathEvent = 43;
    // No living dwarf could reach a job.
    static constexpr int32_t kJobUnreachableEvent = 20;

    virtual ~IWorkerEvents() = default;
    virtual void AddEvent(int32_t kind, const vec2i& cell) = 0;
    // The number of living dwarves changed (the population display is refreshed).
    virtual void OnPopulationChanged() {}
    // The dwarf's health or satiety moved by 0.1 or more since it last told (the HUD's hearts of
    // the dwarf it shows are refreshed).
    virtual void OnVitalsChanged(Worker* dwarf) { (void)dwarf; }

    // The registered host, or null.
    static IWorkerEvents* Get() { return s_host; }
    static void Set(IWorkerEvents* host) { s_host = host; }

private:
    static inline IWorkerEvents* s_host = nullptr;
};
