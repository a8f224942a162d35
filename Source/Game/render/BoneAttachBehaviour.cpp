// Placing an object on a skeleton's bone.
#include "Source/Game/render/BoneAttachBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/Bone.h"

// Each placement reads the bone afresh from the skeleton, so the object follows the animation
// without keeping any pose of its own. Awake fills in the settings from parameters, Start finds
// the skeleton and places the object once, and LateUpdate repeats the placement each frame. Start
// relies on Awake having run, since Place needs the bone name and both flags.
REGISTER_GAME_BEHAVIOUR(BoneAttachBehaviour)

BoneAttachBehaviour::BoneAttachBehaviour() = default;

BoneAttachBehaviour::BoneAttachBehaviour(SpineAnimationEntity* skeleton, const String& bone, const vec2f& offset)
    : m_skeleton(skeleton), m_bone(bone), m_offset(offset)
{
}

BoneAttachBehaviour::~BoneAttachBehaviour() = default;

void BoneAttachBehaviour::Awake()
{
    if (m_bone.empty())
        m_bone = GetParam(HashString("bone"));
    const String& offset = GetParam(HashString("offset"));
    if (!offset.empty())
        m_offset = offset.ToVec2f(',', m_offset);
    m_dynamicSpine = GetParam(HashString("dynamic_spine")) == "true";
    m_localTransform = GetParam(HashString("local_transform")) == "true";
}

void BoneAttachBehaviour::Start()
{
    if (!m_skeleton && GetOwner())
        m_skeleton.Set(GetOwner()->GetSpineEntity());
    Place();
    if (GetOwner())
        GetOwner()->SyncSizeToTransform();
}

void BoneAttachBehaviour::LateUpdate(float dt)
{
    (void)dt;
    Place();
}

void BoneAttachBehaviour::Place()
{
    // Asking the owner again on each placement follows a spine entity that is replaced while the
    // object lives.
    if (m_dynamicSpine && GetOwner())
        m_skeleton.Set(GetOwner()->GetSpineEntity());
    SpineAnimationEntity* skeleton = m_skeleton.Get();
    Transform* transform = GetTransform();
    if (!skeleton || !transform)
        return;
    const float scaleX = transform->GetScale().x;
    // The sign is -1, 0 or 1: a scale of -2.5 gives -1, and a scale of zero passes 0.
    const int32_t mirror = scaleX > 0.0f ? 1 : (scaleX < 0.0f ? -1 : 0);
    vec2f p = skeleton->GetBonePosition(std::string_view(m_bone.c_str()), mirror, 1.0f);
    p = p + m_offset;
    // Only the parent's position is added; its rotation and scale do not enter here.
    if (!m_localTransform && transform->GetParent())
        p = p + transform->GetParent()->GetPosition();
    transform->SetPosition(p);
    if (const Skel::Bone* bone = skeleton->FindBone(std::string_view(m_bone.c_str())))
        transform->SetRotation(bone->worldRotation);
}
