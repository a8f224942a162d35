// The options window on the layout "dialog_options": three volume sliders (ambient, music,
// sounds) that act at once and that "cancel" restores, the two-finger scrolling switch, the
// fullscreen switch and the resolution chooser applied on "ok", and the language chooser that
// switches the texts on the spot and, confirmed with "ok", stores the choice in "lang.txt" and
// reloads every text. It also shows whether multiplayer lobbies are created closed, and holds the
// complaint button and the button that loads the prepared save files in turn.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class OptionsDialog : public Dialog
{
public:
    struct VideoModeEntry
    {
        int32_t width = 0;
        int32_t height = 0;
        std::string text;
    };
    // One mode as the engine lists it.
    struct EngineMode
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bitsPerPixel = 0;
    };

    OptionsDialog();

    bool CanBeShown() const override { return true; }
    // Fills the window from the volumes, the switches, "lang.txt" and the engine's video modes.
    void Show() override;
    // Slider and switch reports and the buttons; always 0, so that "ok" and "cancel" reach the
    // base.
    uint32_t OnRequest(const engRequest& request) override;
    // A result given by a key rather than a button: Return applies as "ok" does, Escape restores
    // the volumes as "cancel" does.
    void OnResult(uint32_t result) override;
    // The fullscreen choice and its switch follow the window mode in force.
    void UpdateFullscreenState();

    // The resolutions offered: the 32-bit modes of at least 1024 by 768 in the engine's order,
    // with the index of the last one of the present size. When none qualifies, one entry "---"
    // of the present size at index 0. When some qualify but none has the present size, the index
    // stays -1 and the shown text is "---".
    static std::vector<VideoModeEntry> BuildVideoModes(const std::vector<EngineMode>& modes, int32_t screenWidth,
                                                       int32_t screenHeight, int32_t& index);
    // Whether a language code read from a file may name the string tables' files: letters,
    // digits and "_" only, not empty.
    static bool IsPlainLanguageCode(std::string_view code);
    // The language the window opens on: the text of "lang.txt" ("chinese_t" read as "chinese",
    // spaces at both ends removed), or the current language when the file is missing or its text
    // is not a plain code.
    static std::string ReadChosenLanguage();
    // The language code of the text of "lang.txt" by the rules above; current when it is not a
    // plain code.
    static std::string ParseLanguageFile(std::string text, const std::string& current);

    const std::vector<std::string>& GetLanguages() const { return m_languages; }
    int32_t GetLanguageIndex() const { return m_languageIndex; }
    const std::string& GetOpenLanguage() const { return m_openLanguage; }
    const std::vector<VideoModeEntry>& GetVideoModes() const { return m_videoModes; }
    int32_t GetVideoModeIndex() const { return m_videoModeIndex; }
    bool GetFullscreen() const { return m_fullscreen; }
    // The number of the next prepared save file "saves/pakslot<n>.sav" (1 at program start).
    static int32_t GetNextPakSave() { return s_pakSaveCounter; }
    static void ResetPakSaveCounter() { s_pakSaveCounter = 1; }

private:
    void ShowCurrentLanguage();
    void StepLanguage(int32_t step);
    void StepVideoMode(int32_t step);
    void ShowVideoMode();
    void ApplyLanguage();
    void RestoreVolumes();
    void ApplyResolution();
    void Claim();
    void LoadPakSave();
    void SetSwitch(std::string_view name, bool on);

    float m_savedMusic = 0.0f;
    float m_savedAmbient = 0.0f;
    float m_savedSound = 0.0f;
    std::vector<std::string> m_languages;
    int32_t m_languageIndex = -1;
    std::string m_chosenLanguage;
    std::string m_openLanguage;
    std::vector<VideoModeEntry> m_videoModes;
    int32_t m_videoModeIndex = -1;
    bool m_fullscreen = true;
    // "ok" or "cancel" was clicked: the key's result has nothing left to do.
    bool m_answered = false;
    static inline int32_t s_pakSaveCounter = 1;
};
