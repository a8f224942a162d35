// The "task_new" entry of the event log: a task became active. Its new byte is its validity until
// the player clicks it, which opens the diary on its quest page.
#pragma once

#include "Source/Game/quests/InfoEvent.h"

#include <cstdint>

class NewQuestEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 7;
    NewQuestEvent() : InfoEvent(kKind, vec2i(0, 0)) {}

    bool IsNew() const { return m_new != 0; }
    bool IsValid() const override { return m_new != 0; }
    // Any newer "task_new" event replaces this one.
    bool IsSameAs(const InfoEvent& other) const override { return other.GetKind() == kKind; }
    void Activate() override;

private:
    uint8_t m_new = 1;
};
