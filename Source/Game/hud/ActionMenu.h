// The context action menu of a target in the world.
// Stand-in: a menu with no items that answers closed at its first update; the items, their
// execution and drawing come with the heads-up display.
#pragma once

#include "core/ReferenceCount.h"
#include "core/UpdateTrace.h"

class ActionMenu : public ReferenceCount
{
public:
    // True when the menu is done and can go.
    bool Update(float dt)
    {
        UpdateTrace::Record("ActionMenu", dt);
        return true;
    }
};
