// Switches its object's animation between named states at random moments.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"

class RandomStateBehaviour : public TaskBehaviour
{
public:
    // Cancels every pending switch, then schedules one repeating switch task per child element
    // of the configuration's "switches" element: from its "state" to its "to" after a random
    // delay within its "interval" (min and max seconds; one number sets both).
    void Awake() override;
};
