// Interface of a behaviour that shows a hint text over its object.
// Stand-in: the interface alone; the hint's box and drawing come with the UI layout behaviours.
#pragma once

#include <string>

class ILayoutHint
{
public:
    virtual ~ILayoutHint() = default;
    // Sets the text shown (narrow, UTF-8); an empty text hides the hint.
    virtual void SetHintText(const std::string& text) = 0;
};
