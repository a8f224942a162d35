// The instances of blocks that act on their surroundings.
#include "Source/Game/world/AffectBlock.h"

#include "Source/Game/world/BlockType.h"
#include "core/PropertyEnum.h"

#include <algorithm>

// Instances join the shared list when made and leave it when destroyed; a unique type's further
// instance was never listed, so the destructor has to search before it erases.
AffectBlock::AffectBlock(const CellPos& cell, const BlockType& type) : BlockInstance(cell, type.id)
{
    if (type.HasProperty(Prop_unique))
        for (const AffectBlock* listed : s_list)
            if (listed->GetBlockType() == type.id)
                return;
    s_list.push_back(this);
}

AffectBlock::~AffectBlock()
{
    if (const auto it = std::find(s_list.begin(), s_list.end(), this); it != s_list.end())
        s_list.erase(it);
}
