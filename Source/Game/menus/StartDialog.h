// The start menu (layout "start"): continue, new game, load, options.
// Stand-in: until the menus exist the start menu shows no window and decides at its first
// update: it continues the world behind it ("ok"), which is the last slot when one was loaded
// and a new game otherwise; when that slot failed to load it first starts a new game in a free
// slot (the broken slot is kept, not tried again). Its destruction switches every draw layer on
// again, as the real menu's does.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <functional>

class StartDialog : public Dialog
{
public:
    bool CanBeShown() const override { return true; }
    // startNewGame: what starting a new game means for the running game; called at the first
    // update when needsNewGame is set.
    StartDialog(bool needsNewGame, std::function<void()> startNewGame);
    ~StartDialog() override;

    uint32_t Update(float dt) override;

private:
    bool m_needsNewGame;
    std::function<void()> m_startNewGame;
    bool m_decided = false;
};
