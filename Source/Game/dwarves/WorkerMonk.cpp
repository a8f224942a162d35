// The monk kinds of a dwarf: the kind's starting skills and the emptied equipment.
#include "Source/Game/dwarves/Worker.h"

#include <array>

namespace
{
// The starting skills of each kind, in the order they are added.
constexpr std::array<std::array<const char*, 2>, Worker::kMonkKinds> kMonkSkills{{
    {"climber", "logger"},
    {"smith", nullptr},
    {"climber", "miner"},
    {"swimmer", "fisher"},
}};
constexpr float kMonkSkillValue = 100.0f;
} // namespace

// Makes the dwarf a monk of the kind (0 air, 1 fire, 2 earth, 3 water): its eight slots and
// their extras are emptied and its skills become the kind's, each at 100 (air: climber and
// logger; fire: smith; earth: climber and miner; water: swimmer and fisher). -1 only sets the
// kind: an ordinary dwarf keeps its equipment and skills; a kind outside 0..3 leaves the dwarf
// with nothing.
void Worker::SetMonkKind(int32_t kind)
{
    m_record.monkKind = kind;
    if (kind == kMonkNone)
        return;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        SetSlotDefault(slot, -1);
        SetSlotItem(slot, -1);
    }
    m_skills.Clear();
    if (kind < 0 || kind >= kMonkKinds)
        return;
    for (const char* skill : kMonkSkills[static_cast<size_t>(kind)])
        if (skill)
            m_skills.AddOrImproveByName(skill, kMonkSkillValue);
}
