// The header record of a save slot ("info" in the slot's folder), held by the level of the
// running game and embedded in the level state of a world file: how the game is played (tech
// mode, game mode, difficulty, campaign or custom world), where it stands (level, highest level,
// play time, network mode, planet, size and humidity), the player's name for it and the mods it
// was played with.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/SaveVersion.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class IByteStream;

class GameSaveHeader : public ReferenceCount
{
public:
    // A file older than this is refused.
    static constexpr int32_t kOldestVersion = SaveVersion::kOldestSlotHeader;
    // More mods than this in one header are taken for a damaged file.
    static constexpr int32_t kMaxMods = 10000;

    // The header's part of the level state: the whole header record (from version 153 on).
    bool SaveLevelPart(IByteStream& stream) const { return Write(stream); }
    bool LoadLevelPart(IByteStream& stream) { return Read(stream); }

    // Reads a header; false for a file older than version 100, a stream that ends early or a
    // count or string that does not fit what remains. The load version is the header's own
    // while its fields are read and is put back afterwards. The fields read before a failure keep
    // their new values.
    bool Read(IByteStream& stream);
    // Writes the header at the current version; the mods written are the ones given (the enabled
    // mods at the moment of writing), the four flags are written as 1. False when a write failed.
    bool Write(IByteStream& stream, const std::vector<std::pair<uint64_t, String>>& enabledMods) const;
    // Writes the header with the mods of the mod registry that are enabled now.
    bool Write(IByteStream& stream) const;
    // The rule of the highest level reached: below level - 1 it becomes level - 1 (not for
    // level 5, the temple).
    void FixOpenedLevel();

    // The texts that describe the header on screen, UTF-8: the localised names of the difficulty
    // ("VeryEasy" ... "Nightmare"), the game mode ("GameNormal", "GamePermanentDeath") and the
    // tech mode ("TechVoduvTree", "TechSandbox", "TechTree", "OpenedTechTree"), empty for a value
    // outside its list; the planet, size and humidity by their "local" keys in the templates
    // document (empty when it names none); the play time's whole hours and the minutes past them,
    // with a leading zero below 10.
    std::string DifficultyText() const;
    std::string GameModeText() const;
    std::string TechModeText() const;
    std::string PlanetText() const;
    std::string SizeText() const;
    std::string HumidityText() const;
    std::string PlayHoursText() const;
    std::string PlayMinutesText() const;

    // The tech mode: 0 craft tree, 1 sandbox, 2 technology tree, 3 opened technology tree.
    int32_t gameKind = 0;
    // The game mode: 0 normal, 1 permanent death.
    int32_t secondValue = 0;
    // "VeryEasy" 0 to "Nightmare" 5; a file's value is held within them.
    static constexpr int32_t kEasiestDifficulty = 0;
    static constexpr int32_t kHardestDifficulty = 5;
    int32_t difficulty = 2;
    // 0 a campaign level, 1 a custom world.
    int32_t customWorld = 0;
    int32_t levelNumber = 1;
    // The highest campaign level the player may choose.
    int32_t openedLevel = 0;
    // The slot the header belongs to; not stored in the file.
    int32_t slot = 0;
    float playTime = 0.0f;
    // The version of the file the header was read from.
    int32_t version = 0;
    int32_t networkMode = 0;
    String planetTypeName;
    String sizeTemplate;
    String humidityTemplate;
    // The player's name for the game.
    std::u16string name;
    // The mods the game was saved with: workshop id and name.
    std::vector<std::pair<uint64_t, String>> mods;
    std::array<uint8_t, 4> flags{};
    // The slot's world files by level number (entry 0 for level 1): the path of "game<n>.sav" in
    // the slot folder where that file exists, else empty; no empty entries at the end. Not stored
    // in the file: GameSaves::ReloadHeaders fills it from the folder.
    std::vector<std::u16string> worldFiles;
};
