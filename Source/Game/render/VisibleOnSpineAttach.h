// Shows the child objects of its object only while a named slot of the object's skeleton holds
// an attachment (a lantern shown while the hand holds one), checked once a second.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"

class VisibleOnSpineAttach : public TaskBehaviour
{
public:
    static constexpr int kCheckMilliseconds = 1000;

    // Schedules the check a second from now; it then repeats every second.
    void Start() override;

    // Whether the slot named by "slot" (letter case ignored; the last slot of that name decides)
    // holds an attachment; false without a skeleton. Every child object is made active or
    // inactive by the answer.
    void Check();
};
