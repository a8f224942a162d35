// Where the world reports each recorded dig of the colony: the species that answers deep digging
// installs itself here (how long it needs the dig history kept, and what to do after a dig); until
// it does, the history keeps its own 300 s and nobody listens.
#pragma once

#include <cstdint>

class World;

class IWorldDigListener
{
public:
    // Seconds of dig history the listener reads back.
    using HistorySecondsFn = float (*)();
    // Called after the dig was appended, with the 64-bit network id of the digging object.
    using OnDigFn = void (*)(World& world, uint64_t diggerId);

    static void Install(HistorySecondsFn historySeconds, OnDigFn onDig)
    {
        s_historySeconds = historySeconds;
        s_onDig = onDig;
    }
    static float HistorySeconds() { return s_historySeconds ? s_historySeconds() : 0.0f; }
    static void OnDig(World& world, uint64_t diggerId)
    {
        if (s_onDig)
            s_onDig(world, diggerId);
    }

private:
    static inline HistorySecondsFn s_historySeconds = nullptr;
    static inline OnDigFn s_onDig = nullptr;
};
