// The player's machine-level settings and the device the game runs on.
// Stand-in: the switch for languages written without spaces between words, which it hands to the
// framework's text layout, the setting "game/disable_detail_degradation" (off) that the zoom's
// detail tests read, and the switches that the running game reads, at their defaults (tests and
// the options may set them). The settings file "config.xml" is neither read nor written yet; the
// display mode, the other options and the volumes come with the settings.
#pragma once

#include <cstdint>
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

    // Chooses the language: for now the localisation's own choice, then the switch above.
    static void InitLanguages();
    // Replaces "lang.txt" in the user folder with the language code as its whole content, through
    // a temporary file renamed over it (the old one kept as "lang.txt.bak"); false (and logged)
    // when it was not written.
    static bool WriteLanguageFile(const std::string& code);
    // Stores the settings. Stand-in: counts the writes; the file comes with the settings.
    static void Write() { ++s_writes; }
    static int GetWriteCount() { return s_writes; }

    // "game/two_touch_scroll": two fingers moving alike scroll instead of zooming.
    static bool IsTwoTouchScroll() { return s_twoTouchScroll; }
    static void SetTwoTouchScroll(bool on) { s_twoTouchScroll = on; }
    // "game/pause_on_focus_lost".
    static bool IsPauseOnFocusLost() { return s_pauseOnFocusLost; }
    static void SetPauseOnFocusLost(bool on) { s_pauseOnFocusLost = on; }
    // "display/fps": the frame rate is drawn in the corner.
    // The minimap stays open (the HUD's close button clears it). Stand-in: kept for the program's
    // run until the options write it with the player's settings.
    static bool IsMinimapOpen() { return s_minimapOpen; }
    static void SetMinimapOpen(bool on) { s_minimapOpen = on; }

    static bool IsShowFps() { return s_showFps; }
    static void SetShowFps(bool on) { s_showFps = on; }
    // "game/max_resources_count": the most a colony holds of one resource.
    static int32_t GetMaxResourcesCount() { return s_maxResourcesCount; }
    static void SetMaxResourcesCount(int32_t count) { s_maxResourcesCount = count; }
    // A touch device: the engine's device class (integer state 20) is 1 or 2.
    static bool IsTouchDevice();
    // A desktop: the engine's device class is 0 or 1.
    static bool IsDesktopDevice();
    // A handheld: the device class is 2 to 5 (never a desktop).
    static bool IsHandheldDevice();
    // The engine runs in its mobile mode.
    static bool IsMobile();

private:
    static bool s_asianLanguage;
    static inline bool s_disableDetailDegradation = false;
    static inline bool s_twoTouchScroll = false;
    static inline bool s_pauseOnFocusLost = true;
    static inline bool s_showFps = false;
    static inline bool s_minimapOpen = false;
    static inline int s_writes = 0;
    static inline int32_t s_maxResourcesCount = 999;
};
