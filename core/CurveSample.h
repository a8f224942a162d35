// Reads a curve given as evenly spaced samples at a parameter between 0 and 1.
#pragma once

#include <vector>

// Sample i stands for the parameter i / (n - 1); between samples the value is interpolated
// linearly. t at or below 0 gives the first sample, at or above 1 the last; an empty curve gives 0.
float CurveSample(const std::vector<float>& curve, float t);
