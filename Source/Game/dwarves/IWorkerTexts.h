// What the dwarves show through the heads-up display above them: floating texts over a dwarf.
// The running game registers it while it lives; without it nothing is shown.
#pragma once

#include "core/Color4i.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <string>

class IWorkerTexts
{
public:
    virtual ~IWorkerTexts() = default;
    // A text that rises over the world point in the colour; the shown text (its owner keeps it
    // until it replaces it), or null when nothing is shown.
    virtual Ref<ReferenceCount> ShowRisingText(const vec2f& at, const std::u16string& text, const Color4i& colour) = 0;
    // Moves a shown text's start to the world point (it goes on rising from there); false once
    // the text has finished, when its owner lets it go.
    virtual bool FollowText(ReferenceCount& shown, const vec2f& at)
    {
        (void)shown;
        (void)at;
        return false;
    }

    // The registered host, or null.
    static IWorkerTexts* Get() { return s_host; }
    static void Set(IWorkerTexts* host) { s_host = host; }

private:
    static inline IWorkerTexts* s_host = nullptr;
};
