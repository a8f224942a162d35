// The event log's notice of the main warehouse's health: kind 25 ("warehouse_healt") at the
// world's start point, with the share of health left as its text ("75%").
#pragma once

#include "Source/Game/quests/InfoEvent.h"
#include "core/BaseString.h"

#include <string>

class WarehouseHealtEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 25;

    WarehouseHealtEvent(const vec2i& cell, const std::string& text) : InfoEvent(kKind, cell), m_text(text) {}

    // The share of health left ("75%"), shown as the entry's title.
    std::string GetText() const override { return m_text; }

private:
    std::string m_text;
};
