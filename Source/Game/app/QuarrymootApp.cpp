// The game's application object.
#include "Source/Game/app/QuarrymootApp.h"

#include "Source/Game/saves/GameXmlDataSource.h"
#include "Tarnex/src/IEngine.h"
#include "core/AutoUpdate.h"
#include "framework/engCoreServices.h"
#include "framework/engLog.h"

#include <algorithm>

QuarrymootApp::QuarrymootApp() : engGameApp(kProductName, kVersionText, 0) {}

void QuarrymootApp::Init()
{
    engInstallCoreServices();
    // The core's data readers read through the engine's files and the mod overlays.
    GameXmlDataSource::Install();
    engLog::Instance()->WriteText("Quarrymoot started");
}

void QuarrymootApp::Shutdown() {}

void QuarrymootApp::Update(float dt)
{
    if (s_quitRequested)
    {
        s_quitRequested = 0;
        if (IEngine* engine = engGetEngine())
            engine->RequestShutdown();
    }
    Update(dt, false);
}

void QuarrymootApp::Update(float dt, bool networkClient)
{
    AutoUpdate::UpdateAll(std::min(dt, networkClient ? kMaxFrameTimeNetworkClient : kMaxFrameTime));
}

void QuarrymootApp::Draw() {}
void QuarrymootApp::OnSuspend() {}
void QuarrymootApp::OnTouch(int32_t, int32_t, int32_t) {}
void QuarrymootApp::OnKey(int32_t, bool) {}
void QuarrymootApp::OnTextInput(int32_t) {}
void QuarrymootApp::OnResize() {}
void QuarrymootApp::OnFocusChanged(bool) {}
