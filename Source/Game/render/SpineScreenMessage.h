// The skeletal messages on the screen.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; the messages come with its subsystem.
#pragma once

#include "core/Singleton.h"

class SpineScreenMessage : public IInstance<SpineScreenMessage>
{
public:
    void Update(float dt);
};
