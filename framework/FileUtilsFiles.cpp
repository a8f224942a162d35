// Whole-file reads, folder trees and the data digest over the framework's file services.
#include "framework/FileUtilsFiles.h"

#include "Tarnex/src/IEngine.h"
#include "core/PathUtils.h"
#include "framework/MD5.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <deque>
#include <vector>

namespace FileUtils
{
namespace
{
bool IsSelfOrParent(const std::u16string& name) { return name == u"." || name == u".."; }

// Asked through the engine's file layer, like every other question about the folders here, so
// that its letter-case matching and kept listings always apply.
bool IsSymbolicLink(const std::u16string& path)
{
    IEngine* engine = engGetEngine();
    EngineFileInfo info;
    return engine && !path.empty() && engine->GetFileInfo(path.c_str(), &info) && info.link;
}

std::vector<std::u16string> List(const std::u16string& folder, const char16_t* pattern, int kind)
{
    std::vector<std::u16string> names = engFileSys::Instance()->FindFiles(folder + u"/" + pattern, kind);
    std::erase_if(names, IsSelfOrParent);
    return names;
}

constexpr int kFiles = 0;
constexpr int kFolders = 1;
} // namespace

std::string ReadWholeFile(const std::string& path, bool* opened)
{
    engFile file(path, engFile::kReadAll);
    if (opened)
        *opened = file.IsOpen();
    if (!file.IsOpen())
        return std::string();
    const int size = file.GetSize();
    if (size <= 0)
        return std::string();
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.Read(text.data(), size))
        return std::string();
    return text;
}

String ReadTextFile(const std::string& path) { return String(ReadWholeFile(path).c_str()); }

int MakeDir(const std::u16string& path)
{
    IEngine* engine = engGetEngine();
    return engine && !path.empty() && engine->MakeFolder(path.c_str()) ? 0 : -1;
}

bool CopyDirectory(const std::u16string& source, const std::u16string& destination)
{
    engFileSys* fs = engFileSys::Instance();
    WString target = PathUtils::JoinAll(std::vector<WString>{WString(destination)});

    // Every missing folder along the destination, outermost first. An absolute destination keeps
    // its leading '/'.
    WString growing = !target.empty() && target.front() == u'/' ? WString(u"/") : WString();
    for (const WString& part : PathUtils::Split(target))
    {
        if (!growing.empty() && growing.back() != u'/')
            growing += u'/';
        growing += part;
        if (!fs->IsFileExist(growing))
            MakeDir(growing);
    }

    bool allCopied = true;
    std::deque<WString> queue{WString()};
    while (!queue.empty())
    {
        WString rel = queue.front();
        queue.pop_front();
        WString dir = PathUtils::JoinAll(std::vector<WString>{WString(source), rel});
        WString targetDir = PathUtils::JoinAll(std::vector<WString>{target, rel});

        for (const std::u16string& name : List(dir, u"*", kFolders))
        {
            WString sub = PathUtils::JoinAll(std::vector<WString>{rel, WString(name)});
            // A linked folder is not walked: its content may lie outside the tree.
            if (IsSymbolicLink(PathUtils::CombineWide(dir, name)))
                continue;
            queue.push_back(sub);
            MakeDir(PathUtils::CombineWide(targetDir, name));
        }
        for (const std::u16string& name : List(dir, u"*", kFiles))
            if (!fs->CopyFile(PathUtils::CombineWide(dir, name), PathUtils::CombineWide(targetDir, name)))
                allCopied = false;
    }
    return allCopied;
}

void RemoveDirectory(const std::u16string& path, bool recursive)
{
    WString folder(path);
    if (folder.empty())
        return;
    engFileSys* fs = engFileSys::Instance();
    // A linked folder goes as a link (deleting a link never touches what it points at).
    if (IsSymbolicLink(folder))
    {
        fs->DeleteFile(folder);
        return;
    }
    if (recursive)
        for (const std::u16string& name : List(folder, u"*", kFolders))
            RemoveDirectory(PathUtils::CombineWide(folder, name), true);
    for (const std::u16string& name : List(folder, u"*", kFiles))
        fs->DeleteFile(PathUtils::CombineWide(folder, name));
    // The folder itself, which stays while something is left in it.
    fs->DeleteFile(folder);
}

std::string DataDigest(const std::u16string& root)
{
    static const char* const kDataFiles[] = {
        "blocks.xml",     "char_levels.txt", "voduv_resources.xml", "creatures.xml",         "default_techtree.csv",
        "difficulty.csv", "exp.xml",         "items.xml",           "initial_equipment.xml", "recipes.xml",
        "templates.xml",  "world.xml",
    };
    MD5 md5;
    for (const char* name : kDataFiles)
    {
        WString path = PathUtils::JoinAll(std::vector<WString>{WString(root), WString(u"data"), Utf8ToWide(name)});
        engFile file(path, engFile::kRead);
        if (!file.IsOpen())
            continue;
        // Only whole pieces enter the digest; peers rely on this exact rule.
        uint8_t piece[1024];
        while (file.Read(piece, sizeof piece))
            md5.Update(piece, sizeof piece);
    }
    md5.Final();
    return md5.HexDigest();
}
} // namespace FileUtils
