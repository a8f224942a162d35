// What a dwarf's logic tells the icon over its head: the action it shows, a short text, and
// whether either is shown.
#pragma once

#include "core/BaseString.h"

#include <array>
#include <cstdint>

class IActionUI
{
public:
    virtual ~IActionUI() = default;
    // An index into the action table (0 to 11).
    virtual void SetAction(int32_t actionId) = 0;
    virtual void SetText(const String& text) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetShowText(bool show) = 0;
    // Red, green, blue and alpha in 0..1.
    virtual void SetColor(const std::array<float, 4>& colour) = 0;
};
