// The bestiary's texts, discoveries and boss banners.
#include "Source/Game/quests/Beastiary.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/races/Ent.h"
#include "Source/Game/races/Kraken.h"
#include "Source/Game/races/ScorpioSphinx.h"
#include "Source/Game/races/Troll.h"
#include "Source/Game/races/VampireGuard.h"
#include "Source/Game/render/SpineScreenMessage.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "Tarnex/portable/Portable.h"
#include "core/DataFileReport.h"
#include "core/TextFormat.h"
#include "core/TextLines.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engLocal.h"

#include <vector>

namespace
{
// The scorpion sphinx's death shows the boss banner.
[[maybe_unused]] const bool s_sphinxBanner = (ScorpioSphinx::SetBossDeathHook(&Beastiary::ShowBossDeath), true);
// And so does the kraken's.
[[maybe_unused]] const bool s_krakenBanner = (Kraken::SetBossDeathHook(&Beastiary::ShowBossDeath), true);
// And so does the vampire guard's.
[[maybe_unused]] const bool s_vampireGuardBanner = (VampireGuard::SetBossDeathHook(&Beastiary::ShowBossDeath), true);
// And so does the troll's.
[[maybe_unused]] const bool s_trollBanner = (Troll::SetBossDeathHook(&Beastiary::ShowBossDeath), true);
// And so does the ent's.
[[maybe_unused]] const bool s_entBanner = (Ent::SetBossDeathShower(&Beastiary::ShowBossDeath), true);
// The texts follow every reload of the game's and the mods' data.
[[maybe_unused]] const bool s_textsReload = (ModSystem::SetDefaultDataHook(&Beastiary::LoadTexts), true);

// The cells of a line between ';': an empty cell between two separators counts, and so does the
// text after the last one.
void SplitCells(std::string_view line, std::vector<std::string_view>& cells)
{
    // The cells are views into the line and hold only while its text does. "a;;b" gives "a", ""
    // and "b"; an empty line gives one empty cell, so cells[0] exists after every call.
    cells.clear();
    size_t start = 0;
    for (;;)
    {
        const size_t end = line.find(';', start);
        if (end == std::string_view::npos)
        {
            cells.push_back(line.substr(start));
            return;
        }
        cells.push_back(line.substr(start, end - start));
        start = end + 1;
    }
}
} // namespace

Beastiary::Texts& Beastiary::GetTexts()
{
    // Built on first use, so that a caller running during static initialization already finds a
    // constructed table.
    static Texts s_texts;
    return s_texts;
}

void Beastiary::LoadTexts()
{
    // Clearing destroys the entries, so references returned earlier by GetText must not be kept
    // across a reload.
    GetTexts().clear();
    const std::string language = engLocal::Instance()->GetLanguage();
    // The game's own data goes first, because a later source overwrites equal keys and the mods
    // are meant to win.
    std::vector<String> sources{String("default")};
    for (const String& mod : ModSystem::GetEnabledModNames())
        sources.push_back(mod);
    for (const String& source : sources)
    {
        const std::string folder(ModSystem::GetModPath(source).c_str());
        // A refused mod name gives the game's folder: that source is not read a second time.
        if (folder.empty() && source != "default")
            continue;
        const std::string path = folder + kTableFile;
        bool opened = false;
        const std::string text = FileUtils::ReadWholeFile(path, &opened);
        if (opened)
            ReadTexts(text, language, path);
    }
}

void Beastiary::ReadTexts(std::string_view fileText, const std::string& language, std::string_view fileName)
{
    DataFileReport report(fileName);
    TextLines lines(fileText);
    std::string_view line;
    std::vector<std::string_view> cells;
    // Used when no header cell equals the language: index 2 is the third cell.
    size_t column = 2;
    // The first line is consumed here as the header and never becomes an entry; a file without
    // lines adds nothing.
    if (!lines.Next(line))
        return;
    SplitCells(line, cells);
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] == language)
        {
            column = i;
            break;
        }
    Texts& texts = GetTexts();
    while (lines.Next(line))
    {
        if (line.size() > kMaxLineBytes)
        {
            report.Skip(lines.LineNumber(), "at most 65536 bytes");
            continue;
        }
        SplitCells(line, cells);
        std::string_view text;
        // With the header "key;ru;en;de" and the language "de" the column is 3. A line
        // "wolf;A;B;C" gives "C", "wolf;A;B" falls back to "B", and "wolf;A" to "A". A cell that
        // is present but empty is taken as it is, without falling back.
        if (cells.size() > column)
            text = cells[column];
        else if (cells.size() >= 3)
            text = cells[2];
        else if (cells.size() == 2)
            text = cells[1];
        else
        {
            // An empty line is passed over silently; only a line with text but no separator is
            // reported.
            if (!line.empty())
                report.Skip(lines.LineNumber(), "a key and its text separated by ';'");
            continue;
        }
        const std::string key(cells[0]);
        // The hash alone identifies an entry, so a repeated key overwrites the text read before
        // it. Key and text are copied because the cells only point into the file's text.
        Text& entry = texts[HashName(key)];
        entry.key = key;
        entry.text.assign(text);
    }
    report.Finish();
}

const std::string& Beastiary::GetText(const HashString& key)
{
    // The lookup inserts a missing key, so the table can grow here. References to elements of an
    // unordered_map survive such growth, which keeps earlier results valid until the table is
    // cleared.
    Text& entry = GetTexts()[key.Hash()];
    if (entry.key.empty())
        entry.key = key.Text().c_str();
    return entry.text;
}

void Beastiary::DiscoverCreature(const vec2i& cell, const HashString& bestiaryName)
{
    Profile* profile = Profile::Instance();
    // A creature without a bestiary name is no kind of the bestiary.
    if (bestiaryName.Hash() == 0 || profile->HasBestiaryEntry(bestiaryName.Hash()))
        return;
    const AIManager* manager = AIManager::InstanceIfExists();
    if (!manager)
        return;
    // One dwarf near enough settles the question, so the search stops at the first; workers that
    // are not dwarves do not count.
    bool near = false;
    for (Worker* worker : manager->GetWorkers())
    {
        IDwarf* dwarf = IDwarf::Of(worker);
        if (!dwarf)
            continue;
        const vec2i at = dwarf->Creature().GetCell();
        // The differences are taken in 64 bits so that they cannot overflow. Offsets of (3, 2)
        // give 13 and discover the creature; (4, 1) gives 17 and does not.
        const int64_t dx = static_cast<int64_t>(at.x) - cell.x;
        const int64_t dy = static_cast<int64_t>(at.y) - cell.y;
        if (dx * dx + dy * dy <= kDiscoverDistanceSquared)
        {
            near = true;
            break;
        }
    }
    if (!near)
        return;
    // Once the profile holds the name, the check at the top ends later calls early, so the notice
    // is not raised again for this kind.
    profile->AddBestiaryName(std::string(bestiaryName.Text().c_str()));
    EventsManager::Instance()->AddEvent(new NewCreatureEvent(cell, 1));
    if (GameSession::IsBiome())
        profile->Save();
    else
        profile->MarkChanged();
}

void Beastiary::ShowBossDeath(const String& bestiaryName)
{
    // The bestiary name is kept, not the translated one shown on the banner.
    s_lastBossDeath = bestiaryName;
    // A name missing from the table gives an empty text here, and the banner is still shown.
    const std::u16string name = Utf8ToWideString(GetText(HashString(bestiaryName)));
    std::u16string message = Localize(kBossDeathKey);
    ReplaceArgW(message, name);
    SpineScreenMessage::Instance()->Show(kBannerSkin, kBannerAnimation, message, kBannerSeconds, true);
}
