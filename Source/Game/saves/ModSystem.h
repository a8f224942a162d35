// The mod registry: installed mods under "mods" with their descriptions ("info.xml"), load order
// and switches ("mods/mods.txt"), the folder of a mod, the XML overlay that merges mod data into
// the game's, and the mods' text tables laid over the game's.
#pragma once

#include "core/BaseString.h"
#include "framework/engXmlNode.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ModSystem
{
// The mod languages, in table order: the element names of the per-language texts of "info.xml".
constexpr int kLanguageCount = 11;
extern const std::array<const char*, kLanguageCount> Languages;

struct ModInfo
{
    using Texts = std::array<String, kLanguageCount>;

    // The mod's store item id; 0 when it has none.
    uint64_t id = 0;
    // The mod's folder under "mods" and its key everywhere.
    String name;
    Texts titles;
    Texts descriptions;
    bool enabled = true;
    // Load-order key; the list is sorted by it, ascending.
    int32_t order = 0;
    int32_t versionMajor = 1;
    int32_t versionMinor = 0;
    Texts authors;
    // Source pictures that the world editor copies into a new mod's folder.
    String iconPath;
    String previewPath;

    // The text of the current language when it is not empty, else the first non-empty one in
    // table order, else the empty text.
    String GetTitle() const;
    // With breaks set every "\r\n" and then every "\n" becomes "<br>".
    String GetDescription(bool breaks) const;
    String GetAuthor() const;
    // "%i.%03i" of the version (major 1, minor 5: "1.005").
    String GetVersionText() const;
};

// The installed mods in load order; scanned on first use (or after ClearModList), then cached.
// A mod folder without "info.xml" gets one written with the defaults. The lines of
// "mods/mods.txt" read other than written are told once.
std::vector<ModInfo>& ScanMods();
// The position of the first listed mod of that name (exact), -1 when none; does not scan.
int FindMod(const String& name);
// Copies of the enabled mods, their names and their ids in decimal, in load order.
std::vector<ModInfo> GetEnabledMods();
std::vector<String> GetEnabledModNames();
std::vector<String> GetEnabledModIds();
// Empties the cached list so that the next ScanMods reads the folders and "mods/mods.txt" again.
void ClearModList();
// Empties the list and loads the text tables of the game and the enabled mods again (which scans
// the mods): what each loading sequence and the application's start do.
void LoadDefaultData();
// Told at the end of every LoadDefaultData, for the tables that the layers above read from the
// game's and the mods' data (the bestiary's texts); null for none.
using DefaultDataHook = void (*)();
void SetDefaultDataHook(DefaultDataHook hook);
// Whether the name can be a mod's folder: one plain folder name (no separator, drive, "." or
// "..", control character). Mod names come from saves and the network as well as from the scan.
bool IsModName(const String& name);
// The empty text for the game's own data (an empty name or "default"), else "mods/<name>/". A
// name that is not a mod name is refused: logged, and the empty text comes back.
String GetModPath(const String& name);
// Writes the mod's "info.xml" into its folder (through "info.xml.tmp", the old file kept as
// "info.xml.bak"); false when the name is refused or the file could not be written.
bool WriteModInfo(const ModInfo& mod);
// WriteModInfo of a list entry; nothing for a position outside the list.
bool WriteModInfoAt(int index);
// Writes "mods/mods.txt" from the list ("order;name;enabled|disabled" lines, the same safe
// replacement); false when it could not be written.
bool WriteModList();
// Sorts the list by order, ascending.
void SortMods();
// Deletes the folder of the listed mod (under "mods" only, also for the name "default"; symbolic
// links inside it are removed, never followed) and empties the list. Nothing outside the list.
bool DeleteMod(int index);
// Overlays source's child elements onto target (see XmlOverlay::Merge); a non-empty mod name
// marks every appended element with a "mod" attribute.
void MergeXml(engXmlNode target, engXmlNode source, const String& modName, bool appendAll);
// Sets "mod" on the element and every element below it; nothing for an empty name.
void TagWithMod(engXmlNode element, const String& modName);
// The path with every "%mod%" replaced by "mods/<name>" (no slash at the end); with an empty mod
// name every "%mod%" is removed. A name that is not a mod name (it comes from a data element's
// "mod" attribute, which any file may write) is refused: logged, and the empty text comes back.
String ExpandModPath(const String& modName, const String& path);
// Lays the text tables ("lang/voduv_resources", "lang/local", "lang/quests" of every package) of
// the game and then of every enabled mod over the localisation, key by key, in the current
// language's column; an empty cell never wipes a text. Scans the mods when the list is empty.
void LoadLocalisation();
// The same for one table file; the number of keys set.
int LoadTextTable(const String& path, const std::string& language);
} // namespace ModSystem
