// The visits of destroyed houses.
// Stand-in: the saved record of an empty history; the visits come with the buildings.
#pragma once

#include "core/Singleton.h"

class IByteStream;

class CrashVisitHistory : public IInstance<CrashVisitHistory>
{
public:
    // The number of entries (0: none are kept yet), then the end marker 0x7FFFFFFF. False when a
    // write failed.
    bool SaveState(IByteStream& stream) const;
};
