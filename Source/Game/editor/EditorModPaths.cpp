// The stored paths of mod data: picked files turned into them, stored ones opened again.
#include "Source/Game/editor/EditorModPaths.h"

#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/saves/ModSystem.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/BaseString.h"
#include "core/Utf8.h"
#include "framework/engBaseObject.h"
#include "framework/engFileSys.h"
#include "framework/engLog.h"

#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

namespace EditorModPaths
{
namespace
{
namespace fs = std::filesystem;

bool SameName(std::string_view a, std::string_view b) { return EqualsIgnoringCase<char>(a, b); }

// The path with "." and ".." resolved and the links of its existing leading part followed.
fs::path Canonical(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// The names of path below folder (both canonical), compared without regard to letter case as
// the file layer finds them; false when path is not inside folder.
bool NamesInside(const fs::path& path, const fs::path& folder, std::vector<std::string>& names)
{
    names.clear();
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    {
        // A trailing separator of the folder gives an empty last name.
        if (f->empty())
            continue;
        if (p == path.end() || !SameName(p->string(), f->string()))
            return false;
    }
    for (; p != path.end(); ++p)
        if (!p->empty())
            names.push_back(p->string());
    return true;
}

std::string Join(const std::vector<std::string>& names, size_t from)
{
    std::string joined;
    for (size_t i = from; i < names.size(); ++i)
        joined += (joined.empty() ? "" : "/") + names[i];
    return joined;
}

void LogRefusedOnce(const std::string& stored)
{
    static std::set<std::string> logged;
    if (logged.insert(stored).second)
        engLog::Instance()->Write(engLogMessage(engLogWarning, "Editor: the stored path '" + stored +
                                                                   "' names no file inside the mod or the game's "
                                                                   "gfx, sfx or data folder; it is not opened"));
}
} // namespace

// A mod's sub-folder (its skeletons, say) may not exist yet when the first file is copied in, and
// the game's own folders may exist only in its pack.
void MakeFoldersFor(const std::string& file)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1))
    {
        const std::u16string folder = Utf8ToWideString(file.substr(0, at));
        // A folder only of a pack (no identity on the disk) is made on the disk as well.
        EngineFileInfo info;
        if (!engine->GetFileInfo(folder.c_str(), &info) || (info.device == 0 && info.node == 0))
            engine->MakeFolder(folder.c_str());
    }
}

std::string DataRoot()
{
    std::error_code error;
    const fs::path root = fs::current_path(error);
    return error ? std::string() : Canonical(root).string();
}

std::string Expand(const std::string& stored, const std::string& openMod)
{
    const std::string token = std::string(kModToken) + "/";
    // The game's own folder has no name: its "%mod%/" would leave a path beginning at the root of
    // the disk.
    if (openMod.empty() && stored.compare(0, token.size(), token) == 0)
        return std::string(ModSystem::ExpandModPath(String(), String(stored.substr(token.size()))));
    return std::string(ModSystem::ExpandModPath(String(openMod), String(stored)));
}

std::string ToStoredPath(const std::string& path, const std::string& subFolder, const std::string& openMod)
{
    const fs::path root(DataRoot());
    fs::path picked(path);
    if (picked.is_relative())
        picked = root / picked;
    std::vector<std::string> names;
    if (!root.empty() && NamesInside(Canonical(picked), root, names) && !names.empty())
    {
        const bool modsFolder = SameName(names[0], "mods");
        if (modsFolder && names.size() >= 2 && !openMod.empty() && SameName(names[1], openMod))
        {
            const std::string rest = Join(names, 2);
            return std::string(kModToken) + (rest.empty() ? "" : "/" + rest);
        }
        if (!modsFolder && (SameName(names[0], "gfx") || SameName(names[0], "sfx")))
            return Join(names, 0);
    }
    const std::string target = std::string(kModToken) + "/" + subFolder + "/" + fs::path(path).filename().string();
    const std::string destination = Expand(target, openMod);
    MakeFoldersFor(destination);
    engFileSys::Instance()->CopyFile(path, destination);
    return target;
}

std::string ResolveStoredPath(const std::string& stored, const std::string& openMod)
{
    if (stored.empty())
        return std::string();
    const std::string expanded = Expand(stored, openMod);
    const fs::path root(DataRoot());
    const fs::path relative(expanded);
    if (expanded.empty() || root.empty() || relative.is_absolute() || relative.has_root_name())
    {
        LogRefusedOnce(stored);
        return std::string();
    }
    const fs::path canonical = Canonical(root / relative);
    // The game's own sounds live in its "sounds" folder.
    std::vector<fs::path> allowed = {root / "gfx", root / "sfx", root / "sounds", root / "data"};
    if (!openMod.empty() && ModSystem::IsModName(String(openMod)))
        allowed.push_back(root / "mods" / openMod);
    std::vector<std::string> names;
    for (const fs::path& folder : allowed)
        if (NamesInside(canonical, Canonical(folder), names) && !names.empty())
            return expanded;
    LogRefusedOnce(stored);
    return std::string();
}
} // namespace EditorModPaths

std::string ToModFilePath(const std::string& path, const std::string& subFolder)
{
    return EditorModPaths::ToStoredPath(path, subFolder, WorldEditor::GetOpenMod());
}

std::string ToModItemIconPath(const std::string& path) { return ToModFilePath(path, EditorModPaths::kItemIcons); }

std::string WorldEditor::ToModBlockImagePath(const std::string& path)
{
    return ToModFilePath(path, EditorModPaths::kBlockImages);
}
