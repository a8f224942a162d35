// The framework's providers for the core utilities.
#include "framework/engCoreServices.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/IO/POSIX/DiskSpelling.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engFileSys.h"
#include "framework/engLocal.h"

namespace
{
// The user folder as the disk spells it. The engine's paths are lower case and its own file calls
// match names whatever their case, but the users of this text (the store) call the system
// directly: under a home folder with capital letters the lower-case text names no folder.
std::u16string UserFolder()
{
    const std::u16string folder = engFileSys::Instance()->GetUserFolder();
    if (folder.empty())
        return folder;
    std::u16string onDisk = Utf8ToWideString(Tarnex::DiskSpelling(WideToUtf8String(folder)));
    if (onDisk.empty())
        return folder;
    if (folder.back() == u'/' && onDisk.back() != u'/')
        onDisk += u'/';
    return onDisk;
}

// The localisation is created on the first lookup, like for every other caller.
std::u16string LocalizedText(std::string_view key, bool* found)
{
    return engLocal::Instance()->Localize(std::string(key), found);
}

void DrawColor(int rgba[4])
{
    uint8_t c[4] = {255, 255, 255, 255};
    if (IEngine* engine = engGetEngine())
        engine->GetColor(&c[0], &c[1], &c[2], &c[3]);
    for (int i = 0; i < 4; ++i)
        rgba[i] = c[i];
}
} // namespace

void engInstallCoreServices()
{
    CoreServices::SetUserFolder(UserFolder);
    CoreServices::SetDrawColor(DrawColor);
    CoreServices::SetLocalize(LocalizedText);
}
