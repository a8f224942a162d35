// The creature's appearance groups put on its skeletons: which attachment each slot shows, its
// colour and whether it is drawn at all; and the sound slots its owners replace.
#include "Source/Game/ai/AI.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"

#include <algorithm>

// Puts a creature's appearance groups on the skeletons behind its animations and lets a sound slot
// be replaced, ignoring slot numbers out of range. ApplyAppearance applies attachments, then
// colours, then visibility, and each step gathers the skeletons anew through CollectSkeletons.
void AI::SetSound(int32_t slot, const Ref<SoundInstance>& sound)
{
    if (slot >= 0 && slot < kSoundSlots)
        m_sounds[static_cast<size_t>(slot)] = sound;
}

// Empty entries and animations that are not Spine wrappers fail the cast and are passed over.
// Animations may share a skeleton, so each is listed once. The pointers do not own the skeletons.
void AI::CollectSkeletons(std::vector<SpineAnimationEntity*>& out) const
{
    out.clear();
    for (const Ref<IAnimation>& animation : m_animations)
    {
        const auto* wrapper = dynamic_cast<const SpineAniWrapper*>(animation.Get());
        SpineAnimationEntity* skeleton = wrapper ? wrapper->GetInstance() : nullptr;
        if (skeleton && std::find(out.begin(), out.end(), skeleton) == out.end())
            out.push_back(skeleton);
    }
}

void AI::ApplySkinGroup(const SkinGroup& group, int32_t value)
{
    std::vector<SpineAnimationEntity*> skeletons;
    CollectSkeletons(skeletons);
    for (const std::string& slot : group.slots)
        for (SpineAnimationEntity* skeleton : skeletons)
        {
            // -1 selects the group's attachment by name and leaves the slot's visibility alone.
            if (value == -1)
            {
                skeleton->SetAttachment(slot, group.attachment);
                continue;
            }
            const std::vector<std::string> attachments = skeleton->GetSlotAttachmentNames(std::string_view(slot));
            // Other values index the slot's own attachment names: with three names, 1 shows the
            // second, while 3 or -2 hides the slot.
            const bool shown = value >= 0 && static_cast<size_t>(value) < attachments.size();
            if (shown)
                skeleton->SetAttachment(slot, attachments[static_cast<size_t>(value)]);
            skeleton->SetSlotVisible(HashString(slot.c_str()), shown);
        }
}

void AI::ApplyColorGroup(const SkinGroup& group)
{
    std::vector<SpineAnimationEntity*> skeletons;
    CollectSkeletons(skeletons);
    for (const std::string& slot : group.slots)
        for (SpineAnimationEntity* skeleton : skeletons)
            skeleton->SetSlotColor(HashString(slot.c_str()), group.colour.r, group.colour.g, group.colour.b);
}

void AI::ApplyGroupLists()
{
    for (const Ref<SkinGroup>& group : m_attachGroups)
        if (group)
            ApplySkinGroup(*group, group->value);
    for (const Ref<SkinGroup>& group : m_colourGroups)
        if (group)
            ApplyColorGroup(*group);
}

// Visibility goes last because ApplySkinGroup also shows and hides slots; this way the show/hide
// groups decide.
void AI::ApplyAppearance()
{
    ApplyGroupLists();
    if (m_showHideGroups.empty())
        return;
    std::vector<SpineAnimationEntity*> skeletons;
    CollectSkeletons(skeletons);
    // When several groups list the same slot, the last one wins.
    for (const Ref<SkinGroup>& group : m_showHideGroups)
        if (group)
            for (const std::string& slot : group->slots)
                for (SpineAnimationEntity* skeleton : skeletons)
                    skeleton->SetSlotVisible(HashString(slot.c_str()), group->visible != 0);
}
