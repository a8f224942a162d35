// An entry of the in-game event log: its kind and the cell it points at.
// Stand-in: kind, cell and the activation hook; texts, icons, timing and drawing come with the
// quests.
#pragma once

#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class InfoEvent : public ReferenceCount
{
public:
    InfoEvent(int32_t kind, const vec2i& cell) : m_kind(kind), m_cell(cell) {}
    ~InfoEvent() override = default;

    // Run by the event log when the player opens the entry.
    virtual void Activate() {}
    // Whether the log takes the event for the listed one (and replaces it): the same kind at the
    // same cell here.
    virtual bool IsSameAs(const InfoEvent& other) const { return other.m_kind == m_kind && other.m_cell == m_cell; }

    int32_t GetKind() const { return m_kind; }
    const vec2i& GetCell() const { return m_cell; }

private:
    int32_t m_kind;
    vec2i m_cell;
};

// A creature kind new to the bestiary: kind 15, with its flag byte and no description text.
class NewCreatureEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 15;
    NewCreatureEvent(const vec2i& cell, uint8_t flag) : InfoEvent(kKind, cell), m_flag(flag) {}
    uint8_t GetFlag() const { return m_flag; }

private:
    uint8_t m_flag;
};
