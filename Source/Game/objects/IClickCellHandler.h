// Interface of objects and behaviours that take a click of the player on a world cell.
#pragma once

struct CellPos;

class IClickCellHandler
{
public:
    virtual ~IClickCellHandler() = default;
    // True when the handler consumed the click.
    virtual bool OnClickCell(const CellPos& cell) = 0;
};
