// The settings' switch for languages written without spaces, handed to the text layout.
#include "Source/Game/saves/GameSettings.h"
#include "framework/layout/engLayoutText.h"

#include <gtest/gtest.h>

TEST(GameSettingsLanguage, OnlyTheEastAsianLanguagesWrapAtAnyCharacter)
{
    for (const char* name : {"japanese", "korean", "chinese", "chinese_t"})
        EXPECT_TRUE(GameSettings::IsAsianLanguageName(name)) << name;
    for (const char* name : {"english", "Japanese", "chinese_s", "russian", ""})
        EXPECT_FALSE(GameSettings::IsAsianLanguageName(name)) << name;
}
