// A supply parcel: a placed entity that sinks under a parachute, lands and, clicked, opens and
// throws its contents out as ready drops. The parachute is a skeleton named by the template's
// "parachute_spine" parameter, or else the template's second picture swaying.
#pragma once

#include "Source/Game/items/DynamicItemEntity.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class SpineAnimationEntity;

class ParcelEntity : public DynamicItemEntity
{
public:
    static constexpr int32_t kDrawLayer = 88;
    static constexpr float kFallAcceleration = 100.0f;
    static constexpr float kParachuteSpeed = 30.0f;
    static constexpr float kFreeFallSpeed = 999.0f;
    // The picture parachute's sway: the angle, and each half swing's seconds.
    static constexpr float kSwayDegrees = 16.0f;
    static constexpr float kSwayHalf = 1.5f;
    // Righting after touching ground, and the parachute's slide and fade once landed.
    static constexpr float kUprightSeconds = 1.0f;
    static constexpr float kSlideSeconds = 1.0f;

    ParcelEntity();
    ~ParcelEntity() override;

    // Reads the skeleton parachute from the template's parameters.
    void SetItem(Item* item) override;
    // The fall, then the parachute: the skeleton's landing, or the picture's sway, righting and
    // slide.
    void Update(float dt) override;
    // The skeleton parachute, or the swaying picture above the parcel, then the parcel.
    void DrawImage(float dx, float dy, int32_t index) override;
    // The contents by name, opened, then the falling item's record.
    void SaveState(IByteStream& stream) override;
    // By the file's version: one id, a list of ids, or a list of names; unknown ones are skipped.
    bool LoadState(IByteStream& stream) override;

    // The click: false (not taken) while the identity waits for its host; else the parcel is
    // removed and every content is dropped at its cell as a ready drop.
    bool Open();

    const std::vector<int32_t>& GetContents() const { return m_contents; }
    void SetContents(std::vector<int32_t> contents) { m_contents = std::move(contents); }
    bool IsOpened() const { return m_opened != 0; }
    bool HasTouchedGround() const { return m_touchedGround != 0; }
    int32_t GetSwayDirection() const { return m_swayDirection; }
    // The picture parachute's turn in degrees, its slide (units down) and its alpha.
    float GetParachuteAngle() const { return m_angle; }
    float GetParachuteSlide() const { return m_slide; }
    float GetParachuteAlpha() const { return m_alpha; }
    SpineAnimationEntity* GetParachute() const { return m_parachute.Get(); }

private:
    enum class Motion : uint8_t
    {
        None,
        Sway,
        Upright,
        Slide
    };
    void UpdateSkeletonParachute(float dt);
    void UpdatePictureParachute(float dt);
    // Advances the running parachute motion; false when none runs.
    bool StepMotion(float dt);
    bool CellBelowBlocked() const;

    std::vector<int32_t> m_contents;
    int8_t m_swayDirection = 1;
    uint8_t m_touchedGround = 0;
    uint8_t m_opened = 0;
    Ref<SpineAnimationEntity> m_parachute;
    Motion m_motion = Motion::None;
    float m_motionTime = 0.0f;
    float m_angle = 0.0f;
    float m_uprightFrom = 0.0f;
    float m_slide = 0.0f;
    float m_alpha = 1.0f;
};
