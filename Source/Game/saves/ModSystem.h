// The mod registry: installed mods under "mods" with their load order and switches, the folder of
// a mod and the XML overlay that merges mod data into the game's.
// Stand-in: only what the data overlay needs so far; the rest comes with the mods of the saves.
// It does not read or write "info.xml" (ids,
// titles, descriptions, authors and versions keep their defaults), does not write "mods/mods.txt",
// and has no look-ups by name, enabled-name lists, deletion or localisation loading yet.
#pragma once

#include "core/BaseString.h"
#include "framework/engXmlNode.h"

#include <cstdint>
#include <vector>

namespace ModSystem
{
struct ModInfo
{
    uint64_t id = 0;
    // The mod's folder under "mods" and its key everywhere.
    String name;
    bool enabled = true;
    // Load-order key; the list is sorted by it, ascending.
    int32_t order = 0;
    int32_t versionMajor = 1;
    int32_t versionMinor = 0;
};

// The installed mods in load order; scanned on first use (or after ClearModList), then cached.
// The lines of "mods/mods.txt" read other than written are told once.
std::vector<ModInfo>& ScanMods();
// The names of the enabled mods, in load order.
std::vector<String> GetEnabledModNames();
// Empties the cached list so that the next ScanMods reads the folders and "mods/mods.txt" again.
void ClearModList();
// Loads the default mod data again. Stand-in: the mods' folders are scanned afresh; their
// localisation and the workshop's installed items come with the mod registry.
void LoadDefaultData();
// Whether the name can be a mod's folder: one plain folder name (no separator, drive, "." or
// "..", control character). Mod names come from saves and the network as well as from the scan.
bool IsModName(const String& name);
// The empty text for the game's own data (an empty name or "default"), else "mods/<name>/". A
// name that is not a mod name is refused: logged, and the empty text comes back.
String GetModPath(const String& name);
// Overlays source's child elements onto target (see XmlOverlay::Merge); a non-empty mod name
// marks every appended element with a "mod" attribute.
void MergeXml(engXmlNode target, engXmlNode source, const String& modName, bool appendAll);
// The path with every "%mod%" replaced by "mods/<name>" (no slash at the end); with an empty mod
// name every "%mod%" is removed. A name that is not a mod name (it comes from a data element's
// "mod" attribute, which any file may write) is refused: logged, and the empty text comes back.
String ExpandModPath(const String& modName, const String& path);
} // namespace ModSystem
