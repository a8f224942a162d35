// The dwarf's item choices and queries: the staff's next spell, the drops of what it carries and
// what it wears, the shelter ranking and small tests on its equipment, history and skills.
// Stand-ins: a led creature is put back on the dwarf's cell; its colour, caught and farm flags
// come with the creature species. The level's keep-equipment switch comes with the level rules,
// and the dropped pack's changed flag with the dropped items' network sync.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

namespace
{
// Layer bits of every creature in the objects' spatial index.
constexpr uint32_t kCreatureLayer = 8;
// The creature kind the healing spells are meant for (monsters and dwarves).
constexpr int32_t kKindFighter = 2;
// The dragon boss that no transformation takes.
constexpr int32_t kTypeDragonBoss = 35899;
// A fireball or ice arrow is worth a single target from this much health and damage on.
constexpr float kAreaSpellMinHealth = 5.0f;
constexpr float kAreaSpellMinDamage = 0.5f;
constexpr int32_t kResourcePackSize = 35;

World* SpellWorldOf(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    for (size_t start = 0; start <= list.size();)
    {
        const size_t end = std::min(list.find(',', start), list.size());
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

IEnemyBase* AttackableOf(GameObject* object) { return IEnemyBase::Of(object); }

// The template tests of a spell against the target; true when the candidate may be cast.
bool SpellFits(int32_t spell, const Item& spellTemplate, IEnemyBase& target, float power, World* world)
{
    const std::vector<int32_t>& kinds =
        spellTemplate.properties.FindValue(static_cast<PropertyEnum>(Prop_creature)).kinds;
    if (!target.IsAnyTypeInList(kinds))
        return false;
    if (spell == Prop_magic_transform)
        return !(target.GetHealth() >
                     spellTemplate.properties.GetFloat(static_cast<PropertyEnum>(Prop_healt), 0.0f, 0.0f) * power ||
                 target.IsType(kTypeDragonBoss));
    if (spell == Prop_magic_fireball || spell == Prop_magic_icearrow)
    {
        const float radius = spellTemplate.properties.GetFloat(static_cast<PropertyEnum>(Prop_radius), 1.0f, 2.0f);
        int32_t count = 0;
        auto* targetObject = dynamic_cast<AI*>(&target);
        if (world && targetObject && GameObjectManager::GetQuadTree())
        {
            QuadTrees::QuadTree::PointList found;
            GameObjectManager::GetQuadTree()->QueryCellRadius(targetObject->GetOccupiedCell(), radius, found,
                                                              kCreatureLayer);
            for (QuadTrees::IQuadTreePoint* point : found)
            {
                auto* transform = dynamic_cast<Transform*>(point);
                IEnemyBase* enemy = AttackableOf(transform ? transform->GetOwner() : nullptr);
                if (enemy && enemy->IsAnyTypeInList(kinds) && enemy->IsAlive())
                    ++count;
            }
        }
        if (count >= 2)
            return true;
        if (target.IsType(IEnemyBase::kCategoryAnimal))
            return false;
        return target.GetMaxHealth() >= kAreaSpellMinHealth && target.GetAttackDamage() >= kAreaSpellMinDamage;
    }
    return true;
}
} // namespace

// Staff spells, drops and small queries.
// Sets the healing item for the staff's next cast; true when one was chosen.
bool Worker::ChooseSpell(VoduvResource* staff, float power)
{
    const std::vector<std::string> names =
        staff ? SplitNames(staff->GetParam("ammo").c_str()) : std::vector<std::string>{};
    if (m_record.rangedList.empty())
    {
        for (int32_t index = 0; const VoduvResource* resource = VoduvResource::Get(index); ++index)
            if (resource->properties.HasAll(2, Prop_magic_elexir, Prop_attack) &&
                (names.empty() ||
                 std::find(names.begin(), names.end(), std::string(resource->name.Text().c_str())) != names.end()))
                m_record.rangedList.push_back(index);
    }

    World* world = SpellWorldOf(*this);
    IEnemyBase* target = GetAttackTarget();
    std::vector<VoduvResource*> healing;
    std::vector<VoduvResource*> plain;
    for (int32_t index : m_record.rangedList)
    {
        VoduvResource* candidate = VoduvResource::Get(index);
        if (!candidate || candidate->GetStockCount() < 1)
            continue;
        if (candidate->HasProperty(Prop_infinity_count))
        {
            plain.push_back(candidate);
            continue;
        }
        const std::vector<PropertyEnum>& spells =
            candidate->properties.FindValue(static_cast<PropertyEnum>(Prop_magic_item)).props;
        const int32_t spell = spells.empty() ? 0 : static_cast<int32_t>(spells.front());
        const Item* spellTemplate = target && world ? world->FindItemWithProperty(spell) : nullptr;
        if (spellTemplate && !SpellFits(spell, *spellTemplate, *target, power, world))
            continue;
        // A spell cast within its "time" is not cast again; expired log entries go.
        const float wait = candidate->properties.GetFloat(static_cast<PropertyEnum>(Prop_time), 0.0f, 0.0f);
        if (!m_care.WasCastRecently(candidate, WorldClock, wait))
            healing.push_back(candidate);
    }

    if (!healing.empty() && m_record.healTimer <= 0.0f && target && target->GetKind() == kKindFighter)
    {
        SetHealingItem(healing[static_cast<size_t>(Random::Int(static_cast<int32_t>(healing.size())))]);
        return true;
    }
    if (!plain.empty())
    {
        SetHealingItem(plain[static_cast<size_t>(Random::Int(static_cast<int32_t>(plain.size())))]);
        return true;
    }
    SetHealingItem(nullptr);
    return false;
}

// Drops everything carried (one pack when over capacity) and frees the led creature.
void Worker::DropCarried()
{
    ReleaseTask();
    World* world = SpellWorldOf(*this);
    const float guard = Config::Instance()->collectguardtime;
    const vec2f at = GetExactPosition();
    bool dropped = false;
    if (world && static_cast<int32_t>(m_record.carried.size()) > GetCarryCapacity())
    {
        // Everything goes as one pack; without the pack resource the units drop one by one.
        if (const VoduvResource* pack = VoduvResource::FindByName(HashString("resource_pack")))
            if (DynamicEntity* item = world->SpawnDroppedResource(pack->index, vec2f(0.0f, 0.0f), -1))
            {
                item->GetTransform()->SetPosition(at);
                item->SetSize(static_cast<float>(kResourcePackSize), static_cast<float>(kResourcePackSize));
                item->SetRandomSpeed();
                item->SetContents(m_record.carried);
                item->SetRestState(0);
                item->SetCollectGuard(guard);
                dropped = true;
            }
    }
    if (world && !dropped)
    {
        const VoduvResource* shared = VoduvResource::FindByName(HashString("hearthlink_warehouse"));
        for (int32_t unit : m_record.carried)
        {
            if (shared && unit == shared->index && !NetworkHelper::HlkClientExists())
            {
                world->ChangeResourceStock(unit, 1, true);
                continue;
            }
            std::vector<DynamicEntity*> items;
            world->DropResources(items, unit, 1, at.x, at.y, 0);
            for (DynamicEntity* item : items)
                item->SetCollectGuard(guard);
        }
    }
    m_record.carried.clear();
    // The resource-pack flag.
    m_record.poseFlags[5] = 0;

    if (m_record.carriedCreature != 0)
    {
        EnemyManager* enemies = EnemyManager::InstanceIfExists();
        if (auto* creature = dynamic_cast<AI*>(enemies ? enemies->FindByIdRef(m_record.carriedCreature) : nullptr))
        {
            const vec2i cell = GetOccupiedCell();
            creature->SetCell(cell.x, cell.y);
        }
        m_record.carriedCreature = 0;
    }
}

// Drops the equipment where the dwarf died (to the stock on a blocked cell).
void Worker::DropEquipmentAtDeath()
{
    World* world = SpellWorldOf(*this);
    if (!world)
        return;
    const vec2i cell = GetOccupiedCell();
    const bool blocked = world->IsCellBlockedAt(cell.x, cell.y);
    const float guard = 2.0f * Config::Instance()->collectguardtime;
    const vec2f at = GetExactPosition();
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const size_t s = static_cast<size_t>(slot);
        VoduvResource* item = VoduvResource::Get(m_record.slotItems[s]);
        if (!item || item->HasProperty(Prop_base_cloth) || item->HasProperty(Prop_base_weapon))
            continue;
        if (blocked)
            item->ChangeStock(1, true);
        else
        {
            std::vector<DynamicEntity*> items;
            world->DropResources(items, item->index, 1, at.x, at.y, 0);
            for (DynamicEntity* dropped : items)
                dropped->SetCollectGuard(guard);
        }
        m_record.slotItems[s] = m_record.slotDefaults[s];
    }
    if (m_record.headgear != -1)
    {
        if (VoduvResource* headgear = VoduvResource::Get(m_record.headgear))
            headgear->ChangeStock(1, true);
        m_record.headgear = -1;
    }
    RefreshEquipmentFlags();
}

// Ranks the shelters (the reached cell and the houses) and returns the best; (0, 0) none.
CellPos Worker::FindShelter()
{
    World* world = SpellWorldOf(*this);
    std::vector<CellPos> cells;
    if (!(m_record.reachedCell == CellPos{0, 0}))
        cells.push_back(m_record.reachedCell);
    if (world && world->GetHouses())
        for (const Ref<House>& house : world->GetHouses()->GetRooms())
            cells.push_back(house->start);
    const vec2i here = GetOccupiedCell();
    const CellPos start = world ? world->GetStartCell() : CellPos{0, 0};
    std::vector<ShelterCandidate> ranked;
    for (const CellPos& cell : cells)
    {
        auto sq = [](int64_t a, int64_t b) { return static_cast<float>((a - b) * (a - b)); };
        ShelterCandidate candidate;
        candidate.cell = cell;
        candidate.distance = sq(cell.x, here.x) + sq(cell.y, here.y) + sq(cell.x, start.x) + sq(cell.y, start.y);
        for (const ShelterCandidate& old : m_record.shelterList)
            if (old.cell == cell)
            {
                candidate.penalty = old.penalty;
                break;
            }
        ranked.push_back(candidate);
    }
    std::sort(ranked.begin(), ranked.end(), [](const ShelterCandidate& a, const ShelterCandidate& b) {
        return a.distance + a.penalty < b.distance + b.penalty;
    });
    m_record.shelterList = std::move(ranked);
    return m_record.shelterList.empty() ? CellPos{0, 0} : m_record.shelterList.front().cell;
}

// The first equipment slot holding the resource; -1 when none.
int32_t Worker::FindEquipmentSlot(int32_t resource) const
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (m_record.slotItems[static_cast<size_t>(slot)] == resource)
            return slot;
    return -1;
}

bool Worker::HasSkill(int32_t skill) const { return m_skills.FindByFlag(skill) != nullptr; }

// The mob riding on the dwarf (a child object or a child's behaviour); null when none.
GameObject* Worker::FindAttachedMob() const
{
    // A mob is a creature other than a dwarf riding on the dwarf's transform.
    for (Transform* child : GetTransform()->GetChildren())
    {
        GameObject* owner = child ? child->GetOwner() : nullptr;
        if (!owner)
            continue;
        if (dynamic_cast<Battle*>(owner) && !dynamic_cast<Worker*>(owner))
            return owner;
    }
    return nullptr;
}

// The dwarf's attack damage as others see it: its best weapon's damage against its target; 0
// without a weapon.
float Worker::GetAttackDamage() const
{
    const VoduvResource* weapon = VoduvResource::Get(ChooseBestItem(Prop_attack));
    if (!weapon)
        return 0.0f;
    return ComputeAttackDamage(GetAttackTarget(), weapon, m_record.baseAttack);
}

// A new dwarf appears: it waits t + 0.5 s, fades in from transparent over t seconds and, in a
// network game (never a remote copy), tells the others (message 37, kind 3, the value t).
void Worker::AppearWithFade(float t)
{
    ResetToIdle(t + 0.5f, GetActivity(), GetState(), false);
    SetColor(Color4i(255, 255, 255, 0));
    AddAnimation(new AniFadeIn(t), 0.0f, false);
    if (!GameSession::IsNetworkGame() || IsRemoteReplica())
        return;
    const BaseIdentifierItem* identity = GetIdentity();
    const uint64_t id = identity ? identity->GetIdentifier() : 0;
    std::array<uint8_t, 21> message{};
    message[0] = 37;
    FileUtils::Detail::Put32(&message[1], static_cast<uint32_t>(id));
    FileUtils::Detail::Put32(&message[5], static_cast<uint32_t>(id >> 32));
    FileUtils::Detail::Put32(&message[9], 3);
    FileUtils::Detail::Put32(&message[13], std::bit_cast<uint32_t>(t));
    NetworkHelper::SendMessage(message.data(), message.size(), true);
}
