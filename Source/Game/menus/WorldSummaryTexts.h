// The localised texts that describe a game from its slot header: world size, humidity,
// difficulty, planet, technology mode and game mode, as the in-game menu shows them.
#pragma once

#include <string>

class GameSaveHeader;

namespace WorldSummaryTexts
{
// The "local" key of the header's size ("sizes/<size>") in the game's definitions.
std::u16string SizeText(const GameSaveHeader& header);
// The "local" key of the header's humidity ("humidity/<humidity>").
std::u16string HumidityText(const GameSaveHeader& header);
// "VeryEasy" to "Nightmare" by difficulty (held within them).
std::u16string DifficultyText(const GameSaveHeader& header);
// The planet type's "local" key.
std::u16string PlanetText(const GameSaveHeader& header);
// "TechSandbox" for the sandbox mode, "TechTree" otherwise.
std::u16string TechModeText(const GameSaveHeader& header);
// "GamePermanentDeath" for mode 1, "GameNormal" otherwise.
std::u16string GameModeText(const GameSaveHeader& header);
} // namespace WorldSummaryTexts
