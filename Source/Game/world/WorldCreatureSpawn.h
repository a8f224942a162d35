// The creature factory that the world asks for the creatures its placed entities name; the
// creature registry registers it. Without one no creature is made.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/BaseString.h"

class WorldCreatureSpawn
{
public:
    using SpawnFn = bool (*)(const String& kind, const CellPos& cell);
    static void Set(SpawnFn fn) { s_spawn = fn; }
    static SpawnFn Get() { return s_spawn; }
    static bool IsSet() { return s_spawn != nullptr; }
    // A creature of the kind at the cell; false when none was made.
    static bool Spawn(const String& kind, const CellPos& cell) { return s_spawn && s_spawn(kind, cell); }

private:
    static inline SpawnFn s_spawn = nullptr;
};
