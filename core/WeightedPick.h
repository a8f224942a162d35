// A value drawn from (value, weight) pairs with probability proportional to its weight.
#pragma once

#include <utility>
#include <vector>

// One value of the pairs, drawn with probability proportional to its weight (one Random::Float()
// draw); pairs without a positive weight are never drawn. The first value when no weight is
// positive; -1 for an empty list.
int PickWeightedIndex(const std::vector<std::pair<int, float>>& pairs);
