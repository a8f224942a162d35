// The player's settings (a stand-in that the saves grow): the language switch and the device
// questions.
#include "Source/Game/saves/GameSettings.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"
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
