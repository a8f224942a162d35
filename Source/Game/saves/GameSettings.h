// The player's machine-level settings. Stand-in: it keeps only the switch for languages written
// without spaces between words, which it hands to the framework's text layout, and the setting
// "game/disable_detail_degradation" (off) that the zoom's detail tests read; the settings file
// "config.xml", the display mode, the other options and the volumes are not built yet.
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

    // "game/disable_detail_degradation": keep full detail at far zoom.
    static bool IsDetailDegradationDisabled() { return s_disableDetailDegradation; }
    static void SetDetailDegradationDisabled(bool disabled) { s_disableDetailDegradation = disabled; }

private:
    static bool s_asianLanguage;
    static inline bool s_disableDetailDegradation = false;
};
