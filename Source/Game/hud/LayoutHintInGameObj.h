// The hover hint over objects of the world that the HUD shows on its own layout: built like the
// layout's hint binding (a layout, a prefix of the hint elements' names, a delay in seconds and
// three modes) and fed the pointer events over the world and the frame time. Least form: the
// layout hint's behaviour; what it binds to world objects comes later.
#pragma once

#include "core/ReferenceCount.h"
#include "framework/layout/engLayoutHint.h"

#include <cstdint>
#include <string>

class LayoutHintInGameObj : public ReferenceCount, public engLayoutHint
{
public:
    LayoutHintInGameObj(engLayout* layout, const std::string& prefix, float delay, int32_t showMode,
                        int32_t positionMode, int32_t triggerMode)
        : engLayoutHint(layout, prefix, delay, showMode, positionMode, triggerMode)
    {
    }
};
