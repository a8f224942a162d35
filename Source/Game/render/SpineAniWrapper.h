// Adapts one named animation of a skeleton instance to the animation interface that objects draw
// and advance. Several adapters may share an instance; each registers itself on it, and the
// instance advances only while one of them plays.
#pragma once

#include "Source/Game/render/IAnimation.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <string_view>

class SpineAnimationEntity;
namespace Skel
{
class Animation;
}

class SpineAniWrapper : public IAnimation
{
public:
    SpineAniWrapper(SpineAnimationEntity* instance, const String& name);
    ~SpineAniWrapper() override;
    SpineAniWrapper(const SpineAniWrapper&) = delete;
    SpineAniWrapper& operator=(const SpineAniWrapper&) = delete;

    // At position x zoom, the instance scaled by zoom x scale.
    void Draw(const vec2f& position, float scale, bool mirror, int32_t angle) override;
    // Switches to the pending animation (looping) once the current one has finished. The
    // instance itself is advanced by the catalogue or its owner.
    void Update(float dt) override;
    int32_t GetKind() const override { return kSkeletalAnimation; }
    const String& GetEvent() const override;
    void SetEvent(const String& name) override;
    void ClearEvent() override;
    void Play(bool loop) override;
    void Stop() override;
    // When current, turns the loop of the playing entry off, so that it ends after this pass.
    bool IsFinished() const override;
    bool IsPlaying() const override;
    bool IsPaused() const override;
    bool IsLooping() const override;
    void SetPaused(bool paused) override;
    // When current: the instance's off-screen flag.
    void SetManual(bool manual) override;
    bool IsManual() const override;
    void SetFrozen(bool frozen) override;

    // Null, and nothing changed, for the name it has; otherwise this adapter.
    virtual SpineAniWrapper* SetAnimationName(const String& name);
    // The instance's track 0 plays this adapter's animation.
    virtual bool IsCurrent() const;

    vec2f GetBonePosition(std::string_view boneName, int32_t direction, float scale) const;
    const Skel::Animation* GetAnimation();
    void SetWorldLit(bool on);

    SpineAnimationEntity* GetInstance() const { return m_instance.Get(); }
    const String& GetAnimationName() const { return m_name; }
    void SetPendingName(const String& name) { m_pendingName = name; }
    const String& GetPendingName() const { return m_pendingName; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetSpeed() const { return m_speed; }
    // Called by the instance.
    void ClearPlaying() { SetPlaying(false); }

protected:
    // Every change of the playing flag goes through here, so that the instance's count of its
    // flagged adapters stays true.
    void SetPlaying(bool playing);

    Ref<SpineAnimationEntity> m_instance;
    String m_name;
    String m_pendingName;
    const Skel::Animation* m_animation = nullptr;
};
