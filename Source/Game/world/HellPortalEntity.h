// A portal placed in the world at night: it goes away once day has come.
#pragma once

#include "Source/Game/items/ItemEntity.h"

class HellPortalEntity : public ItemEntity
{
public:
    // Once a second: by day (the current world's day phase 0) the portal sets its remove mark.
    void UpdateOnceASecond(float dt) override;
};
