// The dwarf's attack on its target: the blow with its hit sound, the monk's super attack, the
// staff's casts and the missile shots; and the staff healer's turn to a wounded comrade.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/dwarves/FoeCell.h"
#include "Source/Game/dwarves/WorkerFightSupport.h"
#include "Source/Game/dwarves/WorkerSpellFlights.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/MathUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The dwarf's staff cast animation.
constexpr int32_t kCastAnimation = 57;
// A staff's spark reaches its "distance" taken relative to 6 cells, 4 cells without one.
constexpr float kStaffSparkReachBase = 6.0f;
constexpr float kStaffSparkReach = 4.0f;

// ShootAt returns at once for such a dwarf, before it touches ammunition, stock or skill. Outside
// a networked game the first test already gives false, so the owner index is not compared.
bool FightIsRemote(const Worker& dwarf)
{
    return GameSession::IsNetworkGame() && NetworkHelper::HlkClientExists() &&
           dwarf.GetOwnerPlayerIndex() != NetworkHelper::GetLocalPlayerIndex();
}

// A null target gives false, so callers need no check of their own.
bool FightIsTrainingDevice(const IEnemyBase* target) { return target && target->IsType(Worker::kTypeTrainingDevice); }

// The device's "efficiency" for skill growth: its parameter, 1 when it is no placed item.
float FightDeviceEfficiency(IEnemyBase* target)
{
    // The result multiplies a growth step of 0.06, so a device with efficiency 2 gives 0.12 a hit,
    // and a target that is no placed item keeps the plain 0.06.
    if (const auto* item = dynamic_cast<const ItemEntity*>(target))
        return item->GetParam(HashString("efficiency"), 1.0f);
    return 1.0f;
}
} // namespace

// The attack on the current target, on the attack event of the attack animation.
void Worker::Hit()
{
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    // A monk strikes with its special attack in place of the base attack.
    const float base = m_record.monkKind != kMonkNone ? m_record.specialAttack : m_record.baseAttack;
    // This may be null, so each use of the weapon below is guarded, and a dwarf without one still
    // lands the plain blow.
    const VoduvResource* weapon = VoduvResource::Get(m_record.heldWeapon);
    // A damage affecter multiplies the blow.
    float damage = ComputeAttackDamage(target, weapon, base) * GetDamage();
    if (weapon && weapon->HasProperty(Prop_extra_attack))
    {
        // The extra attack replaces the computed damage and is not added to it. The damage is
        // passed both as the base of a relative value and as the fallback.
        if (target->IsAnyTypeInList(weapon->properties.FindValue(Prop_creature).kinds))
            damage = weapon->properties.GetFloat(Prop_extra_attack, damage, damage);
    }
    // Ranged attacks leave through the return at the end of this block, so poison, the close blow,
    // the hit sound, the healing and the monk's super attack belong to melee only. A ranged stance
    // without a weapon falls through to the blow.
    if (m_fight.rangedStance && weapon)
    {
        // The staff is not given the damage worked out above, because CastAt derives its own power
        // from the staff and the mage skill.
        if (weapon->HasProperty(Prop_magic_staff))
            CastAt(target, weapon);
        else
            ShootAt(target, weapon, damage);
        return;
    }
    // Poison goes in as a separate hit with its own damage kind, ahead of the blow and on top of
    // it.
    if (weapon && weapon->HasProperty(Prop_poison))
        target->ApplyDamage(this, weapon->properties.GetFloat(Prop_poison, 0.0f, 0.0f), kDamagePoison);
    target->ApplyDamage(this, damage, kDamageClose);
    // Only a training device grows the swordsman skill blow by blow here; for real foes OnKill
    // grows a skill for the kill.
    if (FightIsTrainingDevice(target))
        GrowSkill(Prop_swordsman, 0.06f * FightDeviceEfficiency(target));
    PlayHitSound(target, weapon);
    if (weapon && weapon->HasProperty(Prop_get_healt))
    {
        // The healing may be relative to the damage of this blow and is 0 without a value. It is
        // capped at the maximum health: 9.5 of 10 healed by 2 ends at 10.
        const float heal = weapon->properties.GetFloat(Prop_get_healt, damage, 0.0f);
        if (heal > 0.0f)
            m_health = std::min(m_maxHealth, m_health + heal);
    }
    if (m_record.monkKind != kMonkNone)
        MonkSuperAttack(target);
}

// For a weapon, lastHitSound holds the name of a weapon parameter, and that parameter's value is
// the sound to play. For a monk it is the sound itself, since a monk's sound does not depend on a
// weapon.
void Worker::PlayHitSound(IEnemyBase* target, const VoduvResource* weapon)
{
    std::string name;
    if (m_record.monkKind != kMonkNone)
    {
        m_fight.lastHitSound = "gnome_monk_hit";
        name = m_fight.lastHitSound;
    }
    else
    {
        if (!weapon)
            return;
        // Targets that are no AI have material 0 and are sorted by their type alone.
        const auto* creature = dynamic_cast<const AI*>(target);
        const int32_t material = creature ? creature->GetMaterial() : 0;
        // The order decides where kinds overlap: stone comes before everything else, so a stony
        // golem sounds of stone and not of metal, and the general creature test comes late so that
        // it does not swallow the special cases.
        if (material == Prop_stony || material == Prop_stone)
            m_fight.lastHitSound = "sound_hit_stone";
        else if (FightIsTrainingDevice(target))
            m_fight.lastHitSound = "sound_hit_other";
        else if (target->IsType(kTypePirate) || target->IsType(kCategoryBuilding) || target->IsType(kTypeGolem) ||
                 material == Prop_metallic)
            m_fight.lastHitSound = "sound_hit_metall";
        else if (target->IsType(kCategoryCreature))
            m_fight.lastHitSound = "sound_hit_body";
        else
            m_fight.lastHitSound = "sound_hit_other";
        name = weapon->GetParam(m_fight.lastHitSound.c_str()).c_str();
    }
    if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !name.empty())
        sounds->Play(String(name.c_str()), GetExactPosition(), vec2f(0.0f, 0.0f));
}

void Worker::MonkSuperAttack(IEnemyBase* target)
{
    // A chance of 1 skips the draw altogether. Otherwise the attack goes on when the draw is not
    // above the chance: with 0.25, a draw of 0.2 passes and 0.4 returns.
    const float chance = m_record.superAttackChance;
    if (chance != 1.0f && chance < Random::Float())
        return;
    // Only a Battle object can take the super attack; other targets have already had the ordinary
    // blow from Hit.
    auto* creature = dynamic_cast<Battle*>(target);
    if (!creature)
        return;
    // The air monk strikes with a spark, the fire monk throws a fireball, the water monk an ice
    // arrow; the earth monk pushes.
    World* world = FightWorld(*this);
    // Without a world nothing is launched. The jumps and the radius go along with each kind, but
    // only the spark gets its own power; the others fly with 1.
    const auto cast = [&](int32_t kind) {
        if (world)
            WorkerSpellFlights::Launch(kind, world->FindItemWithProperty(kind), GetExactPosition(), target, this,
                                       kind == Prop_magic_spark ? WorkerSpellFlights::kMonkSparkPower : 1.0f,
                                       WorkerSpellFlights::kMonkSparkJumps, WorkerSpellFlights::kMonkSparkRadius);
    };
    if (m_record.monkKind == 0)
        cast(Prop_magic_spark);
    else if (m_record.monkKind == 1)
        cast(Prop_magic_fireball);
    else if (m_record.monkKind == 3)
        cast(Prop_magic_icearrow);
    else if (m_record.monkKind == 2 && !target->IsType(kTypeVampireGuard))
    {
        // The push weakens linearly with distance: at 30 units it is 0.9 * 140 = 126, at 150 it is
        // 70 and at 300 nothing.
        const vec2f delta = creature->GetExactPosition() - GetExactPosition();
        const float d = std::sqrt(delta.x * delta.x + delta.y * delta.y);
        // At distance 0 there is no direction to push in and the division would fail, so the
        // impulse is left out; the damage below still lands.
        if (d > 0.0f)
            creature->AddImpulse(vec2f(delta.x / d, delta.y / d) * ((1.0f - d / 300.0f) * 140.0f));
        // This is a second close hit after the one in Hit, with the bare special attack and
        // without the GetDamage factor.
        target->ApplyDamage(this, m_record.specialAttack, kDamageClose);
    }
}

void Worker::CastAt(IEnemyBase* target, const VoduvResource* weapon)
{
    auto* staff = const_cast<VoduvResource*>(weapon);
    World* world = FightWorld(*this);
    // The cast leaves the tip of the staff while the dwarf plays its cast.
    vec2f from = GetExactPosition();
    if (GetAnimationIndex() == kCastAnimation && !GetStaffBone().empty())
        if (SpineAnimationEntity* skeleton = GetSpineEntity())
            from = from + skeleton->GetBonePosition(GetStaffBone(), GetFacing(), 1.0f);

    // A staff with behaviours of its own casts them as an object of their own.
    if (!staff->behaviours.GetDescriptors().empty())
    {
        // The holder stays in the world if at least one behaviour was created on it. Otherwise it
        // is destroyed further down and the staff goes on to an ordinary spell.
        auto* holder = new GameObject(true, false);
        holder->SetWorld(world);
        holder->GetTransform()->SetPosition(from);
        staff->behaviours.InstantiateWithTags(holder, false, {String("on_cast")});
        IToolAction* tool = dynamic_cast<IToolAction*>(holder);
        // The holder itself is tried first as the tool, then its behaviours in order; the first
        // match is kept.
        for (GameBehaviour* behaviour : holder->GetBehaviours())
            if (!tool)
                tool = dynamic_cast<IToolAction*>(behaviour);
        if (tool)
        {
            const vec2f there = FightPositionOf(target);
            const vec2f delta = there - from;
            const float size = static_cast<float>(FightCellSize(*this));
            // A target less than one cell away is aimed at by the dwarf's facing, with a point one
            // unit ahead of the staff. With cells of 40, a target 30 away counts as near (900 <
            // 1600).
            const bool near = delta.x * delta.x + delta.y * delta.y < size * size;
            tool->SetTarget(near ? from + vec2f(static_cast<float>(GetFacing()), 0.0f) : there);
        }
        // The staff's own behaviours are the whole cast, so no item is used up, no skill grows and
        // the heal timer is not started.
        if (!holder->GetBehaviours().empty())
            return;
        GameObject::Destroy(holder);
    }

    // An attack of 2 with a mage efficiency of 0.5 gives a power of 3. A staff without an attack
    // value has power 0.
    const float power = staff->properties.GetFloat(Prop_attack, 1.0f, 0.0f) * (1.0f + GetSkillEfficiency(Prop_mage));
    m_fight.rangedStance = ChooseSpell(staff, power) ? 1 : 0;
    // While this timer runs, FindComradeToHeal finds nobody. A timer already running is not
    // extended.
    if (m_record.healTimer <= 0.0f)
        m_record.healTimer = 5.0f;
    VoduvResource* item = GetHealingItem();
    if (!item || item->GetStockCount() < 1)
    {
        SetState(kStateStanding);
        return;
    }
    m_record.healingLog.push_back(item->index);
    m_care.LogCast(item, WorldClock);
    // Only a magic item spends stock and launches a spell here; another item is just logged and
    // let go.
    if (item->HasProperty(Prop_magic_item))
    {
        item->ChangeStock(-1, true);
        const std::vector<PropertyEnum>& spells =
            item->properties.FindValue(static_cast<PropertyEnum>(Prop_magic_item)).props;
        // The first listed property is the spell; an empty list gives 0. Skill grows and the spell
        // flies only if the world finds an item for it.
        const int32_t spell = spells.empty() ? 0 : static_cast<int32_t>(spells.front());
        if (world && world->FindItemWithProperty(spell))
        {
            GrowSkill(Prop_mage, FightIsTrainingDevice(target) ? 0.06f * FightDeviceEfficiency(target) : 0.08f);
            // The transformation strikes at the target's point with the power; the other spells
            // fly from the staff to the target with it, a spark with the staff's jumps and reach.
            if (spell == Prop_magic_transform && target)
            {
                // The service may be unset, and then no transformation is cast.
                if (const auto cast = GetTaskServices().castMagicTransform)
                    cast(FightPositionOf(target), world->FindItemWithProperty(spell), power);
            }
            else
                WorkerSpellFlights::Launch(
                    spell, world->FindItemWithProperty(spell), from, target, this, power,
                    ClampedInt(staff->properties.GetFloat(Prop_magic_staff, 0.0f, 0.0f)),
                    ClampedInt(staff->properties.GetFloat(Prop_distance, kStaffSparkReachBase, kStaffSparkReach)));
        }
    }
    // The item is let go after the cast, so the next cast has to choose again.
    SetHealingItem(nullptr);
}

void Worker::ShootAt(IEnemyBase* target, const VoduvResource* weapon, float damage)
{
    const int32_t ammoProperty =
        weapon->HasProperty(Prop_pistol) || weapon->HasProperty(Prop_rifle) ? Prop_bullet : Prop_arrow;
    if (FightIsRemote(*this))
        return;
    const bool training = FightIsTrainingDevice(target);
    // Used-up ammunition of this weapon's kind leaves the choice first, so the search below meets
    // only kinds in stock. Entries for the other kind of weapon stay, even when empty.
    std::erase_if(m_record.chosenAmmunition, [ammoProperty](int32_t resource) {
        return VoduvResource::HasProperty(resource, ammoProperty) && VoduvResource::GetStockCountAt(resource) < 1;
    });
    VoduvResource* ammo = nullptr;
    float bestAttack = 0.0f;
    for (int32_t resource : m_record.chosenAmmunition)
    {
        VoduvResource* candidate = VoduvResource::Get(resource);
        if (!candidate || !candidate->HasProperty(ammoProperty))
            continue;
        // Training takes only ammunition with an infinite count, so limited stock is not spent on
        // a device.
        if (training)
        {
            if (candidate->HasProperty(Prop_infinity_count))
            {
                ammo = candidate;
                break;
            }
            continue;
        }
        const float attack = candidate->properties.GetFloat(Prop_attack, m_record.baseAttack, 0.0f);
        // The strongest ammunition wins and the earlier one keeps a tie. The test for no
        // ammunition yet lets even one with attack 0 be taken.
        if (!ammo || attack > bestAttack)
        {
            ammo = candidate;
            bestAttack = attack;
        }
    }
    // With nothing chosen, the weapon's group supplies its first infinite ammunition in stock,
    // which joins the choice once so that the next shot finds it above.
    if (!ammo)
        for (int32_t resource : GetAmmunitionGroup(weapon->index))
        {
            VoduvResource* candidate = VoduvResource::Get(resource);
            if (candidate && candidate->HasProperty(Prop_infinity_count) && candidate->GetStockCount() > 0)
            {
                ammo = candidate;
                if (std::find(m_record.chosenAmmunition.begin(), m_record.chosenAmmunition.end(), resource) ==
                    m_record.chosenAmmunition.end())
                    m_record.chosenAmmunition.push_back(resource);
                break;
            }
        }
    if (!ammo)
    {
        // The weapon may bring one unit of its own resource, only when that stock is at 0. This
        // attack still fires nothing and grows no skill.
        if (weapon->HasProperty(Prop_add_res))
            if (VoduvResource* added =
                    VoduvResource::FindByName(HashString(weapon->properties.GetString(Prop_add_res)));
                added && added->GetStockCount() == 0)
                added->ChangeStock(1, true);
        return;
    }
    const int32_t shots = ClampedInt(weapon->properties.GetFloat(Prop_heavy, 0.0f, 1.0f), 1);
    const int32_t cellSize = FightCellSize(*this);
    // With cells of 40, a size of 0.5 gives 20 and a missing size gives 12. A result of 0 is
    // replaced by the same 0.3 of a cell.
    int32_t size = ClampedInt(static_cast<double>(cellSize) * ammo->properties.GetFloat(Prop_size, 0.0f, 0.3f));
    if (size == 0)
        size = static_cast<int32_t>(static_cast<float>(cellSize) * 0.3f);
    const float accuracy = weapon->properties.GetFloat(Prop_accuracy, 1.0f, 0.5f);
    // Skill closes part of the gap between the weapon's accuracy and 1: accuracy 0.5 with archer
    // efficiency 0.4 gives 0.5 + 0.5 * 0.4 = 0.7.
    const float hitChance = accuracy + (1.0f - accuracy) * GetSkillEfficiency(Prop_archer);
    const float ammoAttack = ammo->properties.GetFloat(Prop_attack, m_record.baseAttack, 0.0f);
    bool shot = false;
    for (int32_t i = 0; i < shots; ++i)
    {
        // Each missile must be paid for from stock, so three shots with two arrows left fire two.
        if (!ammo->ChangeStock(-1, true))
            continue;
        MissileWeapon::Launch launch;
        launch.shooter = this;
        launch.from = GetExactPosition();
        launch.to = FightPositionOf(target);
        launch.ammunition = ammo->index;
        // The ammunition's attack is added to the damage Hit worked out for the weapon.
        launch.damage = ammoAttack + damage;
        launch.size = size;
        // Each missile of a volley gets a different elevation: with a draw of 0.5 the first has
        // -0.0225 and the third -0.0425.
        launch.elevation = -0.02f - 0.01f * static_cast<float>(i) - 0.005f * Random::Float();
        launch.hitChance = hitChance;
        launch.fullAccuracyCells = kFullAccuracyCells;
        const std::string sound = weapon->GetParam("sound_shot").c_str();
        if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !sound.empty())
            sounds->Play(String(sound.c_str()), launch.from, vec2f(0.0f, 0.0f));
        MissileWeapon::Fire(launch);
        shot = true;
    }
    // The count rises once for a volley, however many missiles flew.
    if (shot)
        target->SetMissCount(target->GetMissCount() + 1);
    GrowSkill(Prop_archer, training ? 0.06f * FightDeviceEfficiency(target) : 0.08f);
}

// A fighting dwarf, or one standing idle for more than a second, with a staff in its weapon
// slot turns to a wounded comrade: the staff in hand, the cast stance (activity and state 25).
// The attack marker of the cast then heals the comrade instead of hitting it.
void Worker::StartStaffHealing()
{
    const int32_t activity = GetActivity();
    const bool idle = activity == kActivityNone && GetState() == kStateStanding && GetStandingTime() > 1.0f;
    if (activity != kActivityFight && !idle)
        return;
    // A cast on a comrade is already under way and must not be started over.
    if (dynamic_cast<Worker*>(GetAttackTarget()) && GetState() == kStateAttacking)
        return;
    const int32_t staff = GetSlotItem(kWeaponSlot);
    // FindComradeToHeal sets the target when it succeeds, so it has to come last, after the staff
    // is known to be in the slot.
    if (!VoduvResource::HasProperty(staff, Prop_magic_staff) || !FindComradeToHeal())
        return;
    m_record.castReady = 1;
    m_fight.rangedStance = 1;
    // The attack cycle keeps a caster's target at any distance until the cast's marker.
    SetRanged(true);
    // Hit goes by the weapon in hand, so the staff must be taken from its slot for the marker to
    // lead to CastAt.
    SetHeldWeapon(staff);
    SetActivity(kActivityFight);
    SetState(kStateAttacking);
}

// Chooses a wounded comrade as target and the elixir or healing item for it; false when none.
bool Worker::FindComradeToHeal()
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (m_record.healTimer > 0.0f || !manager)
        return false;
    // The square is taken in 64 bits and compared with a squared distance, which needs no root:
    // with radius 10, an offset of 6 and 8 cells is just within sight.
    const int64_t sight = static_cast<int64_t>(GetRadius()) * GetRadius();
    // Resources are walked by index until the first missing one. The first usable item decides,
    // together with the first fitting dwarf in the manager's order, not the most wounded one.
    for (int32_t index = 0; VoduvResource* resource = VoduvResource::Get(index); ++index)
    {
        if (resource->GetStockCount() <= 0 ||
            !(resource->HasProperty(Prop_elixir) || resource->HasProperty(Prop_healt)))
            continue;
        for (Worker* dwarf : manager->GetWorkers())
        {
            if (dwarf == this || dwarf->IsOutOfPlay() || dwarf->GetState() == kStateSleeping || !dwarf->IsAlive())
                continue;
            // A fighting comrade is helped earlier: of 10 maximum health, below 5 in a fight and
            // below 3 otherwise.
            const float limit = dwarf->GetActivity() == kActivityFight ? 0.5f : 0.3f;
            if (dwarf->m_health < limit * dwarf->m_maxHealth &&
                FightCellDistSq(dwarf->GetOccupiedCell(), GetOccupiedCell()) <= sight)
            {
                // The comrade takes the place of the foe as attack target, which is how Hit later
                // receives it, and the item is remembered for the cast.
                SetAttackTarget(dwarf);
                m_fight.healingResource = resource->index;
                return true;
            }
        }
    }
    return false;
}

vec2i FoeCellOf(const IEnemyBase* object)
{
    // A creature answers with the cell it occupies, other objects with their transform's cell.
    // Null, or an object without a game object, gives cell (0, 0).
    if (const auto* creature = dynamic_cast<const AI*>(object))
        return creature->GetOccupiedCell();
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    return owner ? owner->GetTransform()->GetCell() : vec2i(0, 0);
}
