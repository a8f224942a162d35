// The game's application object.
#include "Source/Game/app/QuarrymootApp.h"

#include "Source/Game/app/CrashReport.h"
#include "Source/Game/app/GameVersion.h"
#include "Source/Game/app/RecentLogLines.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Tarnex/src/IEngine.h"
#include "core/AutoUpdate.h"
#include "framework/engCoreServices.h"
#include "framework/engFileSys.h"

#include <algorithm>

void QuarrymootApp::LogListener::OnLogMessage(const std::u16string& text, int32_t level)
{
    (void)level;
    RecentLogLines::Add(text);
}

QuarrymootApp::QuarrymootApp() : engGameApp(kProductName, FormatVersionStringW(), 0)
{
    engLog::Instance()->AddListener(&m_logListener);
    // The engine now knows the application's name and with it the user folder.
    RefreshCrashReport();
}

QuarrymootApp::~QuarrymootApp()
{
    engLog::Instance()->RemoveListener(&m_logListener);
}

bool QuarrymootApp::CanStart()
{
    engFileSys* files = engFileSys::Instance();
    if (files->IsFileExist(std::u16string(kGameDataProbe)))
        return true;
    std::u16string program;
    if (IEngine* engine = engGetEngine())
        engine->GetProgramPath(program);
    const std::u16string programFolder = program.substr(0, program.rfind(u'/') + 1);
    std::u16string text = u"No game data: ";
    if (files->IsFileExist(std::u16string(u"main.pak")) ||
        (!programFolder.empty() && files->IsFileExist(programFolder + u"main.pak")))
        text += u"main.pak cannot be read";
    else
        text += u"main.pak is neither in the working folder nor next to the program (" + programFolder + u")";
    engLog::Instance()->Write(engLogMessage(engLogCritical, text));
    return false;
}

void QuarrymootApp::Init()
{
    // The engine has made the user folder and knows whether a display exists.
    RefreshCrashReport();
    engInstallCoreServices();
    // The core's data readers read through the engine's files and the mod overlays.
    GameXmlDataSource::Install();
    engLog::Instance()->WriteText("Quarrymoot started");
}

void QuarrymootApp::Shutdown() {}

void QuarrymootApp::OnLanguageChanged() { GameSettings::UpdateAsianLanguageFlag(); }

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
