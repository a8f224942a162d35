// The player's machine-level settings and the device the game runs on: the display mode, a few
// game options and the three volumes, kept in "config.xml" in the user folder, and the interface
// language, kept in "lang.txt" beside it, with the switch for languages written without spaces
// between words that it hands to the framework's text layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class GameSettings
{
public:
    static constexpr const char* kFileName = "config.xml";
    static constexpr const char* kLanguageFile = "lang.txt";

    // Recomputes the switch from the localisation's current language and hands it to the
    // framework's text widget, which then wraps lines at any character.
    static void UpdateAsianLanguageFlag();
    static bool IsAsianLanguage() { return s_asianLanguage; }
    // Japanese, Korean, Chinese and traditional Chinese (exact language names).
    static bool IsAsianLanguageName(const std::string& language);

    // "game/disable_detail_degradation": keep full detail at far zoom.
    static bool IsDetailDegradationDisabled() { return s_disableDetailDegradation; }
    static void SetDetailDegradationDisabled(bool disabled) { s_disableDetailDegradation = disabled; }

    // Reads "config.xml" of the user folder: every setting takes the file's value or, when the
    // element is absent, its default (an element without a number reads 0 or false); a width or
    // height below 1 keeps the display size. When the file was read, its display mode and vsync
    // are applied to the engine; without a file the window the engine opened stays as it is.
    static void Read();
    // Whether the last Read found and parsed the file.
    static bool WasRead() { return s_read; }
    // Hands the volumes over (the sound catalogue takes them when it is made), writes
    // "config.xml" when it was not read, then chooses the language from "lang.txt": without the
    // file the system's language (an unknown one gives "russian") is set and written to it; a
    // file that cannot be read or names no language of the table is rewritten with "english". A
    // language given on the command line holds for the run and leaves the file alone.
    static void InitLanguages();
    // Writes "config.xml" (through "config.xml.tmp", the old file kept as "config.xml.bak") from
    // the live video mode and window, the volumes and the switches. A failed write is logged and
    // the old file stays.
    static void Write();
    static int GetWriteCount() { return s_writes; }
    // Replaces "lang.txt" with the language name; false when it could not be written.
    static bool WriteLanguage(const std::string& language);
    // The language name of a system language code ("de" gives "german"); empty for an unknown one.
    static std::string LanguageOfCode(std::string_view code);
    // Whether the name is one of the language table's names (exact).
    static bool IsLanguageName(std::string_view name);

    // "game/two_touch_scroll": two fingers moving alike scroll instead of zooming.
    static bool IsTwoTouchScroll() { return s_twoTouchScroll; }
    static void SetTwoTouchScroll(bool on) { s_twoTouchScroll = on; }
    // "game/pause_on_focus_lost".
    static bool IsPauseOnFocusLost() { return s_pauseOnFocusLost; }
    static void SetPauseOnFocusLost(bool on) { s_pauseOnFocusLost = on; }
    // "game/show_minimap": the minimap stays open (the HUD's close button clears it).
    static bool IsMinimapOpen() { return s_minimapOpen; }
    static void SetMinimapOpen(bool on) { s_minimapOpen = on; }
    // "display/fps": the frame rate is drawn in the corner.
    static bool IsShowFps() { return s_showFps; }
    static void SetShowFps(bool on) { s_showFps = on; }
    // "display/vsync".
    static bool IsVsync() { return s_vsync; }
    static void SetVsync(bool on) { s_vsync = on; }
    // "display/width" and "display/height" as last read or set.
    static int32_t GetWidth() { return s_width; }
    static int32_t GetHeight() { return s_height; }
    static bool IsFullscreen() { return s_fullscreen; }
    // "audio/ambient", "audio/music", "audio/sound": the sound catalogue takes them when it is
    // made; whoever changes the catalogue's live volumes sets them here as well.
    static float GetAmbientVolume() { return s_ambientVolume; }
    static float GetMusicVolume() { return s_musicVolume; }
    static float GetSoundVolume() { return s_soundVolume; }
    // Set by InitLanguages: the sound catalogue made afterwards starts with these volumes.
    static bool AreVolumesHanded() { return s_volumesHanded; }
    static void SetVolumes(float ambient, float music, float sound)
    {
        s_ambientVolume = ambient;
        s_musicVolume = music;
        s_soundVolume = sound;
    }
    // The most a colony holds of one resource: kBiomeMaxResourcesCount while the running game is on a
    // biome map, else "game/max_resources_count".
    static int32_t GetMaxResourcesCount()
    {
        return s_isBiome && s_isBiome() ? kBiomeMaxResourcesCount : s_maxResourcesCount;
    }
    static void SetMaxResourcesCount(int32_t count) { s_maxResourcesCount = count; }
    static constexpr int32_t kBiomeMaxResourcesCount = 200;
    // The biome test lives with the session, above the settings: the session installs it.
    static void SetBiomeTest(bool (*isBiome)()) { s_isBiome = isBiome; }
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
    static inline bool (*s_isBiome)() = nullptr;
    static inline bool s_disableDetailDegradation = false;
    static inline bool s_twoTouchScroll = false;
    static inline bool s_pauseOnFocusLost = true;
    static inline bool s_showFps = false;
    static inline bool s_minimapOpen = false;
    static inline bool s_vsync = false;
    static inline bool s_fullscreen = true;
    static inline bool s_read = false;
    static inline bool s_volumesHanded = false;
    static inline int32_t s_width = 0;
    static inline int32_t s_height = 0;
    static inline float s_ambientVolume = 0.7f;
    static inline float s_musicVolume = 0.7f;
    static inline float s_soundVolume = 1.0f;
    static inline int s_writes = 0;
    static inline int32_t s_maxResourcesCount = 999;
};
