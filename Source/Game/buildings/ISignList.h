// The HUD's list of sign texts by cell, as the signs reach it: a sign registers its full text at
// its cell whenever the text is set, and takes its cell out when it goes. The HUD installs the
// list; without one the signs keep their texts to themselves.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <string>

class ISignList
{
public:
    // Sets or replaces the text of the cell.
    virtual void SetSignText(const CellPos& cell, const std::u16string& text) = 0;
    virtual void RemoveSign(const CellPos& cell) = 0;

    static void Set(ISignList* list) { s_list = list; }
    static ISignList* Get() { return s_list; }

protected:
    ~ISignList() = default;

private:
    static inline ISignList* s_list = nullptr;
};
