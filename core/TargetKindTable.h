// Names of the creature and building kinds that data files use as targets, with their type codes.
#pragma once

#include <cstdint>
#include <string_view>

// A code with bits outside 0xFC00 names one exact kind of creature or building; a code made only
// of bits inside 0xFC00 is a category mask. The core only maps names to codes; what the codes
// mean belongs to the combat code, which builds its own constants on this table.
struct TargetKindRow
{
    std::string_view name;
    int32_t code;
};

inline constexpr TargetKindRow kTargetKindTable[] = {
    {"building", 0x1000},      {"monster", 0x8000},       {"zombie", 0x8C03},
    {"skeleton", 0x8C0A},      {"slug", 0x0C09},          {"goblin", 0x8C0C},
    {"mite", 0x8C0B},          {"beholder", 0x8C0E},      {"spider", 0x8C0F},
    {"black_fluffy", 0x8C02},  {"animal", 0x4000},        {"creature", 0x0400},
    {"worker", 0x0001},        {"friend", 0x0029},        {"all", 0xFC00},
    {"arrow_tower", 0x101B},   {"vampire_guard", 0x8C1A}, {"tesla_tower", 0x1019},
    {"scorpion", 0x8C18},      {"larva", 0x8C17},         {"workers_enemies", 0x0800},
    {"base_creature", 0x0C3F},
};

// The code of a listed name (exact spelling), 0 for any other; usable in constant expressions.
constexpr int32_t TargetKindCode(std::string_view name)
{
    for (const TargetKindRow& row : kTargetKindTable)
        if (row.name == name)
            return row.code;
    return 0;
}
