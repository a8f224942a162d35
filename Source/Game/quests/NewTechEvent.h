// The "new_tech" entry of the event log: a technology opened (raised on a client of a networked
// game). Always valid until it ages out; a click opens the technology tree.
#pragma once

#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/quests/QuestsHost.h"

class NewTechEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 21;
    NewTechEvent() : InfoEvent(kKind, vec2i(0, 0)) {}
    bool IsValid() const override { return true; }
    void OnClick() override { QuestsHost::Get().ShowTechTree(); }
};
