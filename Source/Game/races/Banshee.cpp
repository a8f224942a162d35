// The banshee: its flying frame, flights, scream, daylight death and drawing.
#include "Source/Game/races/Banshee.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/combat/Affecter.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/ICommonTargetBehaviour.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <memory>

namespace
{
// The factory's class row of the kind.
[[maybe_unused]] const bool s_bansheeRow = MonstersManager::RegisterSpecies(
    Banshee::kKind, [](const String& kind, World* world) -> Creature* { return new Banshee(kind, world); });

// The types that FindTarget accepts as prey. Strike does not read this list: it goes through the
// dwarves' manager instead.
constexpr int32_t kBansheeDwarfTypes[] = {1, 0x8C22, 41};

// Both coordinates are widened to 64 bits before the arithmetic, so far apart cells cannot
// overflow. The result stays squared, and callers compare it with squared values: cells 3 across
// and 4 down from each other give 25.
int64_t BansheeSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

void PlayBansheeEffect(const char* name, const vec2f& at, float life)
{
    // Without an Effecter nothing is played, so the callers need no check of their own.
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Play(name, &at, false, false, life, Creature::kEffectLayer, 0.0f, false, false, 0.0f, life);
}
} // namespace

Banshee::Banshee(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeBanshee);
    // It flies through everything: no gravity, no collision with the grid, no wander of its own.
    SetGravity(false);
    SetCollides(false);
    SetUseGoToHandling(false);
}

Banshee::~Banshee() = default;

TiXmlElement* Banshee::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    // Read only when the monster's loading found a definition; otherwise the radius keeps the
    // value it had, which is the default of 5 on a new banshee.
    if (definition)
        m_attackRadius = XmlParam::ReadInt(definition, "params/attack_radius", kDefaultAttackRadius);
    return definition;
}

// ---- The frame ----

void Banshee::Update(float dt)
{
    // The velocity starts each frame at zero, so only what is set during this frame moves the
    // banshee further down. Without this, the speed of a finished flight would carry it on.
    SetVelocity(vec2f(0.0f, 0.0f));
    // Animations and affecters are stepped before the check for death, so they also run for a dead
    // banshee, which waits below for its fade to end.
    UpdateAnimations(dt);
    UpdateAffecters(dt);
    const bool dead = GetState() == kStateDead || IsDead();
    if (dead)
    {
        // The fade after the death has ended: the creature goes.
        if (!IsAnyPlaying() && !IsDead())
            AI::Die();
    }
    else if (!IsRemovable())
        AI_TaskManagerV2::Update(dt);
    OnAnimationEvent(dt);
    // Asked afresh instead of using the earlier flag, because a task run just above may have
    // killed or removed the banshee in the meantime.
    if (GetState() == kStateDead || IsDead() || IsRemovable())
        return;

    // The owner's state for the other machines' copies, and the life time of a banshee that has
    // one.
    SendNetState(dt);
    // A life time of exactly -1 means no limit. Any other value is counted down by the frame time,
    // and the frame that brings it to zero or below kills the banshee before it moves.
    if (const float life = GetLifeTime(); life != -1.0f)
    {
        SetLifeTime(life - dt);
        if (life - dt <= 0.0f)
        {
            Die();
            return;
        }
    }
    UpdateMissileHits();
    // The flight: nothing holds a banshee, so the planned velocity moves it straight through
    // whatever lies in the way; both its cells follow its position.
    const vec2f velocity = GetVelocity();
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        PlaceAtPoint(GetPosition() + velocity * dt);
    EnergyUI::SetValue(dt, AI::GetHealth());
    KeepSoundPlaying();
    PointTargetBehaviours();
    if (GetHealth() <= 0.0f)
    {
        // This comes after the move and before the daylight check. Returning at once keeps a dead
        // banshee from reaching the animation events and striking.
        Die();
        return;
    }
    if (const IGameWorld* world = IGameWorld::Of(GetWorld()))
    {
        // The phase is tested in every living frame, so a banshee created by day dies in its first
        // one. The test stands before the animation events: a scream due in the same frame is
        // lost.
        const int32_t phase = world->GetDayPhase();
        if (phase == kPhaseDay || phase == kPhaseLateDawn)
        {
            Die();
            return;
        }
    }
    HandleAnimationEvents();
}

// This step adds no planning, life time or daylight check, which belong to the owner's Update. The
// animation events are handled here too, so a copy in the attack state also runs Strike when its
// animation reaches the event.
void Banshee::PlayStepEffect(float dt)
{
    Monster::PlayStepEffect(dt);
    KeepSoundPlaying();
    PointTargetBehaviours();
    HandleAnimationEvents();
}

void Banshee::KeepSoundPlaying()
{
    // Only a sound that has stopped is started again, with the banshee's position at that moment;
    // starting it in each frame would cut it off over and over.
    if (SoundInstance* sound = GetSound(kSoundAmbient); sound && !sound->IsPlaying())
        sound->Start(GetPosition(), -1.0f, false);
}

void Banshee::PointTargetBehaviours()
{
    const vec2i own = GetCell();
    size_t slots = 0;
    for (GameBehaviour* behaviour : GetBehaviours())
    {
        // Only target behaviours use up a slot, so other behaviours in the list do not count. Once
        // 14 have been aimed, the later ones keep the target they had.
        if (slots == kTargetSlots)
            return;
        if (auto* target = dynamic_cast<ICommonTargetBehaviour*>(behaviour))
        {
            target->SetTarget(CellPos{own.x, own.y});
            ++slots;
        }
    }
}

void Banshee::HandleAnimationEvents()
{
    IAnimation* animation = GetCurrentAnimation();
    if (!animation)
        return;
    const String& event = animation->GetEvent();
    if (event == String("start_emitter"))
        PlayBansheeEffect(kEmitterEffect, GetPosition(), 4.0f);
    else if (GetState() == kStateAttacking && event == String("attack"))
    {
        // The event is cleared before the strike, so that a later frame does not take it for a
        // second scream. The reference to the event is not read after this point.
        animation->ClearEvent();
        Strike();
    }
}

void Banshee::Think()
{
    // A new plan is made only when the queue is empty and no fleeing, attack or escape is under
    // way; otherwise its tasks would mix with those of the running activity.
    const int32_t activity = GetActivity();
    if (!IsEmpty() || activity == kActivityFleeing || activity == kActivityAttack || activity == kActivityEscaping)
        return;
    const float speed = static_cast<float>(GetWalkSpeed());
    // The odds are drawn before the search, so the enemies are looked through only when a swoop is
    // wanted. If no target is found, the code falls through to the drift.
    if (Random::Float() <= kSwoopOdds)
        if (IEnemyBase* target = FindTarget())
        {
            const vec2f at = target->GetPosition();
            // The goal lies up to 60 to either side of the target and 60 to 180 above it, as y
            // grows downwards. Two draws of 0.5 give a point straight over it, 120 up.
            const vec2f point(at.x + 60.0f - 120.0f * Random::Float(), at.y - 60.0f - 120.0f * Random::Float());
            Add(new AI_TaskDirectFly(this, point, kStateAttacking, speed));
            Add(new AI_TaskWaitForDoneAni(this, kAnimAttack));
            // The queue must leave the attack state once the animation is done: as long as it
            // lasts, OnAnimationEvent starts the attack animation again each time it ends.
            Add(new AI_TaskSetState(this, kActivityNone, kStateStanding));
            Add(new AI_TaskIdle(this, Random::Float() * 2.0f + 1.0f));
            return;
        }
    // The sideways part runs from -300 to 300 and is then pushed 120 further out, so a drift
    // covers at least 120. A draw of 0.4 gives 60 and then 180; 0.75 gives -150 and then -270.
    float dx = 300.0f - 2.0f * (300.0f * Random::Float());
    dx += dx < 0.0f ? -120.0f : 120.0f;
    const float dy = 180.0f - 2.0f * (180.0f * Random::Float());
    const vec2f at = GetPosition();
    Add(new AI_TaskDirectFly(this, vec2f(at.x + dx, at.y + dy), kStateStanding, speed));
    Add(new AI_TaskIdle(this, Random::Float() * 2.0f + 1.0f));
}

void Banshee::OnAnimationEvent(float dt)
{
    if (GetState() != kStateAttacking)
    {
        Monster::OnAnimationEvent(dt);
        return;
    }
    SetAnimation(kAnimAttack);
    if (IAnimation* animation = GetCurrentAnimation(); animation && animation->IsFinished())
        PlayCurrentAnimation(false);
    // The monster's own step is skipped in this branch, so the equipment slots are refreshed here.
    RefreshEquipmentSlots(false);
}

int32_t Banshee::DrawAlpha() const
{
    // The block test comes first: inside a block the alpha is 127 even while an animation is
    // running.
    const vec2i own = GetCell();
    if (IsCellBlocked(own.x, own.y, false, vec2i(0, 0)))
        return kAlphaInside;
    // A running fade decides the alpha.
    return IsAnyPlaying() ? GetAlpha() : kAlphaOpen;
}

void Banshee::Draw(const vec2f& offset)
{
    Color4i colour = *GetColor();
    // The alpha is worked out at each draw and must be set before the monster draws; red, green
    // and blue are kept.
    colour.a = DrawAlpha();
    AnimationContainer::SetColor(colour);
    Monster::Draw(offset);
}

void Banshee::SetState(int32_t code)
{
    // The old state has to be read before the base call replaces it. Setting the attack state
    // again while it lasts stays silent.
    if (code == kStateAttacking && GetState() != kStateAttacking)
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String(kBattleCry), GetPosition(), vec2f(0.0f, 0.0f));
    Monster::SetState(code);
}

void Banshee::Die()
{
    // Update can call this for the life time, the health or the daylight. The guard keeps a second
    // call from playing the effect again and adding another fade.
    if (GetState() == kStateDead)
        return;
    PlayBansheeEffect(kDeathEffect, GetPosition(), 3.0f);
    Monster::Die();
    // What runs is stopped first and the fade added afterwards. Update waits until nothing is
    // playing before it calls AI::Die.
    StopAll();
    AddAnimation(new AniFadeOut(1.0f), 1.0f);
}

// ---- Fighting ----

IEnemyBase* Banshee::FindTarget()
{
    // Reset first, so that a search without an enemy manager leaves a count of zero and not that
    // of an earlier search.
    SetCandidateCount(0);
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const vec2i own = GetCell();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = 0;
    int32_t candidates = 0;
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (!object || object == static_cast<IEnemyBase*>(this) ||
            !object->IsAnyTypeInRange(std::begin(kBansheeDwarfTypes), std::end(kBansheeDwarfTypes)))
            continue;
        // These are dropped before the count, so the candidate count holds only dwarves the
        // banshee could really choose.
        if (!object->IsAlive() || object->IsOutOfReach() || IsRememberedAttacker(object))
            continue;
        ++candidates;
        const int64_t distance = BansheeSquaredCells(object->GetCell(), own);
        if (!best || distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    SetCandidateCount(candidates);
    return best;
}

void Banshee::Strike()
{
    VoduvResource* slowdown = VoduvResource::FindByName(HashString(kSlowdownResource));
    // Without the slowdown's definition there is no scream at all, and the view does not shake
    // either.
    if (!slowdown)
        return;
    const Properties& tuning = slowdown->properties;
    const AIManager* dwarves = AIManager::InstanceIfExists();
    const vec2i own = GetCell();
    const int64_t radiusSq = static_cast<int64_t>(m_attackRadius) * m_attackRadius;
    if (dwarves)
        for (Worker* dwarf : dwarves->GetWorkers())
        {
            if (!dwarf || dwarf->IsDead() || dwarf->GetState() == kStateDead || dwarf->IsSheltering())
                continue;
            // The radius itself is outside. With a radius of 5 the limit is 25: a dwarf 4 across
            // and 2 down (20) is hit, one 3 across and 4 down (25) is not. Walls between them play
            // no part.
            if (BansheeSquaredCells(dwarf->GetCell(), own) >= radiusSq)
                continue;
            std::unique_ptr<AffecterInterface> slow = std::make_unique<AffSpeed>();
            slow->SetValue(tuning.GetFloat(static_cast<PropertyEnum>(Prop_speed), 1.0f, 1.0f));
            slow->SetDuration(tuning.GetFloat(static_cast<PropertyEnum>(Prop_time), 0.0f, kDefaultSlowdownTime));
            // A slowdown already running absorbs the new one, and its aura stays the only one.
            if (!dwarf->AddAffecter(std::move(slow)))
                continue;
            // The same property sets both durations, but the fallbacks differ: the slowdown falls
            // back to 30 s, the aura to 2 s.
            const float life = tuning.GetFloat(static_cast<PropertyEnum>(Prop_time), 0.0f, kDefaultAuraLife);
            const String bone = tuning.GetString(static_cast<PropertyEnum>(Prop_bone));
            // The offset stays zero when the dwarf's animation is not a Spine skeleton and so has
            // no bone to ask for.
            vec2f point(0.0f, 0.0f);
            if (const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(dwarf->GetAnimation(GetAnimationIndex())))
                point = skeleton->GetBonePosition(bone.c_str(), dwarf->GetFacing(), 1.0f);
            const String aura = tuning.GetString(static_cast<PropertyEnum>(Prop_aura));
            const vec2f at = GetPosition();
            Effecter* effects = Effecter::InstanceIfExists();
            WorkerTypes::TimedEffectRecord record;
            record.offsetX = point.x;
            record.offsetY = point.y;
            // The effect is given longer times than its record: a life of 10 passes 13 and 15,
            // while the record counts 10. An index of -1 marks a record without an effect; it is
            // added all the same.
            record.effectIndex = effects && !aura.empty()
                                     ? effects->Play(aura.c_str(), &at, true, false, life + 3.0f, kEffectLayer, 0.0f,
                                                     false, false, 0.0f, life + 5.0f)
                                     : -1;
            record.remaining = life;
            record.active = 1;
            dwarf->GetTimedEffects().push_back(record);
        }
    IGameCamera* camera = IGameCamera::Get();
    // The shake does not depend on a dwarf having been hit.
    if (camera && !camera->GetCameraAnimation().IsAnyPlaying())
        camera->GetCameraAnimation().AddAnimation(new AniShake(kShakeFrequency, kShakeAmplitude, kShakeSeconds, 0));
}
