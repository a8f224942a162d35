// Scanning the mod folders and their load order, and the mod data overlay.
#include "Source/Game/saves/ModSystem.h"

#include "core/CoreServices.h"
#include "core/DataFileReport.h"
#include "core/TextFields.h"
#include "core/XmlOverlay.h"
#include "framework/engFileSys.h"
#include "framework/engTextFile.h"

#include <algorithm>
#include <string_view>

namespace
{
std::vector<ModSystem::ModInfo>& List()
{
    static std::vector<ModSystem::ModInfo> s_mods;
    return s_mods;
}

// Lines "order;name;enabled|disabled" set the order and switch of the first mod of that name.
void ApplyModList(std::vector<ModSystem::ModInfo>& mods)
{
    constexpr char kListFile[] = "mods/mods.txt";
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
} // namespace

namespace ModSystem
{
std::vector<ModInfo>& ScanMods()
{
    std::vector<ModInfo>& mods = List();
    if (!mods.empty())
        return mods;
    for (const std::string& folder : engFileSys::Instance()->FindFiles(std::string("mods/*"), 1))
    {
        if (!IsModName(String(folder)))
            continue;
        ModInfo mod;
        mod.name = folder;
        mod.order = static_cast<int32_t>(mods.size());
        mods.push_back(mod);
    }
    ApplyModList(mods);
    std::stable_sort(mods.begin(), mods.end(), [](const ModInfo& a, const ModInfo& b) { return a.order < b.order; });
    return mods;
}

void ClearModList() { List().clear(); }

void LoadDefaultData()
{
    ClearModList();
    ScanMods();
}

bool IsModName(const String& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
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

void MergeXml(engXmlNode target, engXmlNode source, const String& modName, bool appendAll)
{
    XmlOverlay::Merge(target, source, modName, appendAll);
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
    for (size_t at = out.find(kToken); at != std::string::npos; at = out.find(kToken, at + folder.size()))
        out.replace(at, kToken.size(), folder);
    return String(out);
}
} // namespace ModSystem

std::vector<String> ModSystem::GetEnabledModNames()
{
    std::vector<String> names;
    for (const ModInfo& mod : ScanMods())
        if (mod.enabled)
            names.push_back(mod.name);
    return names;
}
