// The player's machine-level settings. Stand-in: it keeps only the switch for languages written
// without spaces between words, which it hands to the framework's text layout; the settings file
// "config.xml", the display mode, the options and the volumes are not built yet.
#pragma once

#include <string>

class GameSettings
{
public:
    // Recomputes the switch from the localisation's current language and hands it to the
    // framework's text widget, which then wraps lines at any character.
    static void UpdateAsianLanguageFlag();
    static bool IsAsianLanguage() { return s_asianLanguage; }
    // Japanese, Korean, Chinese and traditional Chinese (exact language names).
    static bool IsAsianLanguageName(const std::string& language);

private:
    static bool s_asianLanguage;
};
