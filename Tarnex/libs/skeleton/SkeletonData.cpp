// Name lookups of skeleton data.
#include "Tarnex/libs/skeleton/SkeletonData.h"

#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/Skin.h"

namespace Skel
{
namespace
{
// Scans from the front, so the lowest index wins when a name occurs twice. The match is exact and
// case-sensitive.
template <typename T>
int IndexByName(const std::vector<T>& items, std::string_view name)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

// Constructor and destructor are defined here because the header only forward-declares Animation,
// and destroying the vector of unique_ptr needs the complete type from Animation.h.
SkeletonData::SkeletonData() = default;
SkeletonData::~SkeletonData() = default;

int SkeletonData::FindBoneIndex(std::string_view name) const { return IndexByName(bones, name); }

const BoneData* SkeletonData::FindBone(std::string_view name) const
{
    const int index = FindBoneIndex(name);
    // The pointer aims into the vector, so adding or removing bones can leave it dangling.
    return index < 0 ? nullptr : &bones[static_cast<size_t>(index)];
}

int SkeletonData::FindSlotIndex(std::string_view name) const { return IndexByName(slots, name); }

const SlotData* SkeletonData::FindSlot(std::string_view name) const
{
    const int index = FindSlotIndex(name);
    return index < 0 ? nullptr : &slots[static_cast<size_t>(index)];
}

std::shared_ptr<Skin> SkeletonData::FindSkin(std::string_view name) const
{
    for (const std::shared_ptr<Skin>& skin : skins)
    {
        // Entries are dereferenced without a null check, so the list must not hold a null skin.
        if (skin->GetName() == name)
            return skin;
    }
    return nullptr;
}

const EventData* SkeletonData::FindEvent(std::string_view name) const
{
    const int index = IndexByName(events, name);
    return index < 0 ? nullptr : &events[static_cast<size_t>(index)];
}

const Animation* SkeletonData::FindAnimation(std::string_view name) const
{
    for (const std::unique_ptr<Animation>& animation : animations)
    {
        if (animation->GetName() == name)
            return animation.get();
    }
    return nullptr;
}

int SkeletonData::FindIkConstraintIndex(std::string_view name) const { return IndexByName(ikConstraints, name); }

void SkeletonData::AddSkin(std::shared_ptr<Skin> skin)
{
    // A null skin is dropped, which keeps the lookup in FindSkin free of null entries.
    if (skin)
        skins.push_back(std::move(skin));
}
} // namespace Skel
