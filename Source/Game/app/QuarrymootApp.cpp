// The game's application object: the per-frame update.
#include "Source/Game/app/QuarrymootApp.h"

#include "core/AutoUpdate.h"

#include <algorithm>

void QuarrymootApp::Update(float dt, bool networkClient)
{
    AutoUpdate::UpdateAll(std::min(dt, networkClient ? kMaxFrameTimeNetworkClient : kMaxFrameTime));
}
