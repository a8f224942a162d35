// An entry of the in-game event log: its kind, the cell it points at (its data and value), how
// long it stays valid and the subject it is about.
// Stand-in: kind, cell, validity, subject and the activation hook; texts, icons and drawing come
// with the quests.
#pragma once

#include "core/BaseString.h"
#include "core/Config.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class GameObject;

class InfoEvent : public ReferenceCount
{
public:
    // The kinds about a dwarf in trouble (hungry, in water, low health), valid for the tuning
    // value "eventvalidtimehunger".
    static constexpr int32_t kFirstTroubleKind = 3;
    static constexpr int32_t kLastTroubleKind = 5;

    InfoEvent(int32_t kind, const vec2i& cell) : m_kind(kind), m_cell(cell)
    {
        if (kind >= kFirstTroubleKind && kind <= kLastTroubleKind)
            if (const Config* config = Config::InstanceIfExists())
                m_validTime = config->eventvalidtimehunger;
    }
    ~InfoEvent() override = default;

    // Whether the event still stands; the log drops one that no longer does.
    virtual bool IsValid() const { return true; }
    // Run by the event log when the player opens the entry.
    virtual void Activate() {}
    // The cell of the subject now; the event's cell for an event without one.
    virtual vec2i GetSubjectCell() const { return m_cell; }
    // Whether the log takes the event for the listed one (and replaces it): the same kind at the
    // same cell here.
    virtual bool IsSameAs(const InfoEvent& other) const { return other.m_kind == m_kind && other.m_cell == m_cell; }
    // The object the event is about; null when none.
    virtual GameObject* GetSubject() const { return nullptr; }
    // The event's own description; empty when the log's text for its kind stands.
    virtual String GetDescription() const { return String(); }

    int32_t GetKind() const { return m_kind; }
    const vec2i& GetCell() const { return m_cell; }
    // Seconds the event stays in the log after it was made; 0 without a limit.
    float GetValidTime() const { return m_validTime; }
    void SetValidTime(float seconds) { m_validTime = seconds; }
    float GetAge() const { return m_age; }
    void AddAge(float dt) { m_age += dt; }

private:
    int32_t m_kind;
    vec2i m_cell;
    float m_validTime = 0.0f;
    float m_age = 0.0f;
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
