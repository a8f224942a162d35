// One named set of job-priority weights: one weight per job category and the reach weight.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TaskPreset
{
    // Eight job categories and the reach weight "distance_to_target".
    static constexpr size_t kWeightCount = 9;
    // The weight of a category the preset file does not set.
    static constexpr float kDefaultWeight = 0.5f;

    // The key that links the shipped presets and the player's saved copies.
    std::string name;
    // 1 when the preset file's second column reads "true".
    uint8_t enabled = 0;
    std::array<std::string, kWeightCount> categoryNames;
    std::array<float, kWeightCount> weights{};
    // 1 while the current preset has edits not yet stored into its user preset.
    uint8_t unsaved = 0;
    // 1 when the weights differ from the shipped preset at the same position.
    uint8_t modified = 0;
};
