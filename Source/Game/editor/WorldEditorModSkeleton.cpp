// The new mod skeleton of the world editor: the folder of starter files a new mod begins with.
#include "Source/Game/editor/WorldEditor.h"

#include "Tarnex/portable/Portable.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"
#include "framework/engLog.h"

#include <string_view>

namespace
{
// An empty data document: the root tags on two lines and a closing zero byte.
constexpr std::string_view kEmptyDocument{"<root>\n</root>\0", 15};

struct Readme
{
    const char* path;
    std::string_view text;
};
// Each text with its closing zero byte.
constexpr Readme kReadmes[] = {
    {"gfx/item_icons/readme.txt", {"Folder for images of items in inventory.\0", 41}},
    {"gfx/blocks/readme.txt", {"Folder for images of game blocks.\0", 34}},
    {"gfx/equip_skins/readme.txt", {"Folder for images of dwarfs equip.\0", 35}},
    {"levels/readme.txt", {"Folder for level configs and rooms.\0", 36}},
    {"sfx/readme.txt", {"Folder for sound effects, music etc.\0", 37}},
};

// The example files of a new world, copied only on request.
constexpr std::pair<const char*, const char*> kWorldTemplates[] = {
    {"data/editor/templates.xml", "data/templates.xml"},
    {"data/editor/my_planet.xml", "levels/my_planet.xml"},
    {"data/editor/wave.xml", "data/wave.xml"},
    {"data/editor/hlk_wave.xml", "data/hlk_wave.xml"},
};

void Refuse(const std::string& name, const char* why)
{
    engLog::Instance()->Write(engLogMessage(engLogInfo, "Editor: a new mod '" + name + "' is refused: " + why));
}

// Writes the bytes as the whole file (through path + ".tmp"); a file that cannot be written is
// skipped, as the file layer tells.
void WriteBytes(const std::string& path, std::string_view bytes)
{
    engFileSys::Instance()->SaveReplacing(path, [bytes](engFile& file) {
        int written = 0;
        return file.Write(bytes.data(), static_cast<int>(bytes.size()), &written) &&
               written == static_cast<int>(bytes.size());
    });
}

// Copies a chosen picture to the folder as name with the source's extension, unless the source
// is that file already.
void CopyPicture(const String& source, const std::string& folder, const char* name)
{
    if (source.empty())
        return;
    const std::string path(source.c_str());
    const size_t dot = path.rfind('.');
    const std::string destination =
        folder + name + "." + (dot == std::string::npos ? std::string() : path.substr(dot + 1));
    if (Utf8ToWideString(path) != Utf8ToWideString(destination))
        engFileSys::Instance()->CopyFile(path, destination);
}
} // namespace

std::string WorldEditor::ModTextTableHeader()
{
    std::string header = "key";
    for (const char* language : ModSystem::Languages)
        header += std::string(";") + language;
    return header;
}

bool WorldEditor::CreateModSkeleton(const ModSystem::ModInfo& mod, bool copyWorldTemplates)
{
    const std::string name(mod.name.c_str());
    // The name becomes a folder: it must be one plain folder name, and a new mod never writes
    // over the data of an existing one.
    if (!ModSystem::IsModName(mod.name) || name == "default")
    {
        Refuse(name, "it is not a plain folder name");
        return false;
    }
    const String folder = ModSystem::GetModPath(mod.name);
    std::string root(folder.c_str());
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    engFileSys* files = engFileSys::Instance();
    if (folder.empty() || files->IsFileExist(root))
    {
        Refuse(name, "a mod of that name exists");
        return false;
    }

    ModSystem::WriteModInfo(mod);
    const std::string f(folder.c_str());
    CopyPicture(mod.iconPath, f, "icon");
    CopyPicture(mod.previewPath, f, "preview");
    for (const char* document : {"data/voduv_resources.xml", "data/recipes.xml", "data/blocks.xml", "data/items.xml"})
        WriteBytes(f + document, kEmptyDocument);
    for (const Readme& readme : kReadmes)
        WriteBytes(f + readme.path, readme.text);
    files->CopyFile("data/editor/mod_readme.txt", f + "readme.txt");
    files->CopyFile("data/editor/creatures.xml", f + "data/creatures.xml");
    if (copyWorldTemplates)
    {
        for (const auto& [source, destination] : kWorldTemplates)
            files->CopyFile(source, f + destination);
        FileUtils::CopyDirectory(u"data/editor/bg", Utf8ToWideString(f + "gfx/bg"));
    }
    const std::string header = ModTextTableHeader() + "\r\n";
    WriteBytes(f + "lang/voduv_resources.csv", header);
    WriteBytes(f + "lang/local.csv", header);

    ModSystem::ClearModList();
    SetOpenMod(name);
    ReloadItemData();
    return true;
}
