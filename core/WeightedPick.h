// A value drawn from (value, weight) pairs with probability proportional to its weight.
#pragma once

#include <utility>
#include <vector>

// One value of the pairs, drawn with probability proportional to its weight (one Random::Float()
// draw); pairs without a positive weight are never drawn. The first value when no weight is
// positive; -1 for an empty list.
int PickWeightedIndex(const std::vector<std::pair<int, float>>& pairs);
// The share draw of the job system: each weight is divided by the sum of all weights and the
// pairs are ordered by that share, smallest first (equal shares keep their order); one
// Random::Float() draw r picks the first pair at which the running sum of shares is above 0 and
// above r. When none is picked (rounding at the top of the sum) the pair of the largest share
// (the first of equal ones) is the answer, and noChoice when no share is positive (an empty list,
// or weights that sum to 0). The draw is made in every case.
int PickWeightedIndex(const std::vector<std::pair<int, float>>& pairs, int noChoice);
