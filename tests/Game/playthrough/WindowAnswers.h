// The answers a play-through's player gives to the windows the game opens on its own during a run.
#pragma once

#include "Source/Game/app/Game.h"
#include "Source/Game/hud/Dialog.h"
#include "core/HashString.h"

namespace playsupport
{
// The colony's level-up window pauses the game until the player presses its "ok", its only
// answer. A run's player presses it as soon as it shows: left alone, a level the colony reached
// during a run (the experience of a kill, of a dug stone) held the game paused to the run's end.
// True when the window was open and got its answer; the game closes it in its next frame.
inline bool AnswerLevelUp(Game& game)
{
    if (game.GetScreenState() != GameScreens::kScreenLevelUp)
        return false;
    Dialog* window = game.GetDialog(GameScreens::kSlotLevelUp);
    if (!window)
        return false;
    window->SetResult(HashString("ok"));
    return true;
}

// A finished task's window pauses the game until the player presses its "ok" (which pays the
// task's award). A run's player that is not watching the quests presses it as soon as it shows:
// left alone, the first task finished (the first stone dug) held the game paused to the run's end.
inline bool AnswerTaskComplete(Game& game)
{
    if (game.GetScreenState() != GameScreens::kScreenTaskComplete)
        return false;
    Dialog* window = game.GetDialog(GameScreens::kSlotTaskComplete);
    if (!window)
        return false;
    window->SetResult(HashString("ok"));
    return true;
}

// The main menu waits for the player. A run's player goes on with the world the loading sequence
// made behind it, as the menu's "ok" does once the game it continues is loaded. True when the menu
// was up and got its answer; the game enters play in its next frame.
inline bool AnswerStartMenu(Game& game)
{
    if (game.GetScreenState() != GameScreens::kScreenStartDialog)
        return false;
    Dialog* menu = game.GetStartDialog();
    if (!menu)
        return false;
    menu->SetResult(HashString("ok"));
    return true;
}
} // namespace playsupport
