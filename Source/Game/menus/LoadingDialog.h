// The loading screen on the layout "loading": a downloads page and a loading page with a bar.
// Stand-in: the page switch and the bar's value are kept (nothing is drawn yet); the layout and
// its animations come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

class LoadingDialog : public Dialog
{
public:
    LoadingDialog() : Dialog(String("loading")) {}

    // true: the page of the mods' downloads ("loading_mods" shown, "loading" hidden).
    void ShowModsPage(bool mods) { m_modsPage = mods; }
    bool IsModsPage() const { return m_modsPage; }
    // The bar, in percent.
    void SetProgress(float percent) { m_progress = percent; }
    float GetProgress() const { return m_progress; }

private:
    bool m_modsPage = false;
    float m_progress = 0.0f;
};
