// What the block world reports to the quests: integer-coded game events with their flat values
// (a block built or dug, a resource dug, food laid on a table) and the automatic step on every fifth dug block. The
// quests install their receivers at program start; without them the reports go nowhere.
#pragma once

#include <cstdint>
#include <vector>

namespace WorldQuestEvents
{
// The codes the world raises (the quests' event codes) and the dug blocks between two steps.
constexpr int32_t kDigBlock = 0;
constexpr int32_t kBuildBlock = 1;
constexpr int32_t kFoodToTable = 4;
constexpr int32_t kDigResource = 10;
constexpr int32_t kStepBlocks = 5;

using EventFn = void (*)(int32_t code, const std::vector<int32_t>& values);
using StepFn = void (*)();
void Install(EventFn onEvent, StepFn step);
// An event: the code and its values, the cell as its x and y at the end.
void Report(int32_t code, const std::vector<int32_t>& values);
// The quests' automatic activation step.
void Step();
} // namespace WorldQuestEvents
