// One posed copy of skeleton data: bones, slots in draw order, IK constraints, the current skin,
// a tint, a position, mirrors and its own clock.
#pragma once

#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/IkConstraint.h"
#include "Tarnex/libs/skeleton/Slot.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Skel
{
class Attachment;
class SkeletonData;
class Skin;

class Skeleton
{
public:
    // Starts in the setup pose without a skin (the default skin's attachments show).
    explicit Skeleton(std::shared_ptr<SkeletonData> data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const std::shared_ptr<SkeletonData>& GetData() const { return m_data; }
    std::vector<Bone>& GetBones() { return m_bones; }
    const std::vector<Bone>& GetBones() const { return m_bones; }
    std::vector<Slot>& GetSlots() { return m_slots; }
    const std::vector<Slot>& GetSlots() const { return m_slots; }
    // The slots in the order they are drawn, back to front.
    std::vector<Slot*>& GetDrawOrder() { return m_drawOrder; }
    const std::vector<Slot*>& GetDrawOrder() const { return m_drawOrder; }
    std::vector<IkConstraint>& GetIkConstraints() { return m_ikConstraints; }
    // The first bone of the file; null for a skeleton without bones.
    Bone* GetRootBone() { return m_bones.empty() ? nullptr : &m_bones[0]; }

    // Lookups by exact name: null or -1 when there is none.
    Bone* FindBone(std::string_view name);
    int FindBoneIndex(std::string_view name) const;
    Slot* FindSlot(std::string_view name);
    int FindSlotIndex(std::string_view name) const;
    IkConstraint* FindIkConstraint(std::string_view name);

    // World transforms of every bone from the local poses, then the IK constraints.
    void UpdateWorldTransform();
    void SetToSetupPose();
    // Bones and IK constraints.
    void SetBonesToSetupPose();
    // Slot colours and attachments, and the draw order.
    void SetSlotsToSetupPose();

    const std::shared_ptr<Skin>& GetSkin() const { return m_skin; }
    // Changes the skin. When a skin was set before, each slot that shows an attachment of the old
    // skin switches to the new skin's attachment of the same name (when it has one); other slots
    // keep theirs. A null skin leaves only the default skin.
    void SetSkin(std::shared_ptr<Skin> skin);
    // false, with the skin unchanged, when the data has no skin of that name.
    bool SetSkinByName(std::string_view name);
    // The attachment of that name for the slot in the current skin, else in the default skin.
    const std::shared_ptr<Attachment>& GetAttachment(int slotIndex, std::string_view name) const;
    const std::shared_ptr<Attachment>& GetAttachment(std::string_view slotName, std::string_view name) const;
    // Shows the named attachment in the named slot (an empty name clears the slot); false when
    // the slot or the attachment does not exist.
    bool SetAttachment(std::string_view slotName, std::string_view attachmentName);

    // Advances the skeleton's own clock (attachment times).
    void Update(float seconds) { m_time += seconds; }
    float GetTime() const { return m_time; }
    void SetTime(float seconds) { m_time = seconds; }

    // y-down: the skeleton is mirrored vertically, so that poses made with y up stand upright
    // on a screen whose y grows downwards.
    void SetYDown(bool yDown) { m_yDown = yDown; }
    bool IsYDown() const { return m_yDown; }

    float r = 1, g = 1, b = 1, a = 1;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;

private:
    std::shared_ptr<SkeletonData> m_data;
    std::vector<Bone> m_bones;
    std::vector<Slot> m_slots;
    std::vector<Slot*> m_drawOrder;
    std::vector<IkConstraint> m_ikConstraints;
    std::shared_ptr<Skin> m_skin;
    float m_time = 0;
    bool m_yDown = false;
};
} // namespace Skel
