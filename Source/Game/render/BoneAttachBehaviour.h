// Keeps its object on a bone of a skeletal animation (a weapon in a hand, a light on a head):
// every frame the object is placed at the bone, plus an offset, and turned with it.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

class SpineAnimationEntity;

class BoneAttachBehaviour : public GameBehaviour
{
public:
    // From the factory: no skeleton (looked up at start), no bone, no offset.
    BoneAttachBehaviour();
    // The skeleton is not owned; the link clears itself when the skeleton goes.
    BoneAttachBehaviour(SpineAnimationEntity* skeleton, const String& bone, const vec2f& offset);
    ~BoneAttachBehaviour() override;

    // "bone" (only while the bone name is empty), "offset" ("x,y"; one number sets both; empty
    // keeps it), "dynamic_spine" and "local_transform" (true exactly for "true").
    void Awake() override;
    // Looks the skeleton up from the owner when none was given, places the object once and moves
    // its size rectangle along.
    void Start() override;
    // The placement: the bone's position (mirrored by the sign of the x scale) plus the offset,
    // plus the parent's world position unless the position is local; the rotation follows the
    // bone when it exists. Nothing without a skeleton.
    void LateUpdate(float dt) override;

    SpineAnimationEntity* GetSkeleton() const { return m_skeleton.Get(); }
    const String& GetBone() const { return m_bone; }
    const vec2f& GetOffset() const { return m_offset; }
    bool IsDynamicSpine() const { return m_dynamicSpine; }
    bool IsLocalTransform() const { return m_localTransform; }

private:
    void Place();

    SafeRef<SpineAnimationEntity> m_skeleton;
    String m_bone;
    vec2f m_offset{0.0f, 0.0f};
    bool m_dynamicSpine = false;
    bool m_localTransform = false;
};
