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

    const std::string& GetText() const { return m_text; }
    String GetDescription() const override { return String(m_text.c_str()); }

private:
    std::string m_text;
};
