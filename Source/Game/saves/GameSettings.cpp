// The player's settings (stand-in): the switch for languages written without spaces.
#include "Source/Game/saves/GameSettings.h"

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
