// The player's settings (a stand-in that the saves grow): the language switch and the device
// questions.
#include "Source/Game/saves/GameSettings.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "framework/engBaseObject.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"
#include "framework/engGameApp.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayoutText.h"

bool GameSettings::s_asianLanguage = false;

bool GameSettings::IsAsianLanguageName(const std::string& language)
{
    return language == "japanese" || language == "korean" || language == "chinese" || language == "chinese_t";
}

void GameSettings::UpdateAsianLanguageFlag()
{
    s_asianLanguage = IsAsianLanguageName(engLocal::Instance()->GetLanguage());
    engLayoutText::SetCharacterWrap(s_asianLanguage);
}

void GameSettings::InitLanguages() { UpdateAsianLanguageFlag(); }

namespace
{
int DeviceClass()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetState(ENG_DEVICE_CLASS) : 0;
}
} // namespace

bool GameSettings::IsTouchDevice()
{
    const int device = DeviceClass();
    return device == 1 || device == 2;
}

bool GameSettings::IsDesktopDevice()
{
    const int device = DeviceClass();
    return device == 0 || device == 1;
}

bool GameSettings::IsHandheldDevice()
{
    const int device = DeviceClass();
    return device >= 2 && device <= 5;
}

bool GameSettings::IsMobile()
{
    const engGameApp* app = engGameApp::Instance();
    return app && app->IsMobile();
}

bool GameSettings::WriteLanguageFile(const std::string& code)
{
    engFileSys* files = engFileSys::Instance();
    const std::string path = FileUtils::BuildPath(WideToUtf8String(files->GetUserFolder()), "lang.txt").c_str();
    const auto result = files->SaveReplacing(
        path, [&code](engFile& file) { return file.Write(code.data(), static_cast<int>(code.size())); });
    if (result == engFileSys::SaveResult::kSaved)
        return true;
    CoreServices::Log(CoreServices::kError, "Cannot write the language file 'lang.txt'");
    return false;
}
