// Shows or hides configured slots of the object's skeleton when the object starts: a "show"
// entry shows each of its slots with its chance, any other entry hides its slots.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class SpineSlotsVisibilityBehaviour : public GameBehaviour
{
public:
    // For each child of "slots": its comma-separated "slots" shown (element "show", each slot
    // drawing its own chance against "chance", 1 always showing) or hidden (any other element).
    // Nothing without a skeleton that loads.
    void Start() override;
};
