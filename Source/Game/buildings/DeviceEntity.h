// A working device: an attackable placed entity with a back and a front skeleton, particle
// effects and a work sound, which works while a dwarf keeps the in-use flag of its cell set.
#pragma once

#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class DeviceEntity : public BattleEntity
{
public:
    // The cell flag a dwarf sets while it works at the device.
    static constexpr uint16_t kInUseFlag = 64;
    // The device clears the flag itself this long after it switched on, then every frame.
    static constexpr float kSwitchOffSeconds = 10.0f;
    static constexpr float kSoundFade = 2.0f;
    static constexpr float kDefaultHealth = 50.0f;
    static constexpr int32_t kEffectLayer = 13;
    static constexpr int32_t kFrontLayer = 88;
    static constexpr int32_t kStateNone = 0;
    static constexpr int32_t kStateWorking = 1;
    static constexpr int32_t kStateIdle = 2;

    struct Effect
    {
        int32_t index = -1;
        bool on = false;
    };
    // One entry of "effects": bone, effect name, and whether it belongs to the working look.
    struct EffectEntry
    {
        std::string bone;
        std::string effect;
        bool on = false;
    };

    DeviceEntity();
    ~DeviceEntity() override;

    // Takes the template's health ("healt", 50 without it) as health and maximum health.
    void SetItem(Item* item) override;

    // The device standing on the cell (the first placed entity with "device" there), or null.
    static DeviceEntity* FindAt(const vec2i& cell);
    // The entries of an "effects" text: comma-separated, three backslash-separated fields each;
    // entries with another field count are skipped.
    static std::vector<EffectEntry> ParseEffects(const std::string& text);

    // Builds the skeletons, their players and the effects once; true once done. False while the
    // entity's own media have not loaded.
    bool PrepareDevice();
    // The in-use flag decides working or idle; the switch-off timer clears it.
    void Update(float dt) override;
    // A loaded or new device starts idle.
    void OnFirstUpdate(float dt) override;
    // 1 working, 2 idle; other values are only stored.
    void SetWorkingState(int32_t kind);
    int32_t GetWorkingState() const { return m_workingState; }
    float GetSwitchOffTimer() const { return m_switchOffTimer; }
    const std::vector<Effect>& GetEffects() const { return m_effects; }

    void DrawImage(float dx, float dy, int32_t index) override;
    // The battle entity's drawing, then the front skeleton in layer 88.
    bool Draw(const vec2f& offset) override;
    // Destroyed by damage: leaves the "dust" block in its cell (not on a network copy).
    bool OnCrash() override;

    int32_t GetType() const override { return 0x1038; }
    vec2i GetTargetSize() const override { return vec2i(80, 60); }

    // The battle record; the health pair only in files that carry it.
    bool LoadState(IByteStream& stream) override;

private:
    vec2i GetCellOrZero() const { return GetCellPos(); }

    std::vector<Effect> m_effects;
    Ref<SpineAniWrapperMulti> m_frontOn;
    Ref<SpineAniWrapperMulti> m_frontOff;
    Ref<SpineAniWrapperMulti> m_backOn;
    Ref<SpineAniWrapperMulti> m_backOff;
    Ref<SpineAnimationEntity> m_frontSkeleton;
    Ref<SpineAnimationEntity> m_backSkeleton;
    int32_t m_workingState = kStateNone;
    Ref<SoundInstance> m_workSound;
    float m_switchOffTimer = -1.0f;
    bool m_prepared = false;
};
