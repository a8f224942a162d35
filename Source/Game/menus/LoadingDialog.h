// The loading screen on the layout "loading": one of its pictures (the children of "common")
// chosen at random, the caption of the phase ("loading_mods" while the mods load, "loading" while
// the game's data loads) and the bar. Drawn at the scale of the screen's height over 768.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>
#include <string_view>
#include <vector>

class LoadingDialog : public Dialog
{
public:
    static constexpr int32_t kPhaseMods = 0;
    static constexpr int32_t kPhaseData = 1;
    // The screen height at which the layout is drawn at its own size.
    static constexpr float kBaseHeight = 768.0f;

    LoadingDialog() : Dialog(String("loading"), false, false) {}

    bool CanBeShown() const override { return true; }
    // Shows the screen scaled to the screen height with one random picture of "common".
    void Show() override;
    // "loading_mods" shows in phase 0 only, "loading" in phase 1 only.
    void SetPhase(int32_t phase);
    // The bar's value becomes percent / 100.
    void SetProgress(float percent);
    // Appends the children of the named element in order; nothing without that element.
    void CollectChildren(std::string_view name, std::vector<engLayoutObject*>& list) const;

    int32_t GetPhase() const { return m_phase; }
    float GetProgress() const { return m_progress; }
    // Whether the window shows the mods' page (phase 0), as the loading sequence asks it.
    bool IsModsPage() const { return m_phase == kPhaseMods; }

private:
    int32_t m_phase = -1;
    float m_progress = 0.0f;
};
