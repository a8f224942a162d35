// The header record of a save slot, held by the level of the running game.
// Stand-in: the fields the level and the world read and write; the slot file, its own stream form
// and its part of the level state come with the save slots.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class IByteStream;

class GameSaveHeader : public ReferenceCount
{
public:
    // The header's part of the level state. Stand-in: holds nothing yet, writes and reads no bytes.
    void SaveLevelPart(IByteStream&) const {}
    bool LoadLevelPart(IByteStream&) { return true; }

    // 0 none, 2 a campaign world.
    int32_t gameKind = 0;
    int32_t secondValue = 0;
    int32_t difficulty = 2;
    // 0 a campaign level, 1 a custom world.
    int32_t customWorld = 0;
    int32_t levelNumber = 1;
    float playTime = 0.0f;
    int32_t networkMode = 0;
    String planetTypeName;
    String sizeTemplate;
    String humidityTemplate;
};
