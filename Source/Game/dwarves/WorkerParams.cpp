// The dwarf's definition: its parameters, equipment skeletons, animation names and slots, the
// monk values, bones, the animal bag, colours, gender and appearance groups, and the tables that
// all dwarves share.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/TaskPresets.h"
#include "Source/Game/dwarves/SpineAttachesBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/ModSystem.h"
#include "core/Random.h"
#include "core/TextFields.h"
#include "core/XmlParam.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
// The dwarf's own animation names from slot 40 on; "action_up" and "action_down" also stand in
// the creature layer's table.
constexpr const char* kDwarfAnimationNames[] = {"walk_carry",
                                                "walk_happy",
                                                "walk_carry_shield",
                                                "walk_happy_shield",
                                                "walk_shield",
                                                "walk_sad",
                                                "walk_pistol",
                                                "walk_rifle",
                                                "run_attack_pistol",
                                                "run_attack_rifle",
                                                "escape_pistol",
                                                "escape_rifle",
                                                "escape_shield",
                                                "run_attack",
                                                "run_attack_shield",
                                                "water_gather",
                                                "sitting",
                                                "magic_attack",
                                                "rock_climb",
                                                "rock_climb_down",
                                                "rock_climb_end",
                                                "rock_climb_down_end",
                                                "rock_climb_down_skill",
                                                "rock_climb_down_end_skill",
                                                "climb_down_skill",
                                                "climb_down_end_skill",
                                                "climb_end",
                                                "climb_down_end",
                                                "inventory",
                                                "attack_pistol",
                                                "attack_pistol_up",
                                                "attack_pistol_down",
                                                "attack_rifle",
                                                "attack_rifle_up",
                                                "attack_rifle_down",
                                                "inventory_pistol",
                                                "inventory_rifle",
                                                "inventory_shield",
                                                "stop_pistol",
                                                "stop_rifle",
                                                "idle_pistol",
                                                "idle_rifle",
                                                "dialog",
                                                "dialog1",
                                                "dialog2",
                                                "dialog3",
                                                "dialog4",
                                                "dialog5",
                                                "swim_to_walk",
                                                "action_up",
                                                "action_down",
                                                "slide_off",
                                                "rock_climb_fall_off",
                                                "climb_fall_off",
                                                "rock_climb_idle",
                                                "climb_idle",
                                                "attack_spear",
                                                "attack_mace",
                                                "attack_sword",
                                                "attack_dagger",
                                                "attack_spear_shield",
                                                "attack_mace_shield",
                                                "attack_sword_shield",
                                                "attack_dagger_shield",
                                                "dig_up",
                                                "dig",
                                                "dig_down",
                                                "cut",
                                                "bow_heavy",
                                                "bow_up",
                                                "bow_down",
                                                "catching",
                                                "inventory_spirit",
                                                "inventory_resurrection",
                                                "inventory_onover",
                                                "inventory_exile",
                                                "fall_fast_shield",
                                                "fall_end_shield",
                                                "stop_shield",
                                                "shield_block",
                                                "idle_shield",
                                                "fly",
                                                "landing",
                                                "helmet_off",
                                                "jump_shield",
                                                "dialog_idle",
                                                "extinguish_fire",
                                                "idle_energy_low",
                                                "walk_energy_low",
                                                "walk_energy_low_shield",
                                                "walk_energy_low_pistol",
                                                "walk_energy_low_rifle",
                                                "monk_attack",
                                                "jetpack",
                                                "action_1",
                                                "action_2"};
static_assert(std::size(kDwarfAnimationNames) == 96);

// The need wishes in the order of the dwarf's fields.
constexpr const char* kNeedWishNames[10] = {"scared", "nobed",    "hangry",    "want_sleep", "inwater",
                                            "dialog", "thinking", "need_home", "waiting",    "low_energy"};

// The equipment-animation tables: group element and item element.
struct SharedTableKey
{
    const char* group;
    const char* item;
};
constexpr SharedTableKey kSharedTables[5] = {{"ani_tools", "tool"},
                                             {"ani_cloths", "cloth"},
                                             {"ani_helmet", "cloth"},
                                             {"ani_boots", "cloth"},
                                             {"ani_items", "item"}};

struct SharedTables
{
    std::vector<std::pair<std::string, int32_t>> animations;
    // Per equipment table: the slot values, then the entries (slot value, animation, alias).
    std::array<std::vector<std::string>, 5> slots;
    std::array<std::vector<std::array<std::string, 3>>, 5> entries;
    std::vector<std::string> bootsHideSlots;
    bool bootsHideSlotsRead = false;
};
SharedTables& Shared()
{
    static SharedTables tables;
    return tables;
}

// The colours of the eleven players, and those of a dwarf outside a networked game.
constexpr std::array<Color3i, Worker::kPlayerColours> kPlayerColourTable = {
    Color3i(255, 35, 35),  Color3i(25, 186, 7),  Color3i(30, 115, 255), Color3i(255, 111, 0),
    Color3i(123, 0, 235),  Color3i(220, 0, 255), Color3i(255, 220, 0),  Color3i(0, 212, 240),
    Color3i(255, 14, 138), Color3i(143, 255, 0), Color3i(255, 255, 255)};
constexpr std::array<Color3i, 5> kRandomColours = {Color3i(215, 40, 30), Color3i(115, 220, 80), Color3i(45, 110, 220),
                                                   Color3i(230, 140, 30), Color3i(220, 180, 20)};

std::string Text(const String& text) { return std::string(text.c_str()); }

std::string Attribute(const TiXmlElement* node, const char* name)
{
    return Text(XmlParam::GetString(node, name, String()));
}

// A name list of the creature layer: for every "slot" element of the group its "value", and for
// every item element its "ani" and "alias".
void ReadSlotTable(const TiXmlElement* definition, const SharedTableKey& key, std::vector<std::string>& slots,
                   std::vector<std::array<std::string, 3>>& entries)
{
    const TiXmlElement* group = XmlParam::FindByPath(definition, key.group);
    if (!group)
        return;
    for (const TiXmlElement* slot = group->FirstChildElement("slot"); slot; slot = slot->NextSiblingElement("slot"))
    {
        const std::string value = Attribute(slot, "value");
        slots.push_back(value);
        for (const TiXmlElement* item = slot->FirstChildElement(key.item); item;
             item = item->NextSiblingElement(key.item))
            entries.push_back({value, Attribute(item, "ani"), Attribute(item, "alias")});
    }
}
} // namespace

// ---- Shared tables ----

// The shared table: name and slot, in the order entered.
const std::vector<std::pair<std::string, int32_t>>& Worker::GetDwarfAnimationTable()
{
    SharedTables& shared = Shared();
    if (shared.animations.empty())
    {
        int32_t slot = kFirstDwarfAnimation;
        for (const char* name : kDwarfAnimationNames)
            shared.animations.emplace_back(name, slot++);
        // "jetpack" stands twice, with the same slot.
        shared.animations.emplace_back("jetpack", 133);
    }
    return shared.animations;
}

// The slot of a dwarf animation name (40 to 135); -1 for another name. Fills the shared table
// on first use.
int32_t Worker::DwarfAnimationSlot(const std::string& name)
{
    for (const auto& [entry, slot] : GetDwarfAnimationTable())
        if (entry == name)
            return slot;
    return -1;
}

const std::vector<std::string>& Worker::GetEquipmentAnimationSlots(size_t table)
{
    static const std::vector<std::string> none;
    return table < Shared().slots.size() ? Shared().slots[table] : none;
}

const std::vector<std::string>& Worker::GetBootsHideSlots() { return Shared().bootsHideSlots; }

// Forgets the shared tables (tests, and a new run of definitions).
void Worker::ResetSharedTables() { Shared() = SharedTables(); }

// The colour of a player index; a fixed default outside 0 to 10.
Color3i Worker::PlayerColour(int32_t player)
{
    // An index outside the table is never looked up: such a dwarf is drawn white.
    if (player < 0 || player >= kPlayerColours)
        return Color3i(255, 255, 255);
    return kPlayerColourTable[static_cast<size_t>(player)];
}

// ---- Wishes ----

// Appends the job system's wishes called prefix1, prefix2 … up to the first missing number.
void Worker::CollectWishList(const std::string& prefix, std::vector<Ref<Wish>>& list)
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (!manager)
        return;
    for (int n = 1;; ++n)
    {
        Wish* wish = manager->FindWish(prefix + std::to_string(n));
        if (!wish)
            return;
        list.push_back(Ref<Wish>(wish));
    }
}

// The need wish of the name ("scared", "nobed" …); null when the job system has none.
Wish* Worker::GetNeedWish(const std::string& name) const
{
    for (size_t i = 0; i < m_record.needWishes.size(); ++i)
        if (name == kNeedWishNames[i])
            return m_record.needWishes[i].Get();
    return nullptr;
}

const std::string& Worker::GetParam(const std::string& name) const
{
    static const std::string none;
    for (const auto& [key, value] : m_body.params)
        if (key == name)
            return value;
    return none;
}

const std::string& Worker::GetMonkSkin(int32_t kind) const
{
    static const std::string none;
    return kind >= 0 && kind < kMonkKinds ? m_record.monkSkins[static_cast<size_t>(kind)] : none;
}

float Worker::GetMonkArmor(int32_t kind) const
{
    return kind >= 0 && kind < kMonkKinds ? m_record.monkArmor[static_cast<size_t>(kind)] : 1.0f;
}

// ---- The definition ----

// Applies the definition the creature registry holds for the dwarf's kind: the creature
// layer's keys, then the dwarf's (parameters, equipment skeletons, animation names and slots,
// health thresholds, monk values, bones, the animal bag, title, colours, gender and the
// appearance groups). Tables shared by all dwarves are filled by the first dwarf of the run.
// Null when the registry has no such definition (the dwarf then keeps its defaults).
TiXmlElement* Worker::LoadParams()
{
    // 1-2: wishes of the job system.
    CollectWishList("idle_day", m_record.dayWishes);
    CollectWishList("idle_common", m_record.dayWishes);
    CollectWishList("idle_night", m_record.nightWishes);
    CollectWishList("idle_common", m_record.nightWishes);
    AIManager* manager = AIManager::InstanceIfExists();
    for (size_t i = 0; i < m_record.needWishes.size(); ++i)
        m_record.needWishes[i] = Ref<Wish>(manager ? manager->FindWish(kNeedWishNames[i]) : nullptr);

    // 3: the creature layer's keys.
    TiXmlElement* definition = Battle::LoadParams();
    const TiXmlElement* d = definition;

    // 4: the parameter table.
    if (const TiXmlElement* params = XmlParam::FindByPath(d, "params"))
        for (const TiXmlElement* child = params->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            std::string key = child->Value();
            std::string value = Attribute(child, "value");
            bool replaced = false;
            for (auto& entry : m_body.params)
                if (entry.first == key)
                {
                    entry.second = value;
                    replaced = true;
                }
            if (!replaced)
                m_body.params.emplace_back(std::move(key), std::move(value));
        }

    // 5: the base of the health bonuses. The dwarf's health follows the maximum it now has.
    m_body.baseMaxHealth = AI::GetMaxHealth();
    if (m_body.baseMaxHealth > 0.0f)
        SetHealth(m_body.baseMaxHealth, m_body.baseMaxHealth);

    // 6-9: equipment skeletons, animation names and slots, the skeletons' behaviours.
    LoadAttachSpines(d);
    GetDwarfAnimationTable();
    LoadAnimationSlots(d);
    AttachEquipmentSkeletons();

    // 10: breath, and the light's reach.
    m_record.swimTimeBase = GetWaterDieTime();
    SetRange(GetRadius());
    SetIntensity(1.0f);

    // 11-13.
    LoadDwarfValues(d);

    // 14: the health bar's heart: green over a copy of another machine's dwarf (its identity's
    // remote flag).
    const BaseIdentifierItem* identity = GetIdentity();
    m_body.healthBarImage = identity && identity->GetFlag() != 0 ? kRemoteHeartImage : kHeartImage;
    EnergyUI::Init(m_body.healthBarImage);

    // 15-18: colours, gender, appearance.
    ApplyColours(d);

    // 19: the tables all dwarves share, read while they are empty.
    SharedTables& shared = Shared();
    for (size_t i = 0; i < std::size(kSharedTables); ++i)
        if (shared.slots[i].empty())
            ReadSlotTable(d, kSharedTables[i], shared.slots[i], shared.entries[i]);
    if (!shared.bootsHideSlotsRead && XmlParam::HasChild(d, "ani_boots/hide_slots"))
    {
        shared.bootsHideSlots = SplitTrimmed(Text(XmlParam::ReadString(d, "ani_boots/hide_slots", String())), ',');
        shared.bootsHideSlotsRead = true;
    }

    // 20: nothing held is shown.
    m_record.attachedWeapon = -1;
    return definition;
}

// Reads the records of "attach_spines/attach": "resource" (looked up in the world's
// resources), "slot", and "spine" children with "attach", "value", "idle" and "move".
void Worker::LoadAttachSpines(const TiXmlElement* definition)
{
    m_body.attachSlots.clear();
    const TiXmlElement* list = XmlParam::FindByPath(definition, "attach_spines");
    if (!list)
        return;
    for (const TiXmlElement* node = list->FirstChildElement("attach"); node; node = node->NextSiblingElement("attach"))
    {
        AttachSlot record;
        record.resourceName = Attribute(node, "resource");
        const VoduvResource* resource = VoduvResource::FindByName(HashString(record.resourceName.c_str()));
        record.resource = resource ? resource->index : -1;
        record.slot = Attribute(node, "slot");
        for (const TiXmlElement* spine = node->FirstChildElement("spine"); spine;
             spine = spine->NextSiblingElement("spine"))
        {
            AttachSpine entry;
            entry.attach = Attribute(spine, "attach");
            entry.value = Attribute(spine, "value");
            entry.idle = Attribute(spine, "idle");
            entry.move = Attribute(spine, "move");
            record.spines.push_back(std::move(entry));
        }
        m_body.attachSlots.push_back(std::move(record));
    }
}

void Worker::LoadAnimationSlots(const TiXmlElement* definition)
{
    std::vector<Ref<IAnimation>>& slots = GetAnimations();
    slots.resize(static_cast<size_t>(kAnimationSlots));
    const TiXmlElement* list = XmlParam::FindByPath(definition, "animations");
    // The creature layer read the names 1 to 39 already, on skeletons of its own making: the dwarf
    // keeps them among its skeletons, and its own names play on the same ones.
    const auto keepSkeleton = [this](const Ref<SpineAnimationEntity>& skeleton, const std::string& file) {
        if (skeleton && std::find(m_body.skeletons.begin(), m_body.skeletons.end(), skeleton) == m_body.skeletons.end())
        {
            m_body.skeletonNames.push_back(file);
            m_body.skeletons.push_back(skeleton);
        }
    };
    for (size_t i = 0; i < GetAnimationSkeletons().size(); ++i)
        keepSkeleton(GetAnimationSkeletons()[i], GetAnimationSkeletonFiles()[i]);
    if (!list)
        return;
    for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
    {
        const std::string name = Attribute(ani, "name");
        // Every slot the name has: the creature layer's and the dwarf's.
        std::vector<int32_t> targets;
        for (int32_t i = 1; i <= kAnimationCount; ++i)
            if (name == kAnimationNames[i])
                targets.push_back(i);
        for (const auto& [entry, slot] : GetDwarfAnimationTable())
            if (entry == name && std::find(targets.begin(), targets.end(), slot) == targets.end())
                targets.push_back(slot);
        // A name the creature layer filled already gives the dwarf's slots of it the same player.
        Ref<IAnimation> made;
        for (int32_t slot : targets)
            if (slot <= kAnimationCount && slots[static_cast<size_t>(slot)])
                made = slots[static_cast<size_t>(slot)];
        std::erase_if(targets, [&slots](int32_t slot) { return slots[static_cast<size_t>(slot)]; });
        if (targets.empty())
            continue;

        // "skeleton\names": names of the skeleton, a comma list played in turn or one of a "|"
        // list at random; without a skeleton the name of a frame animation.
        if (!made)
        {
            const std::string value = Attribute(ani, "ani");
            made = MakeListedAnimation(value);
            const size_t split = value.find('\\');
            if (made && split != std::string::npos)
                keepSkeleton(AnimationSkeleton(value.substr(0, split)), value.substr(0, split));
        }
        if (!made)
            continue;
        for (int32_t slot : targets)
            slots[static_cast<size_t>(slot)] = made;
    }
}

void Worker::AttachEquipmentSkeletons()
{
    // Each skeleton's behaviour draws the equipment in its slots and the carried resources in the
    // slot "resurses"; the carried creature's bag in the slot "bag" comes with the catching of
    // creatures.
    for (const Ref<SpineAnimationEntity>& skeleton : m_body.skeletons)
        AddComponent(new SpineAttachesBehaviour(this, skeleton.Get()));
}

void Worker::LoadDwarfValues(const TiXmlElement* d)
{
    // 11: the job categories the dwarf refuses; an unknown name matches none.
    m_record.excludedCategories.clear();
    for (const std::string& name : SplitTrimmed(Text(XmlParam::ReadString(d, "params/exclude_tasks", String())), ','))
        m_record.excludedCategories.push_back(static_cast<uint32_t>(TaskPresets::CategoryIndex(name)));

    // 12: only with a "params" element.
    if (XmlParam::HasChild(d, "params"))
    {
        m_record.restHealth = XmlParam::ReadFloat(d, "params/rest_healt", 0.0f) * AI::GetMaxHealth() / 100.0f;
        m_record.baseAttack = XmlParam::ReadFloat(d, "params/attack", 0.0f);
        m_record.retreatCount = XmlParam::ReadInt(d, "params/retreat", 3);
    }

    // 13.
    const TiXmlElement* effect = XmlParam::FindByPath(d, "monk/fire_effect");
    m_record.monkEffectBone = Attribute(effect, "bone");
    m_record.monkEffectName = Attribute(effect, "effect");
    constexpr const char* kSkins[kMonkKinds] = {"monk/air_skin", "monk/fire_skin", "monk/earth_skin",
                                                "monk/water_skin"};
    constexpr const char* kArmor[kMonkKinds] = {"monk/air_armor", "monk/fire_armor", "monk/earth_armor",
                                                "monk/water_armor"};
    for (size_t i = 0; i < kMonkKinds; ++i)
    {
        m_record.monkSkins[i] = Text(XmlParam::ReadString(d, kSkins[i], String()));
        m_record.monkArmor[i] = XmlParam::ReadFloat(d, kArmor[i], 1.0f);
    }
    m_record.specialAttack = XmlParam::ReadFloat(d, "monk/attack", 1.0f);
    m_record.superAttackChance = XmlParam::ReadFloat(d, "monk/super_attack_chance", 0.1f);
    const float maxHealth = AI::GetMaxHealth();
    m_record.healthThresholds[0] = XmlParam::ReadFloat(d, "params/fatal_attack_healt", 0.75f) * maxHealth;
    m_record.healthThresholds[1] = XmlParam::ReadFloat(d, "params/attack_healt", 0.5f) * maxHealth;
    m_record.healthThresholds[2] = XmlParam::ReadFloat(d, "params/escape_alone_healt", 0.25f) * maxHealth;
    m_record.escapeMostHealth = XmlParam::ReadFloat(d, "params/escape_most_healt", 0.15f) * maxHealth;
    m_record.callHelpRadius = XmlParam::ReadFloat(d, "params/call_help_radius", 12.0f);
    m_record.flySpeed = XmlParam::ReadFloat(d, "params/fly_speed", 150.0f);
    m_body.baseArmor = XmlParam::ReadFloat(d, "params/base_armor", 0.1f);
    m_record.boneNames[0] = Text(XmlParam::ReadString(d, "params/magic_stuff_end_bone", String()));
    m_record.boneNames[1] = Text(XmlParam::ReadString(d, "params/fishing_pole_end_bone", String()));
    m_record.boneNames[2] = Text(XmlParam::ReadString(d, "params/resources_end_bone", String()));
    constexpr const char* kBagViews[2] = {"animal_bag/prof", "animal_bag/back"};
    SpineAnimator* animator = SpineAnimator::InstanceIfExists();
    for (size_t i = 0; i < 2; ++i)
    {
        const std::string base = kBagViews[i];
        const std::string spine = Text(XmlParam::ReadString(d, (base + "/spine").c_str(), String()));
        m_record.animalBagAnimations[i] = Text(XmlParam::ReadString(d, (base + "/ani").c_str(), String()));
        m_record.animalBag[i] =
            spine.empty() || !animator ? Ref<SpineAnimationEntity>() : animator->CreateEntityByName(spine, 0);
    }
    SetTitle(XmlParam::ReadString(d, "params/title", String()));
}

void Worker::ApplyColours(const TiXmlElement* d)
{
    // 15: glow colours and slots, the multiplayer colour slots.
    const TiXmlElement* glow = XmlParam::FindByPath(d, "params/glow_slots");
    m_record.enemyGlow = XmlParam::ReadIntList(glow, "enemy_color", 255, 0, 0, 255);
    m_record.friendGlow = XmlParam::ReadIntList(glow, "friend_color", 0, 255, 0, 255);
    m_record.glowSlots = SplitTrimmed(Attribute(glow, "slots"), ',');
    m_record.colourSlots = SplitTrimmed(Text(XmlParam::ReadString(d, "params/mp_color_slots", String())), ',');

    // 16: gender, the parachute, the creature's skeleton elements, then the appearance groups.
    m_record.gender = Text(XmlParam::ReadString(d, "params/gender", String("male"))) == "female" ? 1 : 0;
    if (d)
    {
        m_parachute.SetActive(true);
        m_parachute.LoadParams(d);
    }
    LoadSpineElements(d);
    LoadAppearanceGroups(d);

    // 17: the colour of the dwarf's owner in a networked game, else one of five at random.
    if (GameSession::IsNetworkGame() && GetOwnerPlayerIndex() != -1)
        m_body.playerColour = PlayerColour(GetOwnerPlayerIndex());
    else
        m_body.playerColour = kRandomColours[static_cast<size_t>(Random::Int(static_cast<int>(kRandomColours.size())))];
    for (const std::string& slot : m_record.colourSlots)
        for (const Ref<SpineAnimationEntity>& skeleton : m_body.skeletons)
            skeleton->SetSlotColor(HashString(slot.c_str()), m_body.playerColour.r, m_body.playerColour.g,
                                   m_body.playerColour.b);

    // 18: the glow shows on copies of other machines' dwarves only; there are none in single
    // play, so the glow slots are hidden.
    for (const std::string& slot : m_record.glowSlots)
        for (const Ref<SpineAnimationEntity>& skeleton : m_body.skeletons)
            skeleton->SetSlotVisible(HashString(slot.c_str()), false);
}

// Empties the appearance groups and reads them anew, then the custom skins.
void Worker::LoadAppearanceGroups(const TiXmlElement* definition)
{
    m_record.appearanceGroups.clear();
    if (const TiXmlElement* groups = XmlParam::FindByPath(definition, "appearance_groups"))
        for (const TiXmlElement* child = groups->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            AppearanceGroup group;
            group.name = child->Value();
            group.skins = SplitTrimmed(Attribute(child, "skins"), ',');
            group.chosen = group.skins.empty() ? -1 : Random::Int(static_cast<int>(group.skins.size()));
            m_record.appearanceGroups.push_back(std::move(group));
        }

    // The custom skins: the base skin of the equipment-skin row "type" for the dwarf's gender (the
    // second column male, the third female). Copying the skin into the skeleton data comes with
    // the skeletal runtime's skin copy.
    m_body.customSkins.clear();
    const SpineAnimator* animator = SpineAnimator::InstanceIfExists();
    if (const TiXmlElement* skins = XmlParam::FindByPath(definition, "skins"))
        for (const TiXmlElement* node = skins->FirstChildElement("skin"); node; node = node->NextSiblingElement("skin"))
        {
            CustomSkin skin;
            skin.name = Attribute(node, "name");
            skin.mod = Attribute(node, "mod");
            skin.type = Attribute(node, "type");
            skin.file =
                Text(ModSystem::ExpandModPath(String(skin.mod.c_str()), String(Attribute(node, "file").c_str())));
            if (animator)
                for (const SpineAnimator::EquipSkins& row : animator->GetEquipSkins())
                    if (row.key == skin.type)
                    {
                        skin.baseSkin = m_record.gender == 1 ? row.third : row.second;
                        break;
                    }
            m_body.customSkins.push_back(std::move(skin));
        }
}
