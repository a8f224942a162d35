// The banners of the screen live in the running game's "ui_fade" layout: installed before the
// program's entry runs, so the banner object reads the layout of the game (made when needed).
#include "Source/Game/app/Game.h"
#include "Source/Game/render/SpineScreenMessage.h"

namespace
{
engLayout* RunningGameFadeLayout() { return Game::Instance()->GetFadeLayout(); }

[[maybe_unused]] const bool s_installed = (SpineScreenMessage::SetLayoutSource(&RunningGameFadeLayout), true);
} // namespace
