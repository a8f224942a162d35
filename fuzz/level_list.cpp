// Fuzz target: the level choice's list of the campaign: the planet picture rules
// "data/planet_icons.xml", a level description (read for each of the six levels), the save slot's
// header and the world file whose start holds the play time. The input: the rules and the level
// text, each cut at a zero byte, then one byte with the header's length, the header's bytes and
// the world file's bytes. The list always holds its six levels in order, every shown number is
// well defined, and the position stays inside the list.
// fuzz-link: game
#include "Source/Game/menus/ChooseLevelDialog.h"
#include "Source/Game/saves/GameSaves.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{
MemoryFileEngine* Engine()
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        return engine;
    }();
    return s_engine;
}

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine* engine = Engine();
    engine->files.clear();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string parts[2];
    for (std::string& part : parts)
    {
        const size_t cut = rest.find('\0');
        part = std::string(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    engine->files[Utf8ToWideString(ChooseLevelDialog::kPlanetIconsFile)] = parts[0];
    for (const char* file : {"levels/1.xml", "levels/2.xml", "levels/3.xml", "levels/4.xml",
                             ChooseLevelDialog::kTempleLevelFile, ChooseLevelDialog::kLonelyMountainFile})
        engine->files[Utf8ToWideString(file)] = parts[1];
    const size_t headerSize = rest.empty() ? 0 : std::min<size_t>(static_cast<uint8_t>(rest[0]), rest.size() - 1);
    const std::string folder = GameSaves::GetSlotFolder(0);
    if (!rest.empty())
    {
        engine->files[Utf8ToWideString(folder + GameSaves::kHeaderName)] = std::string(rest.substr(1, headerSize));
        const std::string world(rest.substr(1 + headerSize));
        for (int level = 1; level <= GameSaves::kWorldFileLevels; ++level)
            engine->files[Utf8ToWideString(folder + "game" + std::to_string(level) + ".sav")] = world;
    }

    Ref<ChooseLevelDialog> choice(new ChooseLevelDialog());
    choice->SetSlot(0);
    choice->LoadPlanetIcons();
    choice->LoadLevels();
    const std::vector<LevelEntry>& levels = choice->GetLevels();
    Check(levels.size() == static_cast<size_t>(ChooseLevelDialog::kLevelCount));
    Check(choice->GetPosition() >= 0 && choice->GetPosition() < ChooseLevelDialog::kLevelCount);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const LevelEntry& entry = levels[i];
        Check(entry.index == static_cast<int32_t>(i));
        Check(entry.difficulty >= 0 && entry.difficulty <= 5);
        Check(i < 4 || entry.unlocked);
        const int32_t seconds = ChooseLevelDialog::ElapsedSeconds(entry.elapsed);
        Check(seconds >= 0);
        Check(!ChooseLevelDialog::TwoDigits(seconds / 3600).empty());
        Check(ChooseLevelDialog::ChoosePicture(choice->GetPlanetIcons(), entry) == entry.image);
    }
    choice->ClearLevels();
    Check(choice->GetLevels().empty());
    return 0;
}
