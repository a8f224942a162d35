// Interface of a behaviour that shows a hint text over its object (LayoutHintBehaviour): other
// behaviours of the object set the tooltip's text through it.
#pragma once

#include <string>

class ILayoutHint
{
public:
    virtual ~ILayoutHint() = default;
    // Sets the text shown (narrow, UTF-8); an empty box text shows an empty tooltip.
    virtual void SetHintText(const std::string& text) = 0;
};
