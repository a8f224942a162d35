// The instance of a block that acts on its surroundings (coin devices and the like): it keeps
// itself in one process-wide list that the dwarves and block destruction read.
#pragma once

#include "Source/Game/world/BlockInstance.h"

#include <vector>

class BlockType;

class AffectBlock : public BlockInstance
{
public:
    // Lists itself, unless its type is "unique" and an instance of the same type is listed.
    AffectBlock(const CellPos& cell, const BlockType& type);
    ~AffectBlock() override;

    // The listed instances in the order they were made.
    static const std::vector<AffectBlock*>& GetList() { return s_list; }

private:
    static inline std::vector<AffectBlock*> s_list;
};
