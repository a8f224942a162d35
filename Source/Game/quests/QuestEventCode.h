// The integer codes of the game events that the quests count, and the values each one carries: a
// list value whose elements are, in order, the values named beside each code ("cell" is itself a
// list of the two integers x and y, as engRequestParam::FromCell makes it).
#pragma once

#include "framework/layout/engRequestParam.h"

#include <cstdint>
#include <vector>

enum class QuestEventCode : int32_t
{
    // Block type index, cell.
    DigBlock = 0,
    // Block type index, cell.
    BuildBlock = 1,
    // Resource id of the crafted product.
    Voduv = 2,
    // Number of cells of the house, a cell of the house.
    HouseActivate = 3,
    // No values.
    FoodToTable = 4,
    // Resource id of the item.
    PutToCharInv = 5,
    // The killed creature's type code.
    Kill = 6,
    // Number of cells of the house, a cell of the house (right after HouseActivate).
    HouseArea = 7,
    // The spell kind (a property number).
    CastSpell = 8,
    // No values.
    Shop = 9,
    // Resource id, cell.
    DigResource = 10,
    // The device kind (a property number).
    UseDevice = 11,
    // Resource id, cell.
    Collect = 12,
    // The integer 1, cell.
    FindHidden = 13,
    // One element: the technology's place as the list (column, row).
    Technology = 14,
};

// The codes whose second value is the cell where a task that such an event completes is done.
bool IsPositionalQuestEvent(QuestEventCode code);

// The event's values as a list from the flat integers that the raisers pass today: a code whose
// values end in a cell takes its x and y from the two integers after the first; the technology
// code takes its column and row as one cell; any other code keeps each integer as an element.
// Integers missing for a cell leave it out; surplus integers are dropped.
engRequestParam MakeQuestEventData(QuestEventCode code, const std::vector<int32_t>& values);
// The same list written into out, keeping out's storage: a kept value filled for every event
// allocates nothing once it has grown.
void FillQuestEventData(QuestEventCode code, const std::vector<int32_t>& values, engRequestParam& out);
