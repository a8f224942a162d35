// The colony's starting kit and level rewards: the entries of "data/initial_equipment.xml" (the
// game's data packages with every enabled mod's entries appended) and which of them apply to a
// colony level on the current planet type.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

struct InitialEquipmentEntry
{
    // The resource or item name.
    std::string name;
    // The HUD's quick slot (0 to 17) the resource is put in; -1 for none.
    int32_t slot = -1;
    // Planet type names, or "all".
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    // Colony levels written in decimal; empty: every level.
    std::vector<std::string> levels;
    int32_t count = 1;
    // The resource's recipe is opened too.
    bool enableRecipe = false;
};

class InitialEquipmentManager : public IInstance<InitialEquipmentManager>
{
public:
    // Reads the table.
    InitialEquipmentManager();

    // Empties the table and reads it again: the first "equip" element under the root and every
    // element after it, one entry each, in document order. A missing or unreadable document
    // leaves the table empty.
    void Load();
    // The entries for the level on the current world's planet type, in table order: an entry
    // whose levels name other levels is left out (exact text: "01" is not level 1), and so is
    // one whose include list and exclude list both name "all" or the planet. An entry whose
    // include list names neither is taken whatever its exclude list says.
    std::vector<const InitialEquipmentEntry*> GetForLevel(int32_t level) const;
    // The same for a planet type given by name.
    std::vector<const InitialEquipmentEntry*> GetForLevel(int32_t level, const std::string& planet) const;

    const std::vector<InitialEquipmentEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<InitialEquipmentEntry> m_entries;
};
