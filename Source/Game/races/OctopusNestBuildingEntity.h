// The octopus nest: a placed, attackable entity an octopus builds at its own cell. While nobody
// watches it, it grows eggs "time" seconds after its creation; the octopus spawn hook hatches an
// octopus from a nest with eggs and clears them, and a nest broken while it holds eggs drops three
// "egg" resources.
#pragma once

#include "Source/Game/combat/BattleEntity.h"
#include "core/SimpleVariant.h"

#include <cstdint>

class OctopusNestBuildingEntity : public BattleEntity
{
public:
    static constexpr int32_t kTypeCode = 0x1820;
    static constexpr int32_t kHostile = 2;
    static constexpr float kDefaultHealth = 50.0f;
    static constexpr float kDefaultGrowthTime = 300.0f;
    static constexpr int32_t kEggDrops = 3;
    static constexpr const char* kEggResource = "egg";

    OctopusNestBuildingEntity();
    ~OctopusNestBuildingEntity() override;

    // The attackable entity's set-up, then health and maximum from "healt" (50 without) and the
    // growth stamp from the world clock.
    void SetItem(Item* item) override;

    // The entity's frame and the missiles that touch it.
    void Update(float dt) override;
    // Out of view, eggs grow once "time" x the clutch factor (1, 3, 7 for counts 0 to 2) has passed
    // since the stamp; nothing above count 2.
    void OnSecondTick(float elapsed) override;
    // The template's picture 1 with eggs, 0 without.
    void DrawImage(float dx, float dy, int32_t index) override;
    // With eggs, and not a copy of another machine's nest: three "egg" resources at its cell. True.
    bool OnCrash() override;

    // "eggs_exist": the eggs flag as a bool; anything else an empty value.
    SimpleVariant Query(const String& message) override;
    // "eggs_exist": eggs = the value when it is a bool, else false.
    void OnMessage(const String& message, const SimpleVariant& value) override;

    int32_t GetType() const override { return kTypeCode; }
    int32_t GetClan() const override { return kHostile; }
    vec2i GetTargetSize() const override;

    bool HasEggs() const { return m_eggs; }
    void SetEggs(bool on) { m_eggs = on; }
    float GetStamp() const { return m_stamp; }
    void SetStamp(float seconds) { m_stamp = seconds; }
    int32_t GetClutchCount() const { return m_clutchCount; }
    void SetClutchCount(int32_t count) { m_clutchCount = count; }
    // The growth time of the template ("time", 300 s without).
    float GrowthTime() const;
    // Whether eggs grow at the clock (the view and the clutch count aside).
    bool EggsDueAt(float clock) const;

    // Eggs (1 byte), stamp (float32), clutch count (int32), then the attackable entity's record;
    // the maximum health is the template's again after a load.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The world clock the nest reads (the game's running time; tests set their own).
    using ClockFn = float (*)();
    static void SetClock(ClockFn clock) { s_clock = clock; }
    // Whether the nest is in view (the entity's own test without one; tests set their own).
    using ViewFn = bool (*)(OctopusNestBuildingEntity& nest);
    static void SetViewTest(ViewFn view) { s_view = view; }

private:
    float Now() const;

    bool m_eggs = false;
    float m_stamp = 0.0f;
    int32_t m_clutchCount = 0;

    static inline ClockFn s_clock = nullptr;
    static inline ViewFn s_view = nullptr;
};
