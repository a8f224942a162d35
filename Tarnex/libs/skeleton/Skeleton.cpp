// Posing of skeletons: setup pose, world transforms, skins and attachments.
#include "Tarnex/libs/skeleton/Skeleton.h"

#include "Tarnex/libs/skeleton/Attachment.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"

#include <cstdint>

namespace Skel
{
namespace
{
// Builds one posed instance from shared data, turns its local poses into world transforms and
// chooses which attachments its slots show. The constructor links bones, slots and constraints by
// pointer and ends in the setup pose. After local values change, UpdateWorldTransform must run
// before world positions are read. Attachment lookups try the current skin, then the default one;
// they return references, so this empty pointer gives them something lasting to refer to when
// nothing is found.
const std::shared_ptr<Attachment> kNoAttachment;
} // namespace

Skeleton::Skeleton(std::shared_ptr<SkeletonData> data) : m_data(std::move(data))
{
    // Bones, slots and constraints point at each other: every vector is filled once, with its
    // final size reserved, so no pointer into it moves.
    m_bones.reserve(m_data->bones.size());
    for (const BoneData& boneData : m_data->bones)
        m_bones.emplace_back(boneData, nullptr);
    // Parents are linked in a second pass, so a parent may come later in the list than its child.
    // An index outside the list, such as -1, leaves the bone without a parent.
    for (size_t i = 0; i < m_bones.size(); ++i)
    {
        const int parent = m_data->bones[i].parent;
        if (parent >= 0 && static_cast<size_t>(parent) < m_bones.size())
            m_bones[i].parent = &m_bones[static_cast<size_t>(parent)];
    }

    m_slots.reserve(m_data->slots.size());
    for (const SlotData& slotData : m_data->slots)
        m_slots.emplace_back(slotData, m_bones[static_cast<size_t>(slotData.bone)], *this);
    m_drawOrder.reserve(m_slots.size());
    for (Slot& slot : m_slots)
        m_drawOrder.push_back(&slot);

    m_ikConstraints.reserve(m_data->ikConstraints.size());
    std::vector<uint8_t> beneath;
    for (const IkConstraintData& constraintData : m_data->ikConstraints)
    {
        std::vector<Bone*> constrained;
        for (int index : constraintData.bones)
            constrained.push_back(&m_bones[static_cast<size_t>(index)]);
        IkConstraint& constraint = m_ikConstraints.emplace_back(constraintData, std::move(constrained),
                                                                &m_bones[static_cast<size_t>(constraintData.target)]);
        // Parents come first in the update order: one pass marks the first bone's descendants.
        beneath.assign(m_bones.size(), 0);
        beneath[static_cast<size_t>(constraintData.bones[0])] = 1;
        // If bone 1 is constrained, 2 hangs from 1 and 3 hangs from 0, the marks fall on 1 and 2
        // only, and affectedBones becomes 1, 2.
        for (int index : m_data->boneUpdateOrder)
        {
            const int parent = m_data->bones[static_cast<size_t>(index)].parent;
            if (parent >= 0 && beneath[static_cast<size_t>(parent)])
                beneath[static_cast<size_t>(index)] = 1;
            if (beneath[static_cast<size_t>(index)])
                constraint.affectedBones.push_back(index);
        }
    }
    // Comes last because it walks the bones, constraints, slots and draw order filled above.
    SetToSetupPose();
}

Bone* Skeleton::FindBone(std::string_view name)
{
    const int index = FindBoneIndex(name);
    // The pointer stays good because this class adds no bones after construction.
    return index < 0 ? nullptr : &m_bones[static_cast<size_t>(index)];
}

int Skeleton::FindBoneIndex(std::string_view name) const { return m_data->FindBoneIndex(name); }

Slot* Skeleton::FindSlot(std::string_view name)
{
    const int index = FindSlotIndex(name);
    return index < 0 ? nullptr : &m_slots[static_cast<size_t>(index)];
}

int Skeleton::FindSlotIndex(std::string_view name) const { return m_data->FindSlotIndex(name); }

IkConstraint* Skeleton::FindIkConstraint(std::string_view name)
{
    const int index = m_data->FindIkConstraintIndex(name);
    return index < 0 ? nullptr : &m_ikConstraints[static_cast<size_t>(index)];
}

void Skeleton::UpdateWorldTransform()
{
    // Either mirror alone flips the skeleton; both together cancel out.
    const bool rootFlipY = flipY != m_yDown;
    for (int index : m_data->boneUpdateOrder)
    {
        Bone& bone = m_bones[static_cast<size_t>(index)];
        // Clears the turn a constraint left here on an earlier call, so IK starts again from the
        // local pose.
        bone.rotationIK = bone.rotation;
        bone.UpdateWorldTransform(flipX, rootFlipY, x, y);
    }
    for (IkConstraint& constraint : m_ikConstraints)
    {
        // Apply with a mix of 0 would write the plain rotation back and so undo an earlier
        // constraint's turn of a shared bone.
        if (constraint.mix == 0)
            continue;
        constraint.Apply(flipX, rootFlipY, x, y);
        // Refreshed before the next constraint, which reads world transforms and has to see this
        // one's result. Parents precede children in the list, so one pass is enough.
        for (int index : constraint.affectedBones)
            m_bones[static_cast<size_t>(index)].UpdateWorldTransform(flipX, rootFlipY, x, y);
    }
}

void Skeleton::SetToSetupPose()
{
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose()
{
    for (Bone& bone : m_bones)
        bone.SetToSetupPose();
    for (IkConstraint& constraint : m_ikConstraints)
        constraint.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose()
{
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        // Slot i returns to place i, which undoes any reordering of the draw order.
        m_drawOrder[i] = &m_slots[i];
        m_slots[i].SetToSetupPose();
    }
}

void Skeleton::SetSkin(std::shared_ptr<Skin> skin)
{
    // With no old skin or no new one, the slots keep what they show and only m_skin changes.
    if (m_skin && skin)
    {
        for (const Skin::Entry& entry : m_skin->GetEntries())
        {
            if (entry.slotIndex < 0 || static_cast<size_t>(entry.slotIndex) >= m_slots.size())
                continue;
            Slot& slot = m_slots[static_cast<size_t>(entry.slotIndex)];
            // Compares the attachment objects and not their names, so a slot showing something
            // from elsewhere is left alone even if the name is the same.
            if (!slot.GetAttachment() || slot.GetAttachment() != entry.attachment)
                continue;
            // A name the new skin lacks leaves the old attachment showing.
            if (const std::shared_ptr<Attachment>& replacement = skin->GetAttachment(entry.slotIndex, entry.name))
                slot.SetAttachment(replacement);
        }
    }
    // Replaced only after the loop, which still reads the old skin's entries.
    m_skin = std::move(skin);
}

bool Skeleton::SetSkinByName(std::string_view name)
{
    std::shared_ptr<Skin> skin = m_data->FindSkin(name);
    if (!skin)
        return false;
    SetSkin(std::move(skin));
    return true;
}

const std::shared_ptr<Attachment>& Skeleton::GetAttachment(int slotIndex, std::string_view name) const
{
    if (m_skin)
    {
        if (const std::shared_ptr<Attachment>& found = m_skin->GetAttachment(slotIndex, name))
            return found;
    }
    if (m_data->defaultSkin)
        return m_data->defaultSkin->GetAttachment(slotIndex, name);
    return kNoAttachment;
}

const std::shared_ptr<Attachment>& Skeleton::GetAttachment(std::string_view slotName, std::string_view name) const
{
    const int slotIndex = FindSlotIndex(slotName);
    // An unknown slot gives the same empty pointer as an unknown attachment, so callers cannot
    // tell the two apart.
    return slotIndex < 0 ? kNoAttachment : GetAttachment(slotIndex, name);
}

bool Skeleton::SetAttachment(std::string_view slotName, std::string_view attachmentName)
{
    Slot* slot = FindSlot(slotName);
    if (!slot)
        return false;
    if (attachmentName.empty())
    {
        slot->SetAttachment(nullptr);
        return true;
    }
    const std::shared_ptr<Attachment>& attachment = GetAttachment(slot->data->index, attachmentName);
    // Checked before the slot is touched, so a failed lookup leaves the current attachment
    // showing; only an empty name clears it.
    if (!attachment)
        return false;
    slot->SetAttachment(attachment);
    return true;
}
} // namespace Skel
