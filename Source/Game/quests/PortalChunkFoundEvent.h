// The event log's notice that a chunk of the great portal was found: kind 22 at the portal's cell.
// Two such notices at one cell are the same notice.
#pragma once

#include "Source/Game/quests/InfoEvent.h"

class PortalChunkFoundEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 22;

    explicit PortalChunkFoundEvent(const vec2i& cell) : InfoEvent(kKind, cell) {}

    bool Equals(const InfoEvent& other) const override
    {
        const auto* same = dynamic_cast<const PortalChunkFoundEvent*>(&other);
        return same && same->GetCell() == GetCell();
    }
};
