// An entry of the in-game event log: its kind (one of the 45 of the kind table), the cell it points
// at, whether it is shown, how long it lives, its grace time once its condition stops holding, its
// priority and counter weight, and the virtual operations its kinds override (validity, click,
// equality, subject, title key, per-frame hook).
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>

class EventsManager;
class GameObject;

class InfoEvent : public ReferenceCount
{
public:
    static constexpr int32_t kKindCount = 45;
    // The kinds about a dwarf in trouble (hungry, in water, low health).
    static constexpr int32_t kFirstTroubleKind = 3;
    static constexpr int32_t kLastTroubleKind = 5;
    // A lifetime of -1: the event never expires by age.
    static constexpr float kNoLifetime = -1.0f;
    static constexpr float kGraceTime = 3.0f;

    // One row of the kind table: the name in the log's layout and in lookups, the tuning value of
    // the lifetime (null: the fixed lifetime) and the sound played when the kind is first shown
    // (null: none).
    struct KindInfo
    {
        const char* name;
        const char* lifetimeKey;
        float fixedLifetime;
        const char* sound;
    };
    // The row of the kind; null outside 0 to 44.
    static const KindInfo* Kind(int32_t kind);
    // The lifetime of the kind from the tuning values; a kind outside the table takes
    // "eventvalidtimebuildhouse".
    static float LifetimeOf(int32_t kind);

    InfoEvent(int32_t kind, const vec2i& cell);
    InfoEvent(int32_t kind, int32_t x, int32_t y) : InfoEvent(kind, vec2i(x, y)) {}
    ~InfoEvent() override = default;

    // Whether the condition the event reports still holds; the base answers the active flag.
    virtual bool IsValid() const { return m_active != 0; }
    // The action when the player clicks the event's kind in the log.
    virtual void OnClick() {}
    // The cell the log moves the camera to; (0, 0) for none. The base answers the stored cell.
    virtual vec2i GetCell() const { return m_cell; }
    // Whether this listed event is replaced by the new one (the log also asks for equal kinds).
    virtual bool Equals(const InfoEvent& other) const
    {
        (void)other;
        return false;
    }
    // The object the event is about; null when none.
    virtual GameObject* GetSubject() const { return nullptr; }
    // The string-table key of the title the log shows for the kind; empty in the base.
    virtual std::string GetText() const { return std::string(); }
    // Called by the log every frame before its own bookkeeping.
    virtual void Update(EventsManager& log, float dt)
    {
        (void)log;
        (void)dt;
    }

    int32_t GetKind() const { return m_kind; }
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    float GetLifetime() const { return m_lifetime; }
    void SetLifetime(float seconds) { m_lifetime = seconds; }
    float GetAge() const { return m_age; }
    void SetAge(float age) { m_age = age; }
    float GetGrace() const { return m_grace; }
    void SetGrace(float grace) { m_grace = grace; }
    float GetReactivatedAt() const { return m_reactivatedAt; }
    void SetReactivatedAt(float age) { m_reactivatedAt = age; }
    int32_t GetPriority() const { return m_priority; }
    void SetPriority(int32_t priority) { m_priority = priority; }
    int32_t GetWeight() const { return m_weight; }
    void SetWeight(int32_t weight) { m_weight = weight; }
    bool IsChanged() const { return m_changed != 0; }
    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }

protected:
    // The cell the event was raised at, whatever GetCell answers.
    const vec2i& StoredCell() const { return m_cell; }

private:
    int32_t m_kind;
    vec2i m_cell;
    uint8_t m_active = 1;
    float m_lifetime = 0.0f;
    float m_age = 0.0f;
    float m_grace = kGraceTime;
    float m_reactivatedAt = 0.0f;
    int32_t m_priority = 0;
    int32_t m_weight = 1;
    uint8_t m_changed = 0;
};

// A creature kind new to the bestiary: kind 15; its new byte is its validity until the player
// clicks it, which opens the diary on its bestiary page. Any newer one replaces it.
class NewCreatureEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 15;
    NewCreatureEvent(const vec2i& cell, uint8_t flag) : InfoEvent(kKind, cell), m_flag(flag) {}
    uint8_t GetFlag() const { return m_flag; }
    bool IsValid() const override { return m_flag != 0; }
    bool Equals(const InfoEvent& other) const override
    {
        (void)other;
        return true;
    }
    void OnClick() override;

private:
    uint8_t m_flag;
};
