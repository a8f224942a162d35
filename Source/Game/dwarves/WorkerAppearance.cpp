// The dwarf's look: the one combined skin of each of its skeletons, put together from its
// appearance groups (or its monk kind), its load and its equipment; and a dwarf taking over
// another dwarf's identity and look.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/PropertyEnum.h"

#include <string>

namespace
{
// The name of every combined skin (the skeleton runtime names the skins it makes).
const std::string kAppearanceSkin = "appeareanceSkin";
constexpr int32_t kHeadSlot = 0;
constexpr int32_t kBodySlot = 2;
constexpr int32_t kFireMonk = 1;
constexpr int32_t kEffectLayer = 97;

const char* GenderWord(int32_t gender) { return gender == 1 ? "female" : "male"; }

// The row of the equipment skin table for the skin name; null when none.
const SpineAnimator::EquipSkins* FindEquipSkinRow(const std::string& skinName)
{
    const SpineAnimator* animator = SpineAnimator::InstanceIfExists();
    if (!animator || skinName.empty())
        return nullptr;
    for (const SpineAnimator::EquipSkins& row : animator->GetEquipSkins())
        if (row.key == skinName)
            return &row;
    return nullptr;
}
} // namespace

// The look. The combined skin of one skeleton: the monk kind's skin
// or the appearance groups (hair and beard under a hat only as the head item allows), a pack
// when overloaded, and the equipment's skins from the equipment skin table or their "dskin".
// With full (the inventory's preview) sleep, talk and the shown weapon do not count and the
// hat always shows. Null when nothing was found.
SpineSkin Worker::ApplyAppearance(SpineAnimationEntity* skeleton, bool full)
{
    SpineSkin result;
    if (!skeleton || !skeleton->EnsureLoaded() || !skeleton->GetResource())
        return result;
    SpineAnimation* resource = skeleton->GetResource();
    const Skel::SkeletonData* data = resource->GetSkeletonData().get();
    if (!data)
        return result;
    const auto add = [&](const Skel::Skin* skin) {
        if (skin)
            result = skeleton->CombineSkin(result, skin, kAppearanceSkin, false);
    };
    const auto addNamed = [&](const std::string& name) {
        if (!name.empty())
            add(data->FindSkin(name).get());
    };
    const std::string gender = GenderWord(m_record.gender);
    // An item's skin by its "dskin" property (with the gender suffix when it depends on it).
    const auto addDskin = [&](const VoduvResource& item) {
        std::string name = item.properties.GetString(Prop_dskin).c_str();
        if (item.HasProperty(Prop_dskin_gender_depend))
            name += "_" + gender;
        addNamed(name);
    };
    // An item's skin made from the table row's template for the gender and the item's pictures.
    const auto addEquipSkin = [&](const VoduvResource& item, bool withGender) {
        const std::string skinName = item.skinType.c_str();
        const SpineAnimator::EquipSkins* row = FindEquipSkinRow(skinName);
        if (!row)
            return;
        std::string name = "equip_" + skinName + "_" + item.name.Text().c_str();
        if (withGender)
            name += "_" + gender;
        const std::string& pattern = m_record.gender == 1 ? row->third : row->second;
        add(resource->GetRetexturedSkin(name, pattern, item.skinFile.c_str()));
    };

    // 1. The hat.
    const int32_t headItem = m_record.headgear >= 0 ? m_record.headgear : m_record.slotItems[kHeadSlot];
    const VoduvResource* head = VoduvResource::Get(headItem);
    bool hat = full || m_look.hatForced || m_record.gender != 1 || m_record.headgear >= 0 ||
               VoduvResource::HasProperty(m_record.slotItems[kHeadSlot], Prop_constant_hat);
    if ((GetState() == kStateSleeping && !full) || (m_record.slotItems[kHeadSlot] < 0 && m_record.headgear < 0))
    {
        hat = false;
        m_look.hatForced = false;
        m_look.hatWasHidden = true;
    }
    // 2. Clothes that replace the body.
    const VoduvResource* bodyExtra = VoduvResource::Get(m_record.slotDefaults[kBodySlot]);
    const bool bodyReplaced = bodyExtra && std::string(bodyExtra->skinType.c_str()) == "body";

    // 3. The base: the monk kind's skin, else the appearance groups.
    if (m_record.monkKind >= 0 && m_record.monkKind < kMonkKinds)
        addNamed(m_record.monkSkins[static_cast<size_t>(m_record.monkKind)]);
    else
        for (AppearanceGroup& group : m_record.appearanceGroups)
        {
            if (group.chosen == -1)
                continue;
            if (hat && group.name == "hair" && !(head && head->HasProperty(Prop_hair_enable)))
                continue;
            if (hat && group.name == "beard" && head && head->HasProperty(Prop_hide_beard))
                continue;
            if (bodyReplaced && group.name == "body")
                continue;
            if (group.chosen < 0 || static_cast<size_t>(group.chosen) >= group.skins.size())
                group.chosen = 0;
            if (!group.skins.empty())
                addNamed(group.skins[static_cast<size_t>(group.chosen)]);
        }

    // 4. A load beyond the capacity shows as a pack.
    const bool overloaded = static_cast<int32_t>(m_record.carried.size()) > GetCarryCapacity();
    if (overloaded)
        if (const VoduvResource* pack = VoduvResource::FindByName(HashString("resource_pack")))
            addNamed(pack->properties.GetString(Prop_dskin).c_str());

    // 5. The equipment.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (slot == 3 || slot == 4)
            continue;
        int32_t shown = m_record.slotItems[static_cast<size_t>(slot)];
        if (slot == kHeadSlot && m_record.headgear >= 0)
            shown = m_record.headgear;
        if (slot == kWeaponSlot && !full)
            shown = m_record.attachedWeapon;
        const VoduvResource* item = VoduvResource::Get(shown);
        if (!item)
            continue;
        const int32_t kind = item->GetEquipSlot();
        if ((kind == 3 || kind == 4) && (full || m_look.bareheaded))
            continue;
        if (kind == kWeaponSlot && !full && m_look.bareheaded)
            continue;
        if (kind == kHeadSlot && !hat)
            continue;
        if (overloaded && item->HasProperty(Prop_capacity))
            continue;
        addEquipSkin(*item, true);
        if (item->HasProperty(Prop_dskin))
            addDskin(*item);
        if (kind == kBodySlot && !item->HasProperty(Prop_base_cloth) && bodyExtra)
        {
            // Clothes over the base clothes: the base clothes are drawn under them.
            if (bodyExtra->HasProperty(Prop_dskin))
                addDskin(*bodyExtra);
            else
                addEquipSkin(*bodyExtra, false);
        }
    }
    return result;
}

// Puts a new combined skin on every skeleton (the previous ones are let go); in a fight the
// hat is forced. A dwarf without appearance groups keeps its skins.
void Worker::RefreshAttachments()
{
    if (GetActivity() == kActivityFight)
        m_look.hatForced = true;
    if (m_record.appearanceGroups.empty())
        return;
    m_body.appearanceSkins.clear();
    for (const Ref<SpineAnimationEntity>& skeleton : m_body.skeletons)
    {
        if (!skeleton || !skeleton->EnsureLoaded())
            continue;
        SpineSkin skin = ApplyAppearance(skeleton.Get(), false);
        skeleton->SetSkin(SpineSkin());
        skeleton->SetSkin(skin);
        m_body.appearanceSkins.push_back(std::move(skin));
    }
}

// A skeleton the dwarf is drawn with, besides those of its definition's animations.
void Worker::AddSkeleton(const Ref<SpineAnimationEntity>& skeleton, const std::string& name)
{
    if (!skeleton)
        return;
    m_body.skeletons.push_back(skeleton);
    m_body.skeletonNames.push_back(name);
}

// Takes over the other dwarf's name, skills (by definition name), gender, equipment and its
// extras, statistics and appearance; then only the base clothes stay on (nothing returns to
// the stock) and the look is refreshed. Nothing for null.
void Worker::CopyFrom(Worker* other)
{
    if (!other || other == this)
        return;
    m_look.nameIndex = other->m_look.nameIndex;
    m_look.nameText = other->m_look.nameText;
    m_dwarfName = other->m_dwarfName;
    // The skills by their definitions' names; a skill without a definition is dropped.
    std::vector<SkillEntry>& entries = m_skills.GetEntries();
    entries.clear();
    for (const SkillEntry& entry : other->m_skills.GetEntries())
        if (entry.definition)
            if (const SkillDefinition* definition = Skills::FindDefinition(entry.definition->name))
            {
                SkillEntry copy = entry;
                copy.definition = definition;
                entries.push_back(copy);
            }
    m_record.gender = other->m_record.gender;
    m_record.slotDefaults = other->m_record.slotDefaults;
    m_record.slotItems = other->m_record.slotItems;
    m_record.statistics = other->m_record.statistics;
    m_record.appearanceSeed = other->m_record.appearanceSeed;
    m_record.appearanceVariant = other->m_record.appearanceVariant;
    m_record.appearanceGroups = other->m_record.appearanceGroups;
    // The creature's groups of its skeletons, by value (a copy starts its own count).
    const auto copyGroups = [](const std::vector<Ref<SkinGroup>>& from, std::vector<Ref<SkinGroup>>& to) {
        to.clear();
        for (const Ref<SkinGroup>& group : from)
            if (group)
                to.push_back(Ref<SkinGroup>(new SkinGroup(*group)));
    };
    copyGroups(other->GetAttachGroups(), GetAttachGroups());
    copyGroups(other->GetColourGroups(), GetColourGroups());
    // Only the base clothes stay on; nothing goes back to the stock.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (!(slot == kBodySlot && VoduvResource::HasProperty(m_record.slotItems[kBodySlot], Prop_base_cloth)))
            m_record.slotItems[static_cast<size_t>(slot)] = -1;
    ApplyGroupLists();
    RefreshEquipmentFlags();
    RefreshAttachments();
}

// The dwarf becomes active again (its out-of-play test turned false): the combat memory is
// reset, work that cannot go on unseen (dig, shearing, upgrading, table delivery) and cheering
// end, empty body clothes take their extra, the look and flags are refreshed and a fire
// monk's effect starts.
void Worker::ResetBattle()
{
    Battle::ResetBattle();
    if (m_record.soulState != 0)
        SetColor(Color4i(255, 255, 255, 0));
    for (int32_t activity : {kActivityDig, kActivityShear, kActivityUpgrade, kActivityDeliverToTable})
        if (GetActivity() == activity)
            SetActivity(kActivityNone);
    if (GetState() == kStateCheering || GetState() == kStateDancing)
        SetState(kStateStanding);
    if (m_record.slotItems[kBodySlot] < 0)
        m_record.slotItems[kBodySlot] = m_record.slotDefaults[kBodySlot];
    if (m_record.monkKind == kMonkNone)
        ApplyGroupLists();
    RefreshAttachments();
    RefreshEquipmentFlags();
    if (const VoduvResource* held = VoduvResource::Get(m_record.heldWeapon))
        SetEquipmentAnimation(held->GetEquipSlot(), m_record.heldWeapon);
    if (m_record.monkKind == kFireMonk && m_record.monkEffect < 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
        {
            const vec2f at = GetExactPosition();
            m_record.monkEffect = effects->Play(m_record.monkEffectName.c_str(), &at, true, false, 0.0f, kEffectLayer,
                                                0.0f, false, false, 0.0f, 0.0f);
        }
    // The dwarf may be elsewhere than when it left play: its ways to the storages are searched
    // again, and the next refresh need not wait.
    RefreshStoragePaths();
    AllowStoragePathRefresh();
}

// The monk's element effect follows the kind's bone (the dwarf's position without a bone).
void Worker::UpdateMonkEffect()
{
    Effecter* effects = Effecter::InstanceIfExists();
    if (m_record.monkEffect < 0 || !effects)
        return;
    vec2f at = GetExactPosition();
    if (SpineAnimationEntity* skeleton = GetSpineEntity(); skeleton && !m_record.monkEffectBone.empty())
        at = at + skeleton->GetBonePosition(m_record.monkEffectBone, AI::GetFacing(), 1.0f);
    effects->SetPosition(m_record.monkEffect, at);
}
