// The event log's notice that a built room with beds broke open: kind 2 ("crash_house") at the
// first place it leaks, valid while its room is not built.
#pragma once

#include "Source/Game/buildings/House.h"
#include "Source/Game/quests/InfoEvent.h"
#include "core/ReferenceCount.h"

class CrashHouseEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 2;

    CrashHouseEvent(House* room, const vec2i& cell) : InfoEvent(kKind, cell), m_room(room) {}

    House* GetRoom() const { return m_room.Get(); }
    bool IsValid() const override { return m_room && !m_room->built; }
    // Two notices of one room are the same notice.
    bool Equals(const InfoEvent& other) const override
    {
        const auto* same = dynamic_cast<const CrashHouseEvent*>(&other);
        return same && same->m_room == m_room;
    }

private:
    Ref<House> m_room;
};
