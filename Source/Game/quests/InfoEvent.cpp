// The event log's entries and the table of their kinds.
#include "Source/Game/quests/InfoEvent.h"

#include "Source/Game/quests/QuestsHost.h"
#include "core/Config.h"

#include <cstring>
#include <iterator>

namespace
{
// These keys tie a table row to a Config field through Tuned.
constexpr const char* kBattle = "eventvalidtimebattle";
constexpr const char* kBuild = "eventvalidtimebuildhouse";
constexpr const char* kCrash = "eventvalidtimecrashhouse";
constexpr const char* kHunger = "eventvalidtimehunger";
// Fills the fixed lifetime of rows that name a tuning key; LifetimeOf never reads it there,
// because the key takes precedence.
constexpr float kTuned = 0.0f;

// A row's position is its kind number, which the event classes repeat as constants: "task_new" is
// 7, "new_creature" 15, "new_tech" 21, "imps" 24, "fireworks" 27 and the hero kinds 34 to 43.
// Inserting or moving a row shifts every kind after it, so those constants must move along. The
// names are lookup strings, so their spelling must stay as it is.
const InfoEvent::KindInfo kKinds[InfoEvent::kKindCount] = {
    {"battle", kBattle, kTuned, "enemy_attack"},
    {"build_house", kBuild, kTuned, "build_rady"},
    {"crash_house", kCrash, kTuned, nullptr},
    {"hungry", kHunger, kTuned, nullptr},
    {"inwater", kHunger, kTuned, nullptr},
    {"low_healt", kHunger, kTuned, "new_event"},
    {"new", kBuild, kTuned, "new_event"},
    {"task_new", nullptr, InfoEvent::kNoLifetime, "new_quest"},
    {"task_complete", kBuild, kTuned, "quest_completed"},
    {"house_attack", kBuild, kTuned, "enemy_attack"},
    {"stuck", kBuild, kTuned, nullptr},
    {"package", kBuild, kTuned, "new_event"},
    {"new_store", kBuild, kTuned, nullptr},
    {"die", kBuild, kTuned, "enemy_attack"},
    {"siege", nullptr, 5.0f, nullptr},
    {"new_creature", kBuild, kTuned, nullptr},
    {"building_attack", kBuild, kTuned, nullptr},
    {"monster_wave", kBattle, kTuned, "new_event"},
    {"dwarf_die", kBattle, kTuned, "enemy_attack"},
    {"air_attack", kBuild, kTuned, "enemy_attack"},
    {"path_not_found", kBuild, kTuned, nullptr},
    {"new_tech", kBuild, kTuned, nullptr},
    {"new_portal_chunk", kBuild, kTuned, nullptr},
    {"fire", kBuild, kTuned, "enemy_attack"},
    {"imps", nullptr, InfoEvent::kNoLifetime, nullptr},
    {"warehouse_healt", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"low_energy", kHunger, kTuned, "new_event"},
    {"fireworks", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_temple_air", kBuild, kTuned, "new_event"},
    {"event_temple_water", kBuild, kTuned, "new_event"},
    {"event_temple_earth", kBuild, kTuned, "new_event"},
    {"event_temple_fire", kBuild, kTuned, "new_event"},
    {"event_task_disabled", kBuild, kTuned, "new_event"},
    {"event_incubator", kBuild, kTuned, "new_event"},
    {"event_hero_scientist", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_hero_barry", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_hero_frog", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_hero_priestess", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_hero_magni", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_hero_monkey_king", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_hero_dragon_mage", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_hero_girl_nature", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_hero_werewolf", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_hero_die", nullptr, InfoEvent::kNoLifetime, "new_event"},
    {"event_tornado", kBuild, kTuned, "enemy_attack"},
};

float Tuned(const char* key)
{
    const Config* config = Config::InstanceIfExists();
    // Without a Config every tuned lifetime is 0; the lookup does not create one.
    if (!config)
        return 0.0f;
    // Compares the text, not the pointers, so a key works wherever its string is stored.
    if (std::strcmp(key, kBattle) == 0)
        return config->eventvalidtimebattle;
    if (std::strcmp(key, kCrash) == 0)
        return config->eventvalidtimecrashhouse;
    if (std::strcmp(key, kHunger) == 0)
        return config->eventvalidtimehunger;
    // Serves kBuild and also any key not tested above: a new key in the table needs its own
    // branch, or it silently gets this value.
    return config->eventvalidtimebuildhouse;
}
} // namespace

static_assert(std::size(kKinds) == InfoEvent::kKindCount);

const InfoEvent::KindInfo* InfoEvent::Kind(int32_t kind)
{
    // The kind is signed, so both ends are checked: -1 and 45 give null. The row lives in a static
    // table, so callers may keep the pointer and must not free it.
    return kind >= 0 && kind < kKindCount ? &kKinds[kind] : nullptr;
}

float InfoEvent::LifetimeOf(int32_t kind)
{
    const KindInfo* info = Kind(kind);
    if (!info)
        return Tuned(kBuild);
    // The key wins over the fixed value: kind 2 reads the crash house tuning, kind 14 has no key
    // and gets 5 seconds, and kind 24 gets -1, which means no expiry by age.
    return info->lifetimeKey ? Tuned(info->lifetimeKey) : info->fixedLifetime;
}

// The lifetime is read once, at construction. A later change of the tuning values does not reach
// events that already exist; SetLifetime can still override it for a single event.
InfoEvent::InfoEvent(int32_t kind, const vec2i& cell) : m_kind(kind), m_cell(cell), m_lifetime(LifetimeOf(kind)) {}

void NewCreatureEvent::OnClick()
{
    // The diary's bestiary page, a moment after the click; the entry then ages out.
    constexpr int32_t kBestiaryPage = 1;
    constexpr float kDiaryDelay = 0.1f;
    QuestsHost::Get().ShowDiary(kBestiaryPage, kDiaryDelay);
    // From here on IsValid answers false. The base class's active flag is a separate state and is
    // not touched here.
    m_flag = 0;
    // Moves the age straight to the limit instead of waiting for it: with a lifetime of 60
    // seconds, an entry clicked at age 12 jumps to 60.
    SetAge(GetLifetime());
}
