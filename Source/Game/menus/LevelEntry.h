// One campaign level of the level choice: what its description file says (name, world words,
// difficulty, planet picture and scale) and what the save slot says of it (unlocked, a saved
// world and its play time).
#pragma once

#include <cstdint>
#include <string>

struct LevelEntry
{
    // Display name, UTF-8.
    std::string name;
    std::string sizeTemplate;
    std::string temperatureTemplate;
    std::string humidityTemplate;
    std::string landscapeTemplate;
    // Shown as the level's fauna.
    std::string vegetationTemplate;
    // The localised name of the difficulty, UTF-8.
    std::string difficultyText;
    // The planet picture's path; empty when no rule fits.
    std::string image;
    std::string planetType;
    bool unlocked = false;
    bool hasSave = false;
    // Play time of the saved world in seconds.
    float elapsed = 0.0f;
    float planetScale = 1.0f;
    // The padlock's unlock is still to be played.
    bool unlockPending = false;
    // 0 very easy to 5 nightmare.
    int32_t difficulty = 0;
    // The level number minus one.
    int32_t index = 0;
    // The level description file.
    std::string file;
};
