// The "task_new" entry of the event log: a task became active. Its new byte is its validity until
// the player clicks it, which opens the diary on its quest page; any newer one replaces it.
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
    bool Equals(const InfoEvent& other) const override
    {
        (void)other;
        return true;
    }
    void OnClick() override;

private:
    uint8_t m_new = 1;
};
