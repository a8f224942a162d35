// A table block's instance: it only marks the cell as a table, so that the dwarves' take-to-table
// jobs and the rooms' table lists find the tables among the block instances.
#pragma once

#include "Source/Game/world/BlockInstance.h"

#include <cstdint>

class Table : public BlockInstance
{
public:
    Table(const CellPos& cell, int32_t blockType) : BlockInstance(cell, blockType) {}
};
