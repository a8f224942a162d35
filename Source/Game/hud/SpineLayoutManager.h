// The skeletal layouts of the screen.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; the layouts and their resize come with its subsystem.
#pragma once

#include "core/Singleton.h"

class SpineLayoutManager : public IInstance<SpineLayoutManager>
{
public:
    void Update(float dt);
};
