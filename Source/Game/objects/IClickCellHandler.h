// Interface of objects and behaviours that take a click of the player on a world cell.
#pragma once

#include <cstdint>

struct CellPos;

class IClickCellHandler
{
public:
    virtual ~IClickCellHandler() = default;
    // A click at the cell with the resource the player has chosen (-1 for none); true when the
    // handler consumed the click.
    virtual bool OnClickCell(const CellPos& cell, int32_t resource) = 0;
};
