// The recipe file's shipped copy and the user's copy that the recipe editor writes.
#include "Source/Game/saves/RecipeFile.h"

#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFileSys.h"
#include "framework/engXml.h"

std::u16string RecipeFile::UserCopyPath()
{
    std::u16string user = engFileSys::Instance()->GetUserFolder();
    // Without a user folder there is no copy: never a path from the root of the disk.
    if (user.empty())
        return user;
    if (user.back() != u'/')
        user += u'/';
    return user + Utf8ToWideString(kPath);
}

bool RecipeFile::LoadUserCopy(engXml& document)
{
    const std::u16string path = UserCopyPath();
    if (path.empty())
        return false;
    engFileSys* files = engFileSys::Instance();
    if (!files->IsFileExist(path) && !files->IsFileExist(path + u".bak"))
        return false;
    return document.LoadFileW(path);
}

bool RecipeFile::Load(engXml& document) { return LoadUserCopy(document) || document.LoadFile(kPath); }

bool RecipeFile::Save(engXml& document)
{
    const std::u16string path = UserCopyPath();
    if (path.empty())
    {
        CoreServices::Log(CoreServices::kError, "No user folder: the recipes are not saved");
        return false;
    }
    // The user folder may not hold the data folder yet.
    engFileSys* files = engFileSys::Instance();
    const std::u16string folder = path.substr(0, path.find_last_of(u'/'));
    const std::u16string user = folder.substr(0, folder.find_last_of(u'/'));
    if (!files->IsFileExist(user))
        FileUtils::MakeDir(user);
    if (!files->IsFileExist(folder))
        FileUtils::MakeDir(folder);
    if (document.SaveFile(path))
        return true;
    CoreServices::Log(CoreServices::kError, "Cannot write the recipes '" + WideToUtf8String(path) + "'");
    return false;
}
