// The header record of a save slot, held by the level of the running game.
// Stand-in: the fields the level and the world read and write, and the writing of the header
// record ("info" and the level state's copy); reading it and its part of the level state come
// with the save slots.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <string>

class IByteStream;

class GameSaveHeader : public ReferenceCount
{
public:
    // The header's part of the level state. Stand-in: holds nothing yet, writes and reads no bytes.
    void SaveLevelPart(IByteStream&) const {}
    bool LoadLevelPart(IByteStream&) { return true; }

    // Writes the record at the current save version: version, tech mode (the game kind), game
    // mode, difficulty, game type (custom world), level, opened level, play time, planet, size,
    // humidity, name, network mode, the mods (none are enabled yet: count 0) and four flag bytes
    // set to 1. False when a write failed.
    bool Write(IByteStream& stream) const;

    // 0 none, 2 a campaign world.
    int32_t gameKind = 0;
    int32_t secondValue = 0;
    int32_t difficulty = 2;
    // 0 a campaign level, 1 a custom world.
    int32_t customWorld = 0;
    int32_t levelNumber = 1;
    // The highest campaign level the player may choose.
    int32_t openedLevel = 0;
    float playTime = 0.0f;
    int32_t networkMode = 0;
    String planetTypeName;
    String sizeTemplate;
    String humidityTemplate;
    // The name the player gave the slot.
    std::u16string name;
};
