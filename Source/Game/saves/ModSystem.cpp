// The mod registry: scanning the mod folders, their descriptions and load order, the writers of
// both files, deleting a mod, the mod data overlay and the mods' text tables.
#include "Source/Game/saves/ModSystem.h"

#include "Source/Game/saves/ModDataSources.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/DataFileReport.h"
#include "core/TextFields.h"
#include "core/XmlOverlay.h"
#include "framework/engFileSys.h"
#include "framework/engLocal.h"
#include "framework/engTextFile.h"
#include "framework/engXml.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace ModSystem
{
// Keeps one process-wide list of mods, filled by the first ScanMods and reused until ClearModList,
// and lays the mods' texts over the game's. A scan writes missing descriptions, reads them,
// applies the list file and sorts. FindMod, WriteModInfoAt, WriteModList, SortMods and DeleteMod
// take the list as it stands and find nothing before a scan, while the getters of enabled mods and
// LoadLocalisation scan by themselves. A mod name passes IsModName before a folder path is built
// from it. The order of the language table fixes the index of a language in the text arrays of
// ModInfo.
const std::array<const char*, kLanguageCount> Languages = {
    "russian", "english",  "polish", "german",  "french",    "italian",
    "spanish", "japanese", "korean", "chinese", "chinese_t",
};
} // namespace ModSystem

namespace
{
constexpr char kListFile[] = "mods/mods.txt";
constexpr char kInfoFile[] = "info.xml";

std::vector<ModSystem::ModInfo>& List()
{
    static std::vector<ModSystem::ModInfo> s_mods;
    return s_mods;
}

// Whether the list holds the last scan, which may have found no mod.
bool& Scanned()
{
    static bool s_scanned = false;
    return s_scanned;
}

String CurrentLanguage() { return String(engLocal::Instance()->GetLanguage()); }

// A missing translation falls back in table order: with German current and texts in English and
// Polish alone, the English one is returned.
String TextIn(const ModSystem::ModInfo::Texts& texts)
{
    const String language = CurrentLanguage();
    for (int i = 0; i < ModSystem::kLanguageCount; ++i)
        if (language == ModSystem::Languages[i] && !texts[i].empty())
            return texts[i];
    for (const String& text : texts)
        if (!text.empty())
            return text;
    return String();
}

String ElementText(engXmlNode node, const char* path)
{
    const char* text = node.FindByPath(path).GetText();
    return String(text ? text : "");
}

// The leading decimal integer of the text (an optional sign, then digits); 0 without one.
int32_t LeadingInt(std::string_view text)
{
    int32_t value = 0;
    // std::from_chars takes a minus sign but no plus, which is therefore stepped over by hand.
    // Without digits, or when the number does not fit, value stays 0: "007x" gives 7, "x7" gives
    // 0.
    const char* begin = text.data();
    if (!text.empty() && text.front() == '+')
        ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

// The description of one mod from its "info.xml"; a file that does not load or lacks "mod"
// leaves the defaults.
void ReadModInfo(ModSystem::ModInfo& mod)
{
    engXml document;
    if (!document.LoadFile(std::string(ModSystem::GetModPath(mod.name)) + kInfoFile))
        return;
    engXmlNode info = document.GetRoot().GetChild("mod");
    if (!info.IsValid())
        return;
    const String id = ElementText(info, "id");
    uint64_t value = 0;
    // The number has to reach the end of the text: "123abc" parses as 123 but stops early, so the
    // id stays 0 and the warning is logged. An absent id stays 0 without a warning.
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    if (error == std::errc() && end == id.data() + id.size())
        mod.id = value;
    else if (!id.empty())
        CoreServices::Log(CoreServices::kWarning, "ModSystem: the id '" + std::string(id) + "' of the mod '" +
                                                      std::string(mod.name) + "' is no unsigned number");
    for (int i = 0; i < ModSystem::kLanguageCount; ++i)
    {
        const std::string language = ModSystem::Languages[i];
        mod.titles[i] = ElementText(info, ("title/" + language).c_str());
        mod.descriptions[i] = ElementText(info, ("description/" + language).c_str());
        mod.authors[i] = ElementText(info, ("author/" + language).c_str());
    }
    const String version = ElementText(info, "version");
    if (!version.empty())
    {
        // "1.005" gives major 1 and minor 5; in "1.2.3" the second part ends at the next dot,
        // giving 2. Without a dot the minor keeps its default.
        const std::string_view text(version.data(), version.size());
        const size_t dot = text.find('.');
        mod.versionMajor = LeadingInt(text.substr(0, dot));
        if (dot != std::string_view::npos)
            mod.versionMinor = LeadingInt(text.substr(dot + 1, text.find('.', dot + 1) - dot - 1));
    }
}

// Lines "order;name;enabled|disabled" set the order and switch of the first mod of that name;
// a later line for the same mod wins.
void ApplyModList(std::vector<ModSystem::ModInfo>& mods)
{
    engTextFile file(std::string(kListFile), engFile::kRead);
    if (!file.IsOpen())
        return;
    DataFileReport report(kListFile);
    std::string line;
    int lineNumber = 0;
    int entries = 0;
    while (!file.IsEOF())
    {
        file.ReadLine(line, -1);
        ++lineNumber;
        std::vector<String> fields;
        String(line).Split(';', fields, 3, true);
        if (fields.size() < 3)
        {
            if (line.find_first_not_of(" \t") != std::string::npos)
                report.Skip(lineNumber, "3 fields separated by ';': order;name;enabled");
            continue;
        }
        ++entries;
        // A name that matches no folder is a mod no longer installed, which the next write drops.
        if (!IsNumberField(fields[0].c_str(), true))
            report.Skip(lineNumber, "a whole number in field 1");
        else if (!IsBareField(fields[1].c_str()))
            report.Skip(lineNumber, "a folder name without quotes, tabs or spaces around it in field 2");
        else if (fields[2] != "enabled" && fields[2] != "disabled")
            report.Skip(lineNumber, "\"enabled\" or \"disabled\" in field 3");
        // A line reported above is still applied: the order is the number its first field starts
        // with, or 0, and a third field other than "enabled" switches the mod off.
        for (ModSystem::ModInfo& mod : mods)
        {
            if (mod.name == fields[1])
            {
                mod.order = static_cast<int32_t>(std::strtol(fields[0].c_str(), nullptr, 10));
                mod.enabled = fields[2] == "enabled";
                break;
            }
        }
    }
    // A list without lines is what the writer leaves when no mod is installed.
    report.Finish(entries == 0 && report.Count() > 0 ? "mod line" : "");
}

// Stability settles equal orders. If mods A, B and C were found as 0, 1 and 2 and the list file
// sets B to 2, B still comes before C.
void SortByOrder(std::vector<ModSystem::ModInfo>& mods)
{
    std::stable_sort(mods.begin(), mods.end(),
                     [](const ModSystem::ModInfo& a, const ModSystem::ModInfo& b) { return a.order < b.order; });
}

std::string Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::string();
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The fields between the separators; an empty last field is dropped.
std::vector<std::string> SplitFields(std::string_view line)
{
    // Empty fields in the middle are kept so that columns line up: "a;;c" gives three fields,
    // "a;b;" gives two, and an empty line gives none.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t at = line.find(';', start);
        fields.emplace_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            break;
        start = at + 1;
    }
    if (!fields.empty() && fields.back().empty())
        fields.pop_back();
    return fields;
}
} // namespace

namespace ModSystem
{
String ModInfo::GetTitle() const { return TextIn(titles); }

String ModInfo::GetDescription(bool breaks) const
{
    std::string text(TextIn(descriptions));
    if (!breaks)
        return String(text);
    // "\r\n" goes first, or its "\r" would be left in front of the break. Each search resumes 4
    // characters on, past the break just put in.
    for (const std::string_view from : {std::string_view("\r\n"), std::string_view("\n")})
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 4))
            text.replace(at, from.size(), "<br>");
    return String(text);
}

String ModInfo::GetAuthor() const { return TextIn(authors); }

String ModInfo::GetVersionText() const
{
    // Two 32-bit numbers take at most 11 characters each, so with the dot and the closing zero at
    // most 24 of the 32 bytes are used. Minor 5 is padded to "005", which ReadModInfo reads back
    // as 5.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%i.%03i", versionMajor, versionMinor);
    return String(buffer);
}

std::vector<ModInfo>& ScanMods()
{
    std::vector<ModInfo>& mods = List();
    if (Scanned())
        return mods;
    // Set before the folders are read, so a scan that finds no mod is remembered too and not
    // repeated on the next call.
    Scanned() = true;
    mods.clear();
    engFileSys* files = engFileSys::Instance();
    for (const std::string& folder : files->FindFiles(std::string("mods/*"), 1))
    {
        if (!IsModName(String(folder)))
            continue;
        ModInfo mod;
        mod.name = folder;
        if (!files->IsFileExist(std::string(GetModPath(mod.name)) + kInfoFile))
            WriteModInfo(mod);
        ReadModInfo(mod);
        mod.enabled = true;
        // The place among the found folders is the order of a mod the list file does not name. It
        // is then sorted among the listed numbers, so ApplyModList has to come before the sort.
        mod.order = static_cast<int32_t>(mods.size());
        mods.push_back(mod);
    }
    ApplyModList(mods);
    SortByOrder(mods);
    return mods;
}

// The position serves WriteModInfoAt and DeleteMod until SortMods, ClearModList or a new scan
// changes the list.
int FindMod(const String& name)
{
    const std::vector<ModInfo>& mods = List();
    for (size_t i = 0; i < mods.size(); ++i)
        if (mods[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::vector<ModInfo> GetEnabledMods()
{
    std::vector<ModInfo> enabled;
    for (const ModInfo& mod : ScanMods())
        if (mod.enabled)
            enabled.push_back(mod);
    return enabled;
}

std::vector<String> GetEnabledModNames()
{
    std::vector<String> names;
    for (const ModInfo& mod : ScanMods())
        if (mod.enabled)
            names.push_back(mod.name);
    return names;
}

// A mod without a store id adds "0" and is not left out, so the entries match those of
// GetEnabledModNames position by position.
std::vector<String> GetEnabledModIds()
{
    std::vector<String> ids;
    for (const ModInfo& mod : ScanMods())
        if (mod.enabled)
            ids.push_back(String(std::to_string(mod.id)));
    return ids;
}

void ClearModList()
{
    List().clear();
    Scanned() = false;
}

namespace
{
DefaultDataHook g_defaultDataHook = nullptr;
} // namespace

void SetDefaultDataHook(DefaultDataHook hook) { g_defaultDataHook = hook; }

void LoadDefaultData()
{
    // The order matters: the cleared list makes LoadLocalisation scan afresh, and the hook runs
    // last so that it finds the new mods and texts in place.
    ClearModList();
    LoadLocalisation();
    if (g_defaultDataHook)
        g_defaultDataHook();
}

bool IsModName(const String& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The cast matters for UTF-8 names: where char is signed, bytes from 0x80 up are negative and
    // would count as control characters.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == ':';
    });
}

String GetModPath(const String& name)
{
    if (name.empty() || name == "default")
        return String();
    if (!IsModName(name))
    {
        CoreServices::Log(CoreServices::kError, "ModSystem: refused the mod name '" + std::string(name) + "'");
        return String();
    }
    return String("mods/" + name + "/");
}

bool WriteModInfo(const ModInfo& mod)
{
    const String folder = GetModPath(mod.name);
    // Also stops the empty name and "default", so no description is written beside the game's own
    // data.
    if (folder.empty())
        return false;
    engXml document;
    engXmlNode info = document.AddDeclaration("root").AddChild("mod");
    info.SetAttribute("name", mod.name.c_str());
    info.AddChild("id").SetText(std::to_string(mod.id).c_str());
    const std::pair<const char*, const ModInfo::Texts*> groups[] = {
        {"title", &mod.titles}, {"description", &mod.descriptions}, {"author", &mod.authors}};
    for (const auto& [group, texts] : groups)
    {
        engXmlNode node = info.AddChild(group);
        for (int i = 0; i < kLanguageCount; ++i)
        {
            engXmlNode text = node.AddChild(Languages[i]);
            if (!(*texts)[i].empty())
                text.SetText((*texts)[i].c_str());
        }
    }
    info.AddChild("version").SetText(mod.GetVersionText().c_str());
    return document.SaveFile(std::string(folder) + kInfoFile);
}

bool WriteModInfoAt(int index)
{
    const std::vector<ModInfo>& mods = List();
    if (index < 0 || static_cast<size_t>(index) >= mods.size())
        return false;
    return WriteModInfo(mods[static_cast<size_t>(index)]);
}

bool WriteModList()
{
    std::string text;
    // Uses the list as it stands: called before any scan, it replaces the file with an empty one
    // and the stored orders and switches are lost.
    for (const ModInfo& mod : List())
        text += std::to_string(mod.order) + ";" + std::string(mod.name) + ";" + (mod.enabled ? "enabled" : "disabled") +
                "\r\n";
    const auto result = engFileSys::Instance()->SaveReplacing(std::string(kListFile), [&text](engFile& file) {
        return text.empty() || file.Write(text.data(), static_cast<int>(text.size()));
    });
    if (result == engFileSys::SaveResult::kSaved)
        return true;
    CoreServices::Log(CoreServices::kError, std::string("ModSystem: cannot write '") + kListFile + "'");
    return false;
}

void SortMods() { SortByOrder(List()); }

bool DeleteMod(int index)
{
    std::vector<ModInfo>& mods = List();
    if (index < 0 || static_cast<size_t>(index) >= mods.size())
        return false;
    // Copied, since clearing the list on the next line destroys the entry. The list is cleared
    // even if the deletion then fails, so the next scan shows what is really on disk.
    const String name = mods[static_cast<size_t>(index)].name;
    ClearModList();
    if (!IsModName(name))
    {
        CoreServices::Log(CoreServices::kError, "ModSystem: refused to delete the mod '" + std::string(name) + "'");
        return false;
    }
    // Built here and not by GetModPath, which returns the empty text for a folder named "default".
    const std::filesystem::path folder =
        std::filesystem::path(WideToUtf8String(engFileSys::Instance()->GetRootFolder())) / "mods" / std::string(name);
    // remove_all removes a symbolic link itself, never what it points to; a folder that is a link
    // loses only the link.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!error)
        return true;
    CoreServices::Log(CoreServices::kError, "ModSystem: cannot delete '" + folder.string() + "': " + error.message());
    return false;
}

void MergeXml(engXmlNode target, engXmlNode source, const String& modName, bool appendAll)
{
    XmlOverlay::Merge(target, source, modName, appendAll);
}

void TagWithMod(engXmlNode element, const String& modName)
{
    if (modName.empty() || !element.IsValid())
        return;
    element.SetAttribute("mod", modName.c_str());
    for (engXmlNode child = element.GetFirstChild(); child.IsValid(); child = child.GetNext())
        TagWithMod(child, modName);
}

String ExpandModPath(const String& modName, const String& path)
{
    static const std::string_view kToken = "%mod%";
    std::string folder;
    if (!modName.empty())
    {
        if (!IsModName(modName))
        {
            CoreServices::Log(CoreServices::kError, "ModSystem: refused the mod name '" + std::string(modName) +
                                                        "' of the path '" + std::string(path) + "'");
            return String();
        }
        folder = "mods/" + modName;
    }
    std::string out(path);
    // The search goes on behind the inserted folder, so a mod name that itself contains the token
    // is not expanded again, which would never end. For the mod Foo, "%mod%/a.png" becomes
    // "mods/Foo/a.png".
    for (size_t at = out.find(kToken); at != std::string::npos; at = out.find(kToken, at + folder.size()))
        out.replace(at, kToken.size(), folder);
    return String(out);
}

int LoadTextTable(const String& path, const std::string& language)
{
    engTextFile file(std::string(path), engFile::kRead);
    if (!file.IsOpen())
        return 0;
    std::string line;
    file.ReadLine(line, -1);
    // A byte-order mark that an editor put in front is not part of the first column's name.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0)
        line.erase(0, 3);
    const std::vector<std::string> header = SplitFields(line);
    const auto found = std::find(header.begin(), header.end(), language);
    // For a header "key;russian;english" and the language "english" the column is 2. Without the
    // language it is npos, so the cell of each row reads as empty below.
    const size_t column = found == header.end() ? std::string::npos : size_t(found - header.begin());
    engLocal* local = engLocal::Instance();
    int set = 0;
    while (!file.IsEOF())
    {
        file.ReadLine(line, -1);
        const std::string trimmed = Trim(line);
        if (trimmed.empty())
            continue;
        const std::vector<std::string> fields = SplitFields(trimmed);
        if (fields.empty())
            continue;
        const std::string& key = fields[0];
        const std::string text = column < fields.size() ? Trim(fields[column]) : std::string();
        // An empty cell keeps a text that is there; a key still without one is set to the empty
        // text and counted.
        if (text.empty() && local->HasText(key))
            continue;
        local->SetText(key, Utf8ToWideString(text));
        ++set;
    }
    return set;
}

void LoadLocalisation()
{
    const std::string language = engLocal::Instance()->GetLanguage();
    // The game comes first and the mods follow in load order, since a later table overwrites the
    // keys of an earlier one.
    std::vector<String> sources{String("default")};
    for (const String& name : GetEnabledModNames())
        sources.push_back(name);
    // These are the rows of the text tables in the pattern table of ModDataSources.cpp and have to
    // follow it when rows move.
    constexpr int kTableKinds[] = {1, 2, 3};
    for (const String& source : sources)
    {
        ModDataSources packages;
        packages.FindPackages(source, false);
        // The packages of one kind are laid before the next kind, so a key with a text in both
        // "local" and "quests" takes the one from "quests".
        for (int kind : kTableKinds)
            for (const ModDataSources::Package& package : packages.Packages())
                LoadTextTable(package.paths[kind], language);
    }
}
} // namespace ModSystem
