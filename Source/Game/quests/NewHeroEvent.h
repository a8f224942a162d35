// The event log's notice that a new hero statue is on sale: an entry of the statue's event kind,
// posted with its own flag set, which opening it clears.
// Stand-in: removing the hero notices (kinds 34 to 43) and opening the shop when the player opens
// the entry come with the quests and the menus.
#pragma once

#include "Source/Game/quests/InfoEvent.h"

class NewHeroEvent : public InfoEvent
{
public:
    NewHeroEvent(int32_t kind, const vec2i& cell) : InfoEvent(kind, cell) {}

    void Activate() override { m_flag = false; }
    bool IsFlagged() const { return m_flag; }

    // Posts a notice of the named kind (kind 0 when no kind bears the name) at (0, 0).
    static void Post(const String& kindName);

private:
    bool m_flag = true;
};
