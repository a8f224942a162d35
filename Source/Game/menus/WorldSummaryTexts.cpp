// The header's texts, looked up in the game's definitions and the string table.
#include "Source/Game/menus/WorldSummaryTexts.h"

#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/PlanetTypes.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engLocal.h"

#include <algorithm>

namespace
{
// The "local" attribute of the definition at the path; empty when there is none.
std::string LocalKey(const std::string& path)
{
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    // Without a loaded definitions document the key is empty, which the callers turn into an empty
    // text.
    if (!loader)
        return std::string();
    return XmlParam::GetString(XmlParam::FindByPath(loader->templates.RootElement(), path.c_str()), "local", String())
        .c_str();
}

// An empty key skips the string table, so a header naming an unknown template yields an empty text
// instead of a lookup of "".
std::u16string LocalizeKey(const std::string& key) { return key.empty() ? std::u16string() : Localize(key); }
} // namespace

namespace WorldSummaryTexts
{
std::u16string SizeText(const GameSaveHeader& header)
{
    // The template name completes the path: a header with "Big" looks up "sizes/Big".
    return LocalizeKey(LocalKey(std::string("sizes/") + header.sizeTemplate.c_str()));
}

std::u16string HumidityText(const GameSaveHeader& header)
{
    return LocalizeKey(LocalKey(std::string("humidity/") + header.humidityTemplate.c_str()));
}

std::u16string DifficultyText(const GameSaveHeader& header)
{
    static constexpr const char* kKeys[] = {"VeryEasy", "Easy", "Normal", "Hard", "VeryHard", "Nightmare"};
    // The clamped difficulty indexes kKeys directly, so a damaged header cannot read outside the
    // table. The two bounds must stay within 0 to 5, and the keys must stay in order of
    // difficulty.
    const int32_t d =
        std::clamp(header.difficulty, GameSaveHeader::kEasiestDifficulty, GameSaveHeader::kHardestDifficulty);
    return Localize(kKeys[d]);
}

std::u16string PlanetText(const GameSaveHeader& header)
{
    const PlanetTypes* planets = PlanetTypes::InstanceIfExists();
    if (!planets)
        return std::u16string();
    // The header stores the planet by name, so the name's hash finds the id and the id then gives
    // the key to localise.
    const int32_t id = planets->FindIdByName(HashString(header.planetTypeName.c_str()).Hash());
    return LocalizeKey(planets->GetNameById(id).c_str());
}

std::u16string TechModeText(const GameSaveHeader& header)
{
    return Localize(header.gameKind == 1 ? "TechSandbox" : "TechTree");
}

std::u16string GameModeText(const GameSaveHeader& header)
{
    return Localize(header.secondValue == 1 ? "GamePermanentDeath" : "GameNormal");
}
} // namespace WorldSummaryTexts
