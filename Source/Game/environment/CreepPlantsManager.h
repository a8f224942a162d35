// The creeping plants of the world.
// Stand-in: the saved record of an empty set of plant cooldowns; the plants' growth comes with
// the environment.
#pragma once

#include "core/Singleton.h"

class IByteStream;

class CreepPlantsManager : public IInstance<CreepPlantsManager>
{
public:
    // The number of cooldowns (0: none are kept yet), then the end marker 0x7FFFFFFF. False when
    // a write failed.
    bool SaveState(IByteStream& stream) const;
    // The slow update, about once a second with the seconds since the last one. Stand-in: the
    // plants' spreading comes with the environment.
    void Update(float elapsed) { (void)elapsed; }
};
