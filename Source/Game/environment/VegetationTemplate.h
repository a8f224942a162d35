// The vegetation templates of the template document: which block types a level's vegetation is
// made of, how many places each takes, and how tall and wide it grows.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class IGameWorld;

// One entry of a vegetation template.
struct VegetationTemplate
{
    // The block type's name and its index in the world's block table (-1 when there is none).
    std::string name;
    int32_t blockIndex = -1;
    // How many places: "N%" is N percent of the world's width (truncated), else a whole number.
    int32_t points = 2;
    int32_t heightMin = 0;
    int32_t heightMax = 0;
    int32_t widthMin = 0;
    int32_t widthMax = 0;
    // The world generator's working list; empty as read.
    std::vector<CellPos> cells;
};

// Appends one entry per element of the template "vegetation/NAME" of the template document, in
// document order: its first "item" child and every sibling after it. A missing template, or one
// without an "item" child, leaves out unchanged. Without a world the block indices stay -1 and a
// percentage of "points" counts a width of 0.
void LoadVegetationTemplates(const IGameWorld* world, const std::string& templateName,
                             std::vector<VegetationTemplate>& out);
