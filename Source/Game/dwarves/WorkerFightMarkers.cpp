// The markers of the dwarf's attack animation: the blow (or the staff heal of a comrade) on
// "attack", the held gun's shot on "gun_shot", and the attached skeletons they play on.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"

// The markers of the attack animation in the attack state with a target:
// "attack" is used up and casts the staff heal on a comrade (the dwarf then stands again), or
// tells the blow listeners, restarts the weapon attachments, hits the target (Hit) and keeps
// the firing position; "gun_shot" and "shot_begin" play the held gun's "action" once and then
// its "idle" on its attached skeleton, "gun_shot" also tells the blow listeners (neither is
// used up). Nothing in another state or without a target.
void Worker::OnFightMarker(IAnimation& animation)
{
    IEnemyBase* target = GetAttackTarget();
    if (GetState() != kStateAttacking || !target)
        return;
    const String& marker = animation.GetEvent();
    if (marker == "attack")
    {
        animation.ClearEvent();
        if (auto* dwarf = dynamic_cast<Worker*>(target); dwarf && !IsHostileTo(dwarf))
        {
            // A staff aimed at a comrade heals it; the cast releases the target and the dwarf
            // stands again. A hostile dwarf is hit like any foe.
            HealWithStaff();
            SetActivity(kActivityNone);
            SetState(kStateStanding);
            return;
        }
        NotifyBlowListeners();
        RestartWeaponAttachments();
        Hit();
        KeepFiringPosition();
        return;
    }
    if (marker == "gun_shot" || marker == "shot_begin")
    {
        if (marker == "gun_shot")
            NotifyBlowListeners();
        if (SpineAnimationEntity* gun = FindGunAttachment())
        {
            gun->SetAnimationByName(String("action"), false);
            gun->AddAnimationByName(String("idle"), true);
        }
    }
}

// The skeleton of the held pistol or rifle, attached at "gun_pistole" or "gun_rifle" on the
// skeleton the current animation plays on (on the dwarf's first skeleton holding one when the
// current animation is none of them); null without a gun or its skeleton.
SpineAnimationEntity* Worker::FindGunAttachment() const
{
    const VoduvResource* weapon = VoduvResource::Get(m_record.heldWeapon);
    if (!weapon || !(weapon->HasProperty(Prop_pistol) || weapon->HasProperty(Prop_rifle)))
        return nullptr;
    // The hand-held item skeletons hang at these slots of each of the dwarf's skeletons
    // (SetEquipmentAnimation); the one drawn is on the skeleton of the current animation.
    const HashString slot(weapon->HasProperty(Prop_pistol) ? kPistolSlot : kRifleSlot);
    if (const auto* playing = dynamic_cast<const SpineAniWrapper*>(GetCurrentAnimation()))
        for (const Ref<SpineAnimationEntity>& skeleton : m_body.skeletons)
            if (skeleton.Get() == playing->GetInstance())
                return skeleton->FindChild(slot);
    for (const Ref<SpineAnimationEntity>& skeleton : m_body.skeletons)
        if (SpineAnimationEntity* gun = skeleton ? skeleton->FindChild(slot) : nullptr)
            return gun;
    return nullptr;
}

// Each shown weapon attachment plays its animation again from the start.
void Worker::RestartWeaponAttachments()
{
    for (const Ref<SpineAnimationEntity>& attachment : m_record.weaponAttachments)
        if (attachment)
            attachment->SetAnimationByName(attachment->GetAnimationName(), attachment->IsLooping());
}
