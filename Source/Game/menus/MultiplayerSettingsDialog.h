// The settings of a multiplayer biome game (layout "multiplayer_settings"): three switches.
// Stand-in: keeps the three switches; the window and its buttons come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <array>

class MultiplayerSettingsDialog : public Dialog
{
public:
    MultiplayerSettingsDialog() : Dialog(String("multiplayer_settings")) {}

    bool GetOption(size_t index) const { return index < m_options.size() && m_options[index]; }
    void SetOption(size_t index, bool on)
    {
        if (index < m_options.size())
            m_options[index] = on;
    }

private:
    std::array<bool, 3> m_options{};
};
