// Everything a skeleton file holds, shared by every skeleton posed from it: bones, slots, skins,
// events, IK constraints and animations.
#pragma once

#include "Tarnex/libs/skeleton/SkeletonRecords.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Skel
{
class Animation;
class Skin;

class SkeletonData
{
public:
    SkeletonData();
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    // Bones in file order (a skinned mesh names its bones by these indexes); every parent has a
    // lower place in the update order than its children.
    std::vector<BoneData> bones;
    std::vector<int> boneUpdateOrder;
    std::vector<SlotData> slots;
    // The default skin first (when the file has one), then the others in file order.
    std::vector<std::shared_ptr<Skin>> skins;
    std::shared_ptr<Skin> defaultSkin;
    std::vector<EventData> events;
    std::vector<IkConstraintData> ikConstraints;
    std::vector<std::unique_ptr<Animation>> animations;

    // Lookups by exact name: -1 or null when there is none.
    int FindBoneIndex(std::string_view name) const;
    const BoneData* FindBone(std::string_view name) const;
    int FindSlotIndex(std::string_view name) const;
    const SlotData* FindSlot(std::string_view name) const;
    std::shared_ptr<Skin> FindSkin(std::string_view name) const;
    const EventData* FindEvent(std::string_view name) const;
    const Animation* FindAnimation(std::string_view name) const;
    int FindIkConstraintIndex(std::string_view name) const;

    // Appends a skin to the list, so that it is found by name like the skins of the file.
    void AddSkin(std::shared_ptr<Skin> skin);
};
} // namespace Skel
