// The tutorial window.
// Stand-in: the per-frame check of the tutorials' start conditions is counted; the tutorials of
// "data/tutorial.xml", their window and their saved record come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>

class TutorialDialog : public Dialog
{
public:
    TutorialDialog() : Dialog(String("tutorial")) {}

    static void UpdateTriggers(int32_t value)
    {
        (void)value;
        ++s_triggerChecks;
    }
    static int GetTriggerChecks() { return s_triggerChecks; }

private:
    static inline int s_triggerChecks = 0;
};
