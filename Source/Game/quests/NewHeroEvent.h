// The event log's notice that a new hero statue is on sale: an entry of the statue's event kind
// (34 to 43), whose new byte is its validity until the player clicks it; the click removes every
// hero notice and opens the shop.
#pragma once

#include "Source/Game/quests/InfoEvent.h"

class NewHeroEvent : public InfoEvent
{
public:
    static constexpr int32_t kFirstHeroKind = 34;
    static constexpr int32_t kLastHeroKind = 43;

    NewHeroEvent(int32_t kind, const vec2i& cell) : InfoEvent(kind, cell) {}
    bool IsValid() const override { return m_flag; }
    void OnClick() override;
    bool IsFlagged() const { return m_flag; }
    // The kind whose name is the given one without regard to case; 0 when none.
    static int32_t KindByName(const String& name);
    // Posts a notice of the named kind (kind 0 when no kind bears the name) at (0, 0).
    static void Post(const String& kindName);

private:
    bool m_flag = true;
};
