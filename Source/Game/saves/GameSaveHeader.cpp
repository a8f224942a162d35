// The slot header's stream form: the fields in file order, each from the version that added it.
#include "Source/Game/saves/GameSaveHeader.h"

#include "Source/Game/saves/ModSystem.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "core/Utf8.h"
#include "core/XmlLoader.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace
{
constexpr std::array<const char*, 6> kDifficultyKeys = {"VeryEasy", "Easy", "Normal", "Hard", "VeryHard", "Nightmare"};
constexpr std::array<const char*, 2> kGameModeKeys = {"GameNormal", "GamePermanentDeath"};
constexpr std::array<const char*, 4> kTechModeKeys = {"TechVoduvTree", "TechSandbox", "TechTree", "OpenedTechTree"};

template <size_t N>
std::string KeyText(const std::array<const char*, N>& keys, int32_t value)
{
    if (value < 0 || static_cast<size_t>(value) >= N)
        return std::string();
    return std::string(WideToUtf8(Localize(keys[static_cast<size_t>(value)])));
}

std::string LocalText(const char* key) { return key && *key ? std::string(WideToUtf8(Localize(key))) : std::string(); }

// The "local" key of the templates element at the path; null when there is none. A key from a
// save never becomes a path of its own: one that is empty or holds a separator names nothing.
const char* TemplateLocal(const char* group, const String& key)
{
    if (key.empty() || std::string_view(key.c_str()).find('/') != std::string_view::npos)
        return nullptr;
    const TiXmlElement* root = XmlLoader::Instance()->templates.RootElement();
    const TiXmlElement* parent = root ? root->FirstChildElement(group) : nullptr;
    const TiXmlElement* element = parent ? parent->FirstChildElement(key.c_str()) : nullptr;
    return element ? element->Attribute("local") : nullptr;
}

// Whole seconds of the play time (0 for a time that is not a number or below 0).
int64_t WholeSeconds(float playTime)
{
    if (!(playTime >= 0.0f))
        return 0;
    if (playTime >= static_cast<float>(std::numeric_limits<int64_t>::max() / 2))
        return std::numeric_limits<int64_t>::max() / 2;
    return static_cast<int64_t>(playTime);
}

std::string Padded(int64_t value, bool pad) { return (pad ? "0" : "") + std::to_string(value); }

bool ReadText(IByteStream& stream, String& out)
{
    std::string text;
    if (!FileUtils::ReadString(stream, text))
        return false;
    out = String(text.c_str());
    return true;
}
} // namespace

void GameSaveHeader::FixOpenedLevel()
{
    // The level comes from the file: the level before it is taken in 64 bits, and when it is
    // above the opened level it is above the lowest int32 too.
    const int64_t before = int64_t{levelNumber} - 1;
    if (openedLevel < before && levelNumber != 5)
        openedLevel = static_cast<int32_t>(before);
}

std::string GameSaveHeader::DifficultyText() const { return KeyText(kDifficultyKeys, difficulty); }

std::string GameSaveHeader::GameModeText() const { return KeyText(kGameModeKeys, secondValue); }

std::string GameSaveHeader::TechModeText() const { return KeyText(kTechModeKeys, gameKind); }

std::string GameSaveHeader::PlanetText() const
{
    const TiXmlElement* root = XmlLoader::Instance()->templates.RootElement();
    const TiXmlElement* planets = root ? root->FirstChildElement("planets") : nullptr;
    for (const TiXmlElement* p = planets ? planets->FirstChildElement() : nullptr; p; p = p->NextSiblingElement())
    {
        const char* planet = p->Attribute("name");
        if (planet && planetTypeName == planet)
            return LocalText(p->Attribute("local"));
    }
    return std::string();
}

std::string GameSaveHeader::SizeText() const { return LocalText(TemplateLocal("sizes", sizeTemplate)); }

std::string GameSaveHeader::HumidityText() const { return LocalText(TemplateLocal("humidity", humidityTemplate)); }

std::string GameSaveHeader::PlayHoursText() const
{
    const int64_t t = WholeSeconds(playTime);
    return Padded(t / 3600, t < 36000);
}

std::string GameSaveHeader::PlayMinutesText() const
{
    const int64_t rest = WholeSeconds(playTime) % 3600;
    return Padded(rest / 60, rest < 600);
}

bool GameSaveHeader::Read(IByteStream& stream)
{
    int32_t fileVersion = 0;
    if (!FileUtils::ReadInt(stream, fileVersion) || fileVersion < kOldestVersion)
        return false;
    version = fileVersion;
    FileUtils::LoadVersionScope scope(fileVersion);
    for (int32_t* field : {&gameKind, &secondValue, &difficulty, &customWorld, &levelNumber, &openedLevel})
        if (!FileUtils::ReadInt(stream, *field))
            return false;
    FixOpenedLevel();
    // The difficulty names a row of the difficulty table and scales the temples' guardians; a value
    // outside "VeryEasy" to "Nightmare" is held at the nearer of them.
    difficulty = std::clamp(difficulty, kEasiestDifficulty, kHardestDifficulty);
    playTime = 0.0f;
    if (fileVersion >= SaveVersion::kHeaderPlayTime && !FileUtils::ReadFloat32(stream, playTime))
        return false;
    if (!ReadText(stream, planetTypeName) || !ReadText(stream, sizeTemplate) || !ReadText(stream, humidityTemplate))
        return false;
    if (fileVersion >= SaveVersion::kHeaderName && !FileUtils::ReadWString(stream, name))
        return false;
    if (fileVersion >= SaveVersion::kHeaderNetworkMode && !FileUtils::ReadInt(stream, networkMode))
        return false;
    mods.clear();
    if (fileVersion >= SaveVersion::kHeaderMods)
    {
        int32_t count = 0;
        // Each mod takes at least its name's length word (and its id from version 424).
        if (!FileUtils::ReadInt(stream, count) || count < 0 || count > kMaxMods ||
            !FileUtils::CountFits(stream, count, fileVersion >= SaveVersion::kHeaderModIds ? 12 : 4))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            uint64_t id = 0;
            String modName;
            if (fileVersion >= SaveVersion::kHeaderModIds && !FileUtils::ReadRaw64(stream, id))
                return false;
            if (!ReadText(stream, modName))
                return false;
            mods.emplace_back(id, modName);
        }
    }
    if ((fileVersion >= SaveVersion::kHeaderFirstFlags && fileVersion < SaveVersion::kHeaderFirstFlagsGap) ||
        fileVersion >= SaveVersion::kHeaderFirstFlagsAgain)
        if (!FileUtils::ReadRaw8(stream, flags[0]) || !FileUtils::ReadRaw8(stream, flags[1]))
            return false;
    if (fileVersion >= SaveVersion::kHeaderLastFlags)
        if (!FileUtils::ReadRaw8(stream, flags[2]) || !FileUtils::ReadRaw8(stream, flags[3]))
            return false;
    return true;
}

bool GameSaveHeader::Write(IByteStream& stream, const std::vector<std::pair<uint64_t, String>>& enabledMods) const
{
    bool ok = FileUtils::WriteInt(stream, SaveVersion::kCurrent);
    for (int32_t field : {gameKind, secondValue, difficulty, customWorld, levelNumber, openedLevel})
        ok = FileUtils::WriteInt(stream, field) && ok;
    ok = FileUtils::WriteFloat32(stream, playTime) && ok;
    ok = FileUtils::WriteString(stream, planetTypeName.c_str()) && ok;
    ok = FileUtils::WriteString(stream, sizeTemplate.c_str()) && ok;
    ok = FileUtils::WriteString(stream, humidityTemplate.c_str()) && ok;
    ok = FileUtils::WriteWString(stream, name) && ok;
    ok = FileUtils::WriteInt(stream, networkMode) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(enabledMods.size())) && ok;
    for (const auto& [id, modName] : enabledMods)
    {
        ok = FileUtils::WriteRaw64(stream, id) && ok;
        ok = FileUtils::WriteString(stream, modName.c_str()) && ok;
    }
    for (int i = 0; i < 4; ++i)
        ok = FileUtils::WriteRaw8(stream, 1) && ok;
    return ok;
}

bool GameSaveHeader::Write(IByteStream& stream) const
{
    std::vector<std::pair<uint64_t, String>> enabled;
    for (const ModSystem::ModInfo& mod : ModSystem::ScanMods())
        if (mod.enabled)
            enabled.emplace_back(mod.id, mod.name);
    return Write(stream, enabled);
}
