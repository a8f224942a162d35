// The creature base's parameters from the kind's definition, its sounds, mini icon and animation
// list, and the global table of animation names.
#include "Source/Game/ai/AI.h"

#include "Source/Game/render/DrawSimpleIconBehaviour.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/Sprite.h"
#include "core/Properties.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <cmath>
#include <string>
#include <vector>

// Fills a creature from its kind's XML definition and keeps one name-to-number table for
// animations, shared by all creatures. The table starts from the array below and grows when
// AnimationNumber meets a name it lacks, while FindAnimationNumber looks without adding.
// LoadParams finds the definition through m_kindName, so that name must be set first; it then
// reads numbers, icon, material, sounds and animations and hands the definition back to its
// caller. A position in the array is an animation's number, so inserting or reordering entries
// renumbers animations.
const char* const AI::kAnimationNames[kAnimationCount + 1] = {"",
                                                              "move",
                                                              "stop",
                                                              "cantdo",
                                                              "climb",
                                                              "climb_down",
                                                              "climb_ladder",
                                                              "climb_ladder_down",
                                                              "action",
                                                              "attack_above",
                                                              "attack_stab",
                                                              "jump",
                                                              "jump_end",
                                                              "dies",
                                                              "dies_end",
                                                              "eat",
                                                              "idle",
                                                              "idle1",
                                                              "idle2",
                                                              "sleep",
                                                              "fall",
                                                              "fall_fast",
                                                              "fall_end",
                                                              "bow",
                                                              "escape",
                                                              "run",
                                                              "fishing",
                                                              "fish_catch",
                                                              "voduv",
                                                              "voduv_short",
                                                              "swim",
                                                              "voduv_back",
                                                              "voduv_back2",
                                                              "voduv_back3",
                                                              "dance",
                                                              "dance1",
                                                              "pleasure",
                                                              "pain",
                                                              "action_up",
                                                              "action_down"};

namespace
{
// The names in number order; the base's 39 first, names met later after them.
std::vector<std::string>& AnimationNameTable()
{
    // Built on the first call from all 40 entries, the empty one at 0 included, so that an index
    // here equals the index in kAnimationNames.
    static std::vector<std::string> table(AI::kAnimationNames, AI::kAnimationNames + AI::kAnimationCount + 1);
    return table;
}

// The sound keys in reading order with their slots.
struct SoundKey
{
    const char* path;
    // Index into m_sounds, the same numbering SetSound takes.
    int32_t slot;
};
// The entries cover slots 0 to 13 once each, so no key overwrites another's sound. LoadParams
// indexes m_sounds with these numbers without a range check, so a new entry must name a slot that
// exists.
constexpr SoundKey kSoundKeys[] = {
    {"sounds/ambient", 4},  {"sounds/extreme_fall", 2}, {"sounds/scary", 1},    {"sounds/die", 0},
    {"sounds/attack", 3},   {"sounds/step", 5},         {"sounds/battle", 6},   {"sounds/dig", 7},
    {"sounds/laugh", 8},    {"sounds/action1", 9},      {"sounds/action2", 10}, {"sounds/action3", 11},
    {"sounds/action4", 12}, {"sounds/action5", 13},
};
} // namespace

// Returns the name's number and adds an unknown name at the end. With the starting table the first
// new name gets 40, the next 41, so numbers past 39 depend on the order in which names are first
// asked for. Entries are not removed or moved, so a number once given out stays valid.
int32_t AI::AnimationNumber(const String& name)
{
    std::vector<std::string>& table = AnimationNameTable();
    const std::string key(name.c_str());
    // The search starts at 1, so an empty name does not match the entry at 0.
    for (size_t i = 1; i < table.size(); ++i)
        if (table[i] == key)
            return static_cast<int32_t>(i);
    table.push_back(key);
    return static_cast<int32_t>(table.size() - 1);
}

// The lookup without side effects: an unknown name gives -1 and the table stays as it was, so a
// caller can test for a name without claiming a number for it.
int32_t AI::FindAnimationNumber(const String& name)
{
    const std::vector<std::string>& table = AnimationNameTable();
    const std::string key(name.c_str());
    for (size_t i = 1; i < table.size(); ++i)
        if (table[i] == key)
            return static_cast<int32_t>(i);
    return -1;
}

namespace
{
// A definition's number that no float holds (infinite, not a number, past the float range) reads as
// a malformed number, 0: a creature's health must stay finite for it to die.
float DefinitionFloat(const TiXmlElement* d, const char* path, float def)
{
    // The check covers whatever ReadFloat gives back. An infinite shot_time therefore becomes 0,
    // not its default of 1.3.
    const float v = XmlParam::ReadFloat(d, path, def);
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

// Returns null, with no member changed, when the kind has no definition. Otherwise the order of
// the reads matters, as several values are derived from ones read before them.
TiXmlElement* AI::LoadParams()
{
    // Find gives a pointer to the stored pointer, so a kind that is absent and one stored with a
    // null definition both end as null below.
    TiXmlElement* const* found = XmlLoader::Instance()->creatureIndex.Find(m_kindName);
    TiXmlElement* definition = found ? *found : nullptr;
    if (!definition)
        return nullptr;
    const TiXmlElement* d = definition;

    // Tested by the element's presence, not read as a value.
    m_noBestiary = XmlParam::HasChild(d, "params/no_beastiary");
    m_noMiniIcon = XmlParam::HasChild(d, "params/no_mini_icon");
    m_bestiaryName = HashString(XmlParam::ReadString(d, "params/beastiary_name", m_kindName.Text()));
    m_height = XmlParam::ReadInt(d, "params/height", 0);
    m_width = XmlParam::ReadInt(d, "params/width", 0);
    m_drawScale = DefinitionFloat(d, "params/scale", 1.0f);
    m_capacity = XmlParam::ReadInt(d, "params/capacity", 0);
    m_fallHeight = XmlParam::ReadInt(d, "params/fall_height", 100);
    m_walkSpeed = XmlParam::ReadInt(d, "params/walk_speed", 0);
    m_climbSpeed = XmlParam::ReadInt(d, "params/climbs_speed", 0);
    // Falls back to the climbing speed, which therefore has to be read first.
    m_ladderClimbSpeed = XmlParam::ReadInt(d, "params/climbs_ladder_speed", m_climbSpeed);
    // Must come before the restore rate and the starting health, which are both computed from it.
    m_maxHealth.Set(DefinitionFloat(d, "params/healt", 0.0f));
    m_satiety = XmlParam::ReadInt(d, "params/satiety", 0);
    m_radius = XmlParam::ReadInt(d, "params/radius", 4);
    m_shotTime = DefinitionFloat(d, "params/shot_time", 1.3f);
    m_waterDieTime = DefinitionFloat(d, "params/water_die_time", 30.0f);
    m_usesJumpBegin = XmlParam::HasChild(d, "params/use_jump_begin");
    // A number, optionally followed by "%": that share of the maximum health per second.
    m_healthRestore = DefinitionFloat(d, "params/healt_restore", 0.0f) * m_maxHealth.Get() / 100.0f;
    // These three pass the member's present value as the default, so what was set before the call
    // holds unless the definition says otherwise.
    m_waterImmune = XmlParam::ReadBool(d, "params/water_immune", m_waterImmune);
    m_canSwim = XmlParam::ReadBool(d, "params/can_swim", m_canSwim);
    m_diving = XmlParam::ReadBool(d, "params/can_dive", m_diving);
    // Negative satiety is brought to 0 before the reserve is derived from it, which keeps the
    // reserve from starting below zero.
    if (m_satiety < 1)
        m_satiety = 0;
    // The creature starts at full health.
    m_health.Set(m_maxHealth.Get());
    // The reserve starts at four fifths of the satiety: a satiety of 50 gives 40.
    m_satietyReserve.Set(0.8f * static_cast<float>(m_satiety));

    String icon = XmlParam::ReadString(d, "params/ico", String());
    // Without an icon of its own the creature uses the one named like its kind.
    if (icon.empty())
        icon = m_kindName.Text();
    // When no sprite loads, the icon already held is kept.
    if (Ref<Sprite> sprite = DrawSimpleIconBehaviour::LoadIcon(icon))
        m_miniIcon = sprite;
    const String material = XmlParam::ReadString(d, "params/material", String());
    // No material name gives 0; otherwise ParseNames turns the text into the stored number.
    m_material = material.empty() ? 0 : static_cast<int32_t>(Properties::ParseNames(HashString(material)));

    // Each key replaces its slot; the catalogue gives nothing for a name it does not hold.
    Sounds* sounds = Sounds::InstanceIfExists();
    // A slot without a name, or every slot when there is no catalogue, is set to an empty
    // reference, so sounds placed by SetSound before this call do not survive it.
    for (const SoundKey& key : kSoundKeys)
    {
        const String name = XmlParam::ReadString(d, key.path, String());
        m_sounds[static_cast<size_t>(key.slot)] =
            sounds && !name.empty() ? sounds->CreateInstance(name) : Ref<SoundInstance>();
    }

    // The animation list, by the global name table: the array holds at least the base's numbers,
    // and entries a subclass filled before stay as they are.
    AnimationNameTable();
    // Grows the array but never shrinks it, since that would drop entries kept under numbers above
    // 39.
    if (m_animations.size() < static_cast<size_t>(kAnimationCount + 1))
        m_animations.resize(static_cast<size_t>(kAnimationCount + 1));
    LoadAnimationList(definition, "animations");
    // Has to follow the reads of width and height, as it passes both on.
    SetSize(m_width, m_height);
    return definition;
}
