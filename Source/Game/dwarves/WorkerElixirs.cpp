// Elixirs: the one operation that applies a drink's effects, the drinks that stand on tables and
// the idle dwarf's trigger that fetches one.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/dwarves/ILycanthropy.h"

#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <string>

namespace
{
// The drinking sound; a name of our own.
constexpr const char* kDrinkSound = "dwarf_drinking";
// The aura of a drink: its life and end time beyond the effect's duration.
constexpr float kAuraExtraLife = 3.0f;
constexpr float kAuraExtraEnd = 5.0f;

World* DrinkWorldOf(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

float Value(const VoduvResource& elixir, int32_t property, float base, float def)
{
    return elixir.properties.GetFloat(static_cast<PropertyEnum>(property), base, def);
}

std::unique_ptr<AffecterInterface> MakeAffecter(const char* name, float amount, float duration)
{
    std::unique_ptr<AffecterInterface> affecter = CreateAffecter(HashName(name));
    affecter->Set(duration);
    if (auto* valued = dynamic_cast<AffecterValue<float>*>(affecter.get()))
        valued->SetValue(amount);
    return affecter;
}

bool ChangeStock(Worker& dwarf, int32_t resource, int32_t delta)
{
    World* world = DrinkWorldOf(dwarf);
    return world && world->ChangeResourceStock(resource, delta, true);
}
} // namespace

// Whether an affecter of the name is on the dwarf.
bool Worker::HasAffecterNamed(const char* name) const
{
    const uint32_t hash = HashName(name);
    for (const auto& affecter : GetAffecters())
        if (affecter->GetNameHash() == hash)
            return true;
    return false;
}

// The speed multiplier of the affecters: 1 unless a speed, beer or frost affecter is on.
float Worker::GetAffecterSpeed() const
{
    // The product of the speed, beer and frost factors of the affecters that ran this frame.
    return GetSpeed();
}

// Elixirs. Applies the elixir's effects (lycanthropy cure, revival, heal,
// damage, "beer" speed, mana, forgetting skills, satiety); from stock one unit is taken first
// and given back when nothing took effect. Not immediate: the drinking animation state.
void Worker::Drink(int32_t resource, bool immediate, bool fromStock)
{
    VoduvResource* elixir = VoduvResource::Get(resource);
    if (!elixir || !elixir->HasProperty(Prop_elixir))
        return;
    const bool forget = elixir->HasProperty(Prop_forget);
    const LimitationBehaviour* limits = LimitationBehaviour::Find(this);
    if (forget && (m_record.monkKind != kMonkNone || (limits && limits->noEatingOrDrinking)))
        return;
    if (fromStock && (elixir->GetStockCount() < 1 || !ChangeStock(*this, resource, -1)))
        return;

    bool applied = false;
    // The cure of lycanthropy, given to the dwarf's first behaviour that carries the infection.
    if (elixir->HasProperty(Prop_lycanthrope))
        for (GameBehaviour* behaviour : GetBehaviours())
            if (auto* infection = dynamic_cast<ILycanthropy*>(behaviour))
            {
                const bool before = infection->IsInfected();
                infection->AddInfection(Value(*elixir, Prop_lycanthrope, 0.0f, 0.0f));
                if (before && !infection->IsInfected())
                    StoreAchievements::SetAchievement("ACH_DEFEAT_BEAST_INSIDE");
                applied = true;
                break;
            }
    if (elixir->HasProperty(Prop_revival) && m_record.soulState == 2)
    {
        m_record.soulState = 3;
        applied = true;
    }
    if (elixir->HasProperty(Prop_healt))
    {
        const float amount = Value(*elixir, Prop_healt, 0.0f, 0.0f);
        if (immediate)
        {
            m_health = std::clamp(m_health + amount, 0.0f, m_maxHealth);
            applied = true;
        }
        else if (!HasAffecterNamed("healt"))
        {
            // A drink that also speeds the dwarf heals within 2 s.
            const float duration = elixir->HasProperty(Prop_speed) ? 2.0f : Value(*elixir, Prop_time, 0.0f, 2.0f);
            AddAffecter(MakeAffecter("healt", amount, duration));
            applied = true;
        }
    }
    if (elixir->HasProperty(Prop_damage) && !HasAffecterNamed("damage"))
    {
        AddAffecter(
            MakeAffecter("damage", Value(*elixir, Prop_damage, 1.0f, 1.0f), Value(*elixir, Prop_time, 0.0f, 30.0f)));
        applied = true;
    }
    if (elixir->HasProperty(Prop_speed) && !HasAffecterNamed("beer"))
    {
        applied = true;
        AddAffecter(
            MakeAffecter("beer", Value(*elixir, Prop_speed, 1.0f, 1.0f), Value(*elixir, Prop_time, 0.0f, 30.0f)));
        if (elixir->name == HashString("beer"))
            m_frame.beersDrunk += 1.0f;
        const AIManager* manager = AIManager::InstanceIfExists();
        if (manager && !manager->GetWorkers().empty() &&
            std::all_of(manager->GetWorkers().begin(), manager->GetWorkers().end(),
                        [](const Worker* dwarf) { return dwarf->HasAffecterNamed("beer"); }))
            StoreAchievements::SetAchievement("ACH_OCTOBERFEST");
    }
    if (elixir->HasProperty(Prop_mana))
    {
        if (s_addMana)
            s_addMana(static_cast<int32_t>(Value(*elixir, Prop_mana, 0.0f, 0.0f)));
        applied = true;
    }
    if (forget)
    {
        m_skills.Clear();
        applied = true;
    }

    const float satiety = Value(*elixir, Prop_satiety, 0.0f, 0.0f);
    if (satiety > 0.0f)
        SetSatietyReserve(std::clamp(GetSatietyReserve() + satiety, 0.0f, static_cast<float>(GetSatiety())));
    if (satiety <= 0.0f && !applied)
    {
        // Nothing took effect: the unit goes back.
        if (fromStock)
            ChangeStock(*this, resource, 1);
        return;
    }

    // The drink in the hand, and the drinking animation.
    if (!immediate)
    {
        ShowInHand(resource);
        SetState(kStateEating);
    }
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(kDrinkSound), GetExactPosition(), vec2f(0.0f, 0.0f));
    if (m_record.timedEffects.empty())
    {
        const float duration = Value(*elixir, Prop_time, 0.0f, 2.0f);
        // The aura sits at the elixir's bone of the skeleton the dwarf is drawn with.
        vec2f offset(0.0f, 0.0f);
        const String bone = elixir->properties.GetString(static_cast<PropertyEnum>(Prop_bone));
        if (SpineAnimationEntity* skeleton = GetSpineEntity(); skeleton && !bone.empty())
            offset = skeleton->GetBonePosition(bone.c_str(), AI::GetFacing(), 1.0f);
        const std::string aura = elixir->properties.GetString(static_cast<PropertyEnum>(Prop_aura)).c_str();
        StartAura(aura.c_str(), offset, duration, duration + kAuraExtraLife, duration + kAuraExtraEnd);
    }
}

// The picture in the dwarf's hand: when the eating animation (slot 15) is a frame animation,
// its element "food" shows the resource's icon and the animation starts again.
void Worker::ShowInHand(int32_t resource)
{
    auto* hand = dynamic_cast<AnimationEntity*>(GetAnimation(kAnimationEat));
    const VoduvResource* item = VoduvResource::Get(resource);
    if (!hand || !item || !item->icon)
        return;
    hand->SetLayerSprite(HashString("food"), item->icon.Get());
    Animation* animation = hand->GetAnimation();
    hand->Play(animation && animation->continuously);
}

// The first unclaimed drink at rest on or next to a usable table; null when none.
DynamicEntity* Worker::FindElixirOnTable() const
{
    World* world = DrinkWorldOf(*this);
    BlocksManager* blocks = BlocksManager::InstanceIfExists();
    if (!world || !blocks)
        return nullptr;
    std::vector<CellPos> tables;
    blocks->CollectCellsWithProperty(Prop_table, tables);
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [world](const CellPos& c) { return !world->IsInside(c) || world->IsCellHidden(c); }),
                 tables.end());
    if (tables.empty())
        return nullptr;
    for (const Ref<DynamicEntity>& item : world->GetDroppedEntities())
    {
        const int32_t resource = item->GetResource();
        const VoduvResource* drink = VoduvResource::Get(resource);
        if (!drink || item->GetRestState() != 1 || !VoduvResource::ApplicationIs(resource, VoduvResource::kAppFood) ||
            !drink->HasProperty(Prop_elixir) || Value(*drink, Prop_speed, 1.0f, 0.0f) <= 0.0f ||
            FindClaimant(item.Get()))
            continue;
        const CellPos at = world->PointToCell(item->GetTransform()->GetPosition());
        for (const CellPos& table : tables)
        {
            const int64_t dx = static_cast<int64_t>(table.x) - at.x;
            const int64_t dy = static_cast<int64_t>(table.y) - at.y;
            if (dx * dx + dy * dy < 3)
                return item.Get();
        }
    }
    return nullptr;
}

// Claims the first drink on a table and starts activity 42 (the care's drink trigger).
void Worker::FetchDrinkFromTable()
{
    DynamicEntity* drink = FindElixirOnTable();
    m_record.foodItem.Set(drink);
    if (!drink)
        return;
    Battle::SetActivity(kActivityDrinkItem);
    SetState(kStateStanding);
    StartActivity();
}

// The start of activity 42: the walk to the claimed drink.
bool Worker::StartDrinking()
{
    RecordActivity(kActivityDrinkItem);
    DynamicEntity* drink = GetClaimedItem();
    World* world = DrinkWorldOf(*this);
    if (!drink || !world)
    {
        SetActivity(kActivityNone);
        return false;
    }
    RequestNeedPath(world->PointToCell(drink->GetTransform()->GetPosition()), m_care.DrinkCooldownOnFailure());
    return true;
}
