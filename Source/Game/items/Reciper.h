// The recipe book: the recipes' progress and the technology tree.
// Stand-in: the saved record of a book without progress; the counters and the technology tree
// come with the items.
#pragma once

#include "core/Singleton.h"

class IByteStream;

class Reciper : public IInstance<Reciper>
{
public:
    // The skill-scroll drop, dug-resource, sandbox group, sandbox upper-group and recipe drop
    // counters (int32 each), then the technology byte: 1 in a technology-tree game, followed by
    // the number of node records (0: the tree is not built yet). False when a write failed.
    bool SaveState(IByteStream& stream, bool technologyTree) const;
};
