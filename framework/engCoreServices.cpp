// The framework's providers for the core utilities.
#include "framework/engCoreServices.h"

#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engFileSys.h"
#include "framework/engLocal.h"

namespace
{
std::u16string UserFolder() { return engFileSys::Instance()->GetUserFolder(); }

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
