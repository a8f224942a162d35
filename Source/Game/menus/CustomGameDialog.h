// The custom game window (layout "custom_game"): a save slot, three option lists (game kind,
// second value, difficulty) and a world preset.
// Stand-in: keeps the slot number it was given and the chosen values; the lists, the presets read
// from the data and the window itself come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>

class CustomGameDialog : public Dialog
{
public:
    explicit CustomGameDialog(int32_t slotNumber) : Dialog(String("custom_game")), m_slotNumber(slotNumber) {}

    int32_t GetSlotNumber() const { return m_slotNumber; }
    void SetSlotNumber(int32_t slot) { m_slotNumber = slot; }
    // The values of the entries chosen in the three option lists.
    int32_t GetGameKind() const { return m_gameKind; }
    int32_t GetSecondValue() const { return m_secondValue; }
    int32_t GetDifficulty() const { return m_difficulty; }
    void SetChoices(int32_t gameKind, int32_t secondValue, int32_t difficulty)
    {
        m_gameKind = gameKind;
        m_secondValue = secondValue;
        m_difficulty = difficulty;
    }
    // The level file of the chosen preset; empty when the preset names none.
    const String& GetPresetFile() const { return m_presetFile; }
    void SetPresetFile(const String& file) { m_presetFile = file; }

private:
    int32_t m_slotNumber;
    int32_t m_gameKind = 2;
    int32_t m_secondValue = 0;
    int32_t m_difficulty = 2;
    String m_presetFile;
};
