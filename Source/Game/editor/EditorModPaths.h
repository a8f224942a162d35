// The paths the editors store in mod data and open again: a picked file becomes the stored form
// ("%mod%/..." inside the edited mod, a path relative to the data folder for the game's own "gfx"
// and "sfx"; any other file is copied into the mod first), and a stored path read from mod data is
// opened only inside the folders such a path may name.
#pragma once

#include <string>

namespace EditorModPaths
{
// The marker a stored path of the edited mod begins with.
constexpr const char* kModToken = "%mod%";
// The mod sub-folders the callers copy foreign files into.
constexpr const char* kBlockImages = "gfx/blocks";
constexpr const char* kItemIcons = "gfx/item_icons";
constexpr const char* kEquipSkins = "gfx/equip_skins";
constexpr const char* kSkeletons = "gfx/spine";
constexpr const char* kSounds = "sfx";

// The folder relative paths of the file layer resolve against: the working folder, which the run
// command makes the program's folder. Empty when it cannot be known.
std::string DataRoot();

// Every missing folder of the file's folder made through the file layer, from the top down.
void MakeFoldersFor(const std::string& file);

// The stored form of a picked file (absolute, or relative to the data root) for the open mod
// (empty: the game's own data): a file inside the open mod's folder becomes "%mod%/" and its path
// inside that folder; a file of the game's "gfx" or "sfx" its path relative to the data root;
// every other file (another mod's, one outside the game) is copied to "%mod%/<subFolder>/<its
// name>" and that path is the answer. Folder names are compared without regard to letter case.
// A failed copy is not detected: the answer then names a missing file.
std::string ToStoredPath(const std::string& path, const std::string& subFolder, const std::string& openMod);

// "%mod%" replaced by the open mod's folder; for the game's own data a leading "%mod%/" names the
// data root itself.
std::string Expand(const std::string& stored, const std::string& openMod);

// The path to open for a stored path read from mod data: expanded, then accepted only when its
// canonical form lies inside the open mod's folder or the game's "gfx", "sfx", "sounds" or "data"
// folder. Any other path (absolute, climbing out with "..", through a link that leads elsewhere, into
// another mod) gives the empty text, which opens nothing, as a missing file would; it is logged
// once per path.
std::string ResolveStoredPath(const std::string& stored, const std::string& openMod);
} // namespace EditorModPaths

// ToStoredPath for the mod open in the world editor.
std::string ToModFilePath(const std::string& path, const std::string& subFolder);
// ToModFilePath into "gfx/item_icons".
std::string ToModItemIconPath(const std::string& path);
