// The yak: a large grazing animal that fights back when attacked.
// Stand-in: only what the cave beast builds on, a sheep with the yak's parameters, frame and
// strike; the yak's own grazing, herd and record come with the creature species of subsystem 21.
#pragma once

#include "Source/Game/races/Sheep.h"

class Yak : public Sheep
{
public:
    Yak(World* world, const String& kindName);

    // The sheep's keys.
    TiXmlElement* LoadParams() override;
    // The sheep's frame.
    void Update(float dt) override;
    // One blow at the current target: the hit sound ("sounds/hit") at the yak and the yak's
    // attack as damage to the target. Nothing without a target.
    virtual void StrikeTarget();
};
