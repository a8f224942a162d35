// Where the world reports the blocks its colony breaks: the history of broken cells (kept by the
// buildings) installs itself here; until it does, nobody listens.
#pragma once

#include "Source/Game/world/WorldTypes.h"

class World;

class IWorldCrashHistory
{
public:
    using RecordFn = void (*)(const World& world, const CellPos& cell);

    static void Install(RecordFn record) { s_record = record; }
    static void RecordCrash(const World& world, const CellPos& cell)
    {
        if (s_record)
            s_record(world, cell);
    }

private:
    static inline RecordFn s_record = nullptr;
};
