// The game's application object.
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/worldgen/LevelGenerator.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ColonyDebugLog.h"
#include "Source/Game/app/ConsoleCmd.h"
#include "Source/Game/app/CrashReport.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/GameVersion.h"
#include "Source/Game/app/ProgramEntry.h"
#include "Source/Game/app/RecentLogLines.h"
#include "Source/Game/app/WorldManagers.h"
#include "Source/Game/editor/EditorFileDialog.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/menus/OptionsDialog.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Listener.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/DebugMode.h"
#include "Source/Game/objects/FrameRate.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/tools/AniEditor.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Source/Game/tools/SpineAniView.h"
#include "Tarnex/libs/store/LoopbackStoreBackend.h"
#include "Tarnex/libs/store/LoopbackWire.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/AutoUpdate.h"
#include "core/Color4i.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engCoreServices.h"
#include "framework/engDraw.h"
#include "framework/engFileSys.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engFontRef.h"
#include "framework/engInput.h"
#include "framework/engLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

namespace
{
// The zoom moves this share of the way to its target per second, by at least and at most these
// steps a frame.
constexpr float kZoomRate = 5.0f;
constexpr float kZoomStepMin = 0.003f;
constexpr float kZoomStepMax = 0.1f;
// Farther than this from its target the zoom leaves the forced details.
constexpr float kZoomDetailDistance = 0.05f;

// The lobby that "+connect_lobby <id>" on the command line asks to join.
void ReadLobbyToJoin()
{
    IEngine* engine = engGetEngine();
    const char16_t* line = engine ? engine->GetState(ENG_COMMAND_LINE) : nullptr;
    if (!line)
        return;
    std::vector<std::string> words;
    // The added space ends the last word, which would otherwise never be pushed. Runs of spaces
    // give no empty words.
    for (std::string word; const char c : WideToUtf8String(line) + " ")
    {
        if (c != ' ')
            word.push_back(c);
        else if (!word.empty())
            words.push_back(std::exchange(word, std::string()));
    }
    // The option must be the second word and the id the third: "game +connect_lobby 123" queues
    // lobby 123, while the same option further along the line is not found here.
    if (words.size() < 3)
        return;
    std::string second = words[1];
    for (char& c : second)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (second != "+connect_lobby")
        return;
    // The listener, made once a game has loaded, takes the queued join on its next frame.
    HLK_Listener::SetPendingLobby(std::strtoull(words[2].c_str(), nullptr, 10));
}

float ReadAchievementClock() { return AchievementClock; }

// The running game gives the item of an achievement the store confirmed.
void GrantAchievementItem(const std::string& key)
{
    if (Game* game = Game::Instance())
        game->ApplyAchievementItem(key.c_str());
}
} // namespace

// The level is ignored, so messages of every severity that reach the listener are kept among the
// recent lines.
void QuarrymootApp::LogListener::OnLogMessage(const std::u16string& text, int32_t level)
{
    (void)level;
    RecentLogLines::Add(text);
}

// The log gets a pointer to a member of this object, so the destructor has to take the listener
// out again before the member is gone.
QuarrymootApp::QuarrymootApp() : engGameApp(kProductName, FormatVersionStringW(), 0)
{
    engLog::Instance()->AddListener(&m_logListener);
    WorldClock = 0.0f;
    // The engine now knows the application's name and with it the user folder.
    RefreshCrashReport();
}

QuarrymootApp::~QuarrymootApp()
{
    engLog::Instance()->RemoveListener(&m_logListener);
    delete m_defaultFont;
}

// Looks for one known file of the game data. If it is missing, the log gets a critical message
// that tells an unreadable archive from an absent one, and the start is refused.
bool QuarrymootApp::CanStart()
{
    engFileSys* files = engFileSys::Instance();
    if (files->IsFileExist(std::u16string(kGameDataProbe)))
        return true;
    std::u16string program;
    if (IEngine* engine = engGetEngine())
        engine->GetProgramPath(program);
    // Keeps the path up to and including the last slash: "/games/q/run" gives "/games/q/". Without
    // a slash, rfind returns npos, adding 1 wraps it to 0, and the folder is empty.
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

// Builds the application in order of dependence: core services and data sources, settings, the
// store and what hangs on it, fonts and cursors, default data, and last the one object of the
// chosen mode. The options must have been read before, as the mode and the loopback flag are used
// here.
void QuarrymootApp::Init()
{
    // The engine has made the user folder and knows whether a display exists.
    RefreshCrashReport();
    engInstallCoreServices();
    // The core's data readers read through the engine's files and the mod overlays.
    GameXmlDataSource::Install();
    engLog::Instance()->WriteText("Quarrymoot started");
    IEngine* engine = engGetEngine();

    ImmediateGui::Setup();
    // The editors' open and save dialog runs its frames through the application.
    EditorFileDialog::SetFramePump([this](const std::function<void()>& draw) { return RunDialogFrame(draw); });
    // The settings are read before the languages are set up.
    GameSettings::Read();
    GameSettings::InitLanguages();
    engLog::Instance()->SetLevelMask(kLogLevelMask);
    // With "-debug" the log says why dwarves take no job and drops stay on the ground.
    ColonyDebugLog::SetEnabled(IsDebug());
    if (m_loopback)
        StartLoopbackStore();
    else
        Store::Init();
    // Set after either way of starting the store, so the loopback store and the usual one both
    // report through the same hook.
    Store::SetWarningMessageHook(&StoreWarningHook);
    ReadLobbyToJoin();
    ConsolePrint("Start.");
    // The offline store's display texts of the achievements.
    Store::LoadOfflineSchema(FileUtils::ReadWholeFile("data/store_schema.txt"));
    // The achievements come after the store's start and are shut down before it in Shutdown.
    StoreAchievements::Init(&ReadAchievementClock);
    StoreAchievements::SetGrantedHook(&GrantAchievementItem);
    HLK_Client::InstallStoreHooks();

    engFontManager* fonts = engFontManager::Instance();
    fonts->LoadFonts();
    // This object owns the font reference and deletes it in the destructor.
    m_defaultFont = fonts->CreateFontRef();
    if (m_defaultFont)
        m_defaultFont->SetColor(Color4i(255, 255, 255, 255));

    if (engine)
    {
        // The picture stays loaded: the platform's cursor is made from it again at every switch.
        m_cursorImageData = engine->LoadImageData(Utf8ToWideString(kCursorImage).c_str());
        // A negative handle means that the picture did not load; the platform's own cursor then
        // stays. ToggleCursor makes the same test.
        if (m_cursorImageData >= 0)
            engine->SetCursorCustom(m_cursorImageData, 0, 0);
        m_softwareCursorImage = engine->CreateImage(Utf8ToWideString(kCursorImage).c_str(), 0);
    }
    // The default data is loaded before any mode object is created.
    ModSystem::LoadDefaultData();
    if (m_mode == kGame)
        m_game = Game::Instance();
    else if (m_mode == kSpineAniView)
        m_spineAniView = Ref<SpineAniView>(new SpineAniView());
    else if (m_mode == kAniEditor)
    {
        // A zoom by the wheel keeps the shown world's point under the pointer.
        AniEditor::SetCameraSetter([](const vec2f& offset) {
            // The setter looks up the current world at each call, as there may be none when it is
            // installed or when the wheel turns.
            if (CurrentWorld)
                CurrentWorld->SetCameraOffset(offset);
        });
        m_aniEditor = Ref<AniEditor>(new AniEditor());
    }
    else if (m_mode == kWorldEditor)
    {
        // Held by a raw pointer with a reference counted by hand. The matching Release is in
        // Shutdown, and both must stay paired.
        m_worldEditor = new WorldEditor();
        m_worldEditor->AddRef();
        m_worldEditor->Start();
    }
}

// Replaces the usual store with one that reaches other games over a local port. It joins a broker
// already there or hosts one, and falls back to the plain store when neither works.
void QuarrymootApp::StartLoopbackStore()
{
    // How long the game waits for a broker before it runs one itself.
    constexpr uint32_t kBrokerWaitMs = 500;
    // The name comes from "-user", else from the USER variable, else it is "Player". An empty USER
    // counts as unset.
    std::string name = m_loopbackUser;
    if (name.empty())
    {
        const char* user = std::getenv("USER");
        name = user && *user ? user : "Player";
    }
    // Port 0 stands for "not given", which is what OnUnknownOption stores for "-loopback" without
    // a value.
    const uint16_t port = m_loopbackPort != 0 ? m_loopbackPort : Store::kDefaultLoopbackPort;
    auto backend = std::make_unique<Store::LoopbackStoreBackend>(Store::UserStoreFolder(), name, port);
    backend->SetWorkshopFolder(Store::UserWorkshopFolder());
    if (!backend->ConnectOrHost(kBrokerWaitMs))
    {
        engLog::Instance()->Write(engLogMessage(engLogError, u"The loopback store could not be reached on port " +
                                                                 Utf8ToWideString(std::to_string(port)) +
                                                                 u"; the game plays alone"));
        // The rest of Init expects a started store, so the plain one is started even after the
        // failure.
        Store::Init();
        return;
    }
    // Ownership passes to the store here. The workshop folder and the connection therefore have to
    // be set up on the backend before this line.
    Store::Init(std::move(backend));
    engLog::Instance()->Write(
        engLogMessage(engLogInfo, "Loopback store: playing as '" + name + "' on port " + std::to_string(port)));
    // Each game says which others it meets and loses.
    Store::RegisterCallback<Store::P2PSessionRequest>([](const Store::P2PSessionRequest& request) {
        // The backend is asked for at the time of the call and may be null; the log line then
        // shows an empty name.
        const Store::IStoreBackend* store = Store::Backend();
        const std::string other = store ? store->GetPersonaName(request.remote) : std::string();
        engLog::Instance()->Write(engLogMessage(engLogInfo, "Loopback store: session request from '" + other + "'"));
    });
    Store::RegisterCallback<Store::P2PSessionConnectFail>([](const Store::P2PSessionConnectFail& failure) {
        const Store::IStoreBackend* store = Store::Backend();
        const std::string other = store ? store->GetPersonaName(failure.remote) : std::string();
        engLog::Instance()->Write(engLogMessage(engLogInfo, failure.error == Store::kSessionErrorTimeout
                                                                ? "Loopback store: '" + other + "' stopped answering"
                                                                : "Loopback store: '" + other + "' left"));
    });
}

// Takes the options one at a time as a name and a value. The mode options just assign m_mode, so
// the last one given wins. What is recorded here is used later by Init.
void QuarrymootApp::OnUnknownOption(const std::u16string& name, const std::u16string& value)
{
    // The flag lasts for one call only. For "+connect_lobby 123" the first call sets it and the
    // second gets "123" as a name without a value, which is then passed over instead of being
    // reported as unknown. ReadLobbyToJoin reads the id itself.
    const bool lobbyId = std::exchange(m_lobbyIdFollows, false);
    if (name == kViewerOption)
    {
        m_mode = kSpineAniView;
        return;
    }
    if (name == kEditorOption)
    {
        m_mode = kWorldEditor;
        return;
    }
    if (name == kAniEditorOption)
    {
        m_mode = kAniEditor;
        return;
    }
    if (EngWcsCmp(name.c_str(), u"+connect_lobby", false) == 0)
    {
        m_lobbyIdFollows = true;
        return;
    }
    if (lobbyId && value.empty())
        return;
    if (EngWcsCmp(name.c_str(), u"-loopback", false) == 0)
    {
        m_loopback = true;
        uint32_t port = 0;
        // Five digits are enough for 65535 and cannot overflow the 32-bit sum. "27015" is taken,
        // while "70000" passes the digit test and fails the range test below.
        bool valid = value.size() <= 5;
        for (char16_t c : value)
        {
            valid = valid && c >= u'0' && c <= u'9';
            port = port * 10 + static_cast<uint32_t>(valid ? c - u'0' : 0);
        }
        // An empty value is no error: it stores port 0, the default. A bad value leaves
        // m_loopbackPort as it was, but the loopback store stays switched on.
        if (!value.empty() && (!valid || port == 0 || port > 65535))
            engLog::Instance()->Write(engLogMessage(
                engLogError, u"Option '-loopback' takes a port from 1 to 65535; the default port is used"));
        else
            m_loopbackPort = static_cast<uint16_t>(port);
        return;
    }
    if (EngWcsCmp(name.c_str(), u"-user", false) == 0)
    {
        const std::string text = WideToUtf8String(value);
        // A refused name leaves m_loopbackUser unchanged.
        if (Store::LoopbackWire::IsValidName(text))
            m_loopbackUser = text;
        else
            engLog::Instance()->Write(
                engLogMessage(engLogError, u"Option '-user' needs a name of 1 to 32 characters; the system's user "
                                           u"name is used"));
        return;
    }
    // Read by the program before the engine starts (ProgramEntry.cpp).
    if (EngWcsCmp(name.c_str(), u"-userdir", false) == 0)
        return;
    if (EngWcsCmp(name.c_str(), u"-seed", false) == 0)
    {
        // The seed of every new world: one seed and level give the same world again.
        uint64_t seed = 0;
        // Ten digits hold the largest 32-bit number and fit easily into the 64-bit sum, so
        // 4294967296 is seen as too large instead of wrapping to 0. A seed of 0 is valid, which is
        // why an empty value is refused separately.
        bool valid = !value.empty() && value.size() <= 10;
        for (char16_t c : value)
        {
            valid = valid && c >= u'0' && c <= u'9';
            seed = seed * 10 + static_cast<uint64_t>(valid ? c - u'0' : 0);
        }
        if (valid && seed <= 0xFFFFFFFFu)
        {
            LevelGenerator::SetSeedOption(static_cast<uint32_t>(seed));
            return;
        }
        engLog::Instance()->Write(engLogMessage(
            engLogWarning,
            u"Option '-seed' needs a number from 0 to 4294967295; new worlds take their seed from the clock"));
        return;
    }
    // Said while the program starts, when warnings reach the terminal as well as the log.
    const std::u16string option = value.empty() ? name : name + u":" + value;
    engLog::Instance()->Write(
        engLogMessage(engLogWarning, u"Unknown option '" + option + u"' is ignored; the README lists the options"));
}

void QuarrymootApp::OnLanguageChanged() { GameSettings::UpdateAsianLanguageFlag(); }

// The engine's frame call. A quit request is only a flag until it is picked up here, and it is
// cleared so that the shutdown is asked for once. The frame itself still runs to its end.
void QuarrymootApp::Update(float dt)
{
    if (s_quitRequested)
    {
        s_quitRequested = 0;
        if (IEngine* engine = engGetEngine())
            engine->RequestShutdown();
    }
    Update(dt, NetworkHelper::IsHlkGameRunning());
}

// Runs one whole engine frame from inside another one, for a file dialog that blocks its caller.
// While m_dialogDraw is set, Update and Draw handle only the dialog, so the game stands still
// behind it. A false result tells the caller that no frame was run or that the program is
// quitting.
bool QuarrymootApp::RunDialogFrame(const std::function<void()>& draw)
{
    IEngine* engine = engGetEngine();
    // A non-null m_dialogDraw means that a dialog frame is already running; dialog frames do not
    // nest.
    if (!engine || s_quitRequested || m_dialogDraw || !ImmediateGui::IsReady())
        return false;
    ImmediateGui::BeginModalContext();
    // Holds the address of the caller's function, so it must be null again before this method
    // returns.
    m_dialogDraw = &draw;
    engine->Update();
    engine->Render();
    m_dialogDraw = nullptr;
    ImmediateGui::EndModalContext();
    // The engine paces only its own loop's frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    return !s_quitRequested;
}

// The body of a frame. The debug GUI's frame opens before anything that may add windows and closes
// after it, on the paused path too. Store callbacks, console commands and networking run even
// while lost focus pauses the game.
void QuarrymootApp::Update(float dt, bool networkClient)
{
    const engInput* input = engInput::Instance();
    if (m_dialogDraw)
    {
        // The dialog's frame has its own pair of NewFrame and EndFrame and leaves before store,
        // network, zoom or game are touched.
        ImmediateGui::NewFrame(dt, input->GetCursorPosition(), input->IsCtrlDown() != 0, input->IsShiftDown() != 0,
                               input->IsAltDown() != 0, GetScreenSize());
        (*m_dialogDraw)();
        ImmediateGui::EndFrame();
        return;
    }
    ImmediateGui::NewFrame(dt, input->GetCursorPosition(), input->IsCtrlDown() != 0, input->IsShiftDown() != 0,
                           input->IsAltDown() != 0, GetScreenSize());
    Store::RunCallbacks();
    ConsoleCmd::Instance()->Pump();
    // A requested release waits until the client agrees to it. Until then the client goes on being
    // updated in the branch below, so it can finish what holds it. With no client left, only the
    // request is cleared.
    if (HLK_Client::IsReleaseRequested() && (!HLK_Client::Instance() || HLK_Client::Instance()->CanRelease()))
    {
        HLK_Client::DestroyInstance();
        HLK_Client::ClearReleaseRequest();
    }
    else if (HLK_Client* client = HLK_Client::Instance())
        client->Update(dt);
    // The lobby is released by the same rule as the client.
    if (Lobby::IsReleaseRequested() && (!Lobby::Instance() || Lobby::Instance()->CanRelease()))
    {
        Lobby::DestroyInstance();
        Lobby::ClearReleaseRequest();
    }
    else if (Lobby* lobby = Lobby::Instance())
        lobby->Update(dt);

    CountFrame(dt);
    if (!m_pausedByFocusLoss)
    {
        // The zoom runs before the mode's update, so the game works with this frame's zoom and
        // camera. It gets the unclamped time; its own step limits keep a long frame from jumping.
        UpdateZoom(dt);
        // After a long stall the simulation advances by the limit at most, instead of taking the
        // whole gap in one step. A network client has a limit of its own.
        const float clamped = std::min(dt, networkClient ? kMaxFrameTimeNetworkClient : kMaxFrameTime);
        AutoUpdate::UpdateAll(clamped);
        if (m_mode == kGame && m_game)
            m_game->Update(clamped);
        else if (m_mode == kSpineAniView && m_spineAniView)
            m_spineAniView->Update(clamped);
        else if (m_mode == kAniEditor && m_aniEditor)
            m_aniEditor->Update(clamped);
        else if (m_mode == kWorldEditor && m_worldEditor)
            m_worldEditor->Frame(clamped);
    }
    ImmediateGui::EndFrame();
}

// Counts frames until a second has passed, then publishes the count as the rate that Draw shows.
void QuarrymootApp::CountFrame(float dt)
{
    ++m_framesCounted;
    m_frameSecond += dt;
    if (m_frameSecond >= 1.0f)
    {
        m_framesPerSecond = m_framesCounted;
        FrameRate::Set(m_framesPerSecond);
        m_framesCounted = 0;
        // Keeps the fraction for the next count: 1.016 seconds leaves 0.016, and a stall to 2.3
        // leaves 0.3.
        m_frameSecond -= std::floor(m_frameSecond);
    }
}

// Moves the live zoom one step towards the target set by the wheel or the middle button, and
// shifts the camera to match.
void QuarrymootApp::UpdateZoom(float dt)
{
    // A target of 0 means that no zoom is under way.
    if (m_zoomTarget == 0.0f)
        return;
    Scale* scale = Scale::Instance();
    const float current = scale->GetCurrentZoom();
    // WheelZoom leaves the direction at 0 when its target equals its base, so it is worked out
    // here from the actual zoom. If it is still 0, the zoom is already at its target and the
    // branch below finishes.
    if (m_zoomDirection == 0)
        m_zoomDirection = m_zoomTarget > current ? 1 : (m_zoomTarget < current ? -1 : 0);
    float zoom = 0.0f;
    // Arrival is judged by direction, not by equality, because a step may carry the zoom past its
    // target.
    if (m_zoomDirection == 0 || (m_zoomDirection < 0 && current <= m_zoomTarget) ||
        (m_zoomDirection > 0 && current >= m_zoomTarget))
    {
        zoom = m_zoomTarget;
        m_zoomTarget = 0.0f;
        m_zoomDirection = 0;
    }
    else
    {
        // With current 1.0, target 2.0 and dt 0.016 the step is 1.0 * 0.016 * 5 = 0.08, giving
        // 1.08. At 1.998 the step would be 0.00016 and is raised to 0.003, giving 2.001; the next
        // frame sees the target passed and sets exactly 2.0. Without the minimum the zoom would
        // creep ever more slowly and not arrive.
        const float step = (m_zoomTarget - current) * dt * kZoomRate;
        const float size = std::clamp(std::fabs(step), kZoomStepMin, kZoomStepMax);
        zoom = current + (step < 0.0f ? -size : size);
    }
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The animated zoom has its own entry in the scale table, which is rewritten and selected at
    // every step.
    scale->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
    scale->SetIndex(Scale::kLiveZoomIndex);
    // On the arrival frame the target is 0 already, so the distance counts as well.
    if (std::fabs(m_zoomTarget - zoom) > kZoomDetailDistance)
        scale->SetForceDetail(false);
    // The world point under the pointer stays under it.
    if (World* world = CurrentWorld)
    {
        // A world point shows at (point + offset) * zoom, so the offset must change by p / zoom -
        // p / current. For a pointer at x 400 and a zoom from 1 to 2 that is 200 - 400 = -200:
        // world x 400, with offset 0 before, stays at (400 - 200) * 2 = 400. The old zoom in
        // current has to be read before the new one is set.
        const vec2i p = engInput::Instance()->GetCursorPosition();
        const vec2f offset = world->GetCameraOffset();
        world->SetCameraOffset(offset.x - static_cast<float>(p.x) / current + static_cast<float>(p.x) / zoom,
                               offset.y - static_cast<float>(p.y) / current + static_cast<float>(p.y) / zoom);
    }
}

void QuarrymootApp::WheelZoom(int32_t steps)
{
    // Builds on the pending target, not on the zoom shown, so quick turns of the wheel add up
    // while the zoom is still moving.
    const float base = m_zoomTarget != 0.0f ? m_zoomTarget : Scale::Instance()->GetCurrentZoom();
    const float factor = steps < 0 ? kZoomOutStep : kZoomInStep;
    // Each wheel step multiplies the zoom: three steps apply the factor cubed.
    float target = base * std::pow(factor, static_cast<float>(std::abs(steps)));
    target = std::clamp(target, kMinZoom, kMaxZoom);
    // A biome has a higher lower limit, applied after the general range.
    if (m_mode == kGame && m_game && m_game->IsBiome())
        target = std::max(target, kMinZoomBiome);
    m_zoomTarget = target;
    m_zoomDirection = target > base ? 1 : (target < base ? -1 : 0);
}

// Offers a pointer event to the debug GUI first, then to the zoom, then to the object of the
// running mode. Handling the zoom does not use the event up: the mode's object gets wheel and
// middle button as well.
void QuarrymootApp::OnTouch(int32_t kind, int32_t x, int32_t y)
{
    // The viewer's and the editor's windows take the pointer as the debug GUI does.
    if (m_debugMode || m_mode == kSpineAniView || m_mode == kWorldEditor)
    {
        // The middle button acts as the right one in the GUI. The GUI has to learn of the event
        // before it is asked whether it wants the mouse.
        if (kind == Tarnex::kPointerLeftDown)
            ImmediateGui::SetMouseButton(0, true);
        else if (kind == Tarnex::kPointerLeftUp)
            ImmediateGui::SetMouseButton(0, false);
        else if (kind == Tarnex::kPointerRightDown || kind == Tarnex::kPointerMiddleDown)
            ImmediateGui::SetMouseButton(1, true);
        else if (kind == Tarnex::kPointerRightUp || kind == Tarnex::kPointerMiddleUp)
            ImmediateGui::SetMouseButton(1, false);
        else if (kind == Tarnex::kPointerWheel)
            ImmediateGui::SetMouseWheel(static_cast<float>(y));
        if (ImmediateGui::WantsMouse() || m_dialogDraw)
            return;
    }
    if (m_pausedByFocusLoss)
        return;
    // The game zooms with the wheel while it is played, the world editor while its frame allows it.
    const bool wheelZoom = (m_game && m_game->GetScreenState() == Game::kScreenPlay) ||
                           (m_mode == kWorldEditor && m_worldEditor && m_worldEditor->wheelZoomAllowed);
    if (wheelZoom)
    {
        if (kind == Tarnex::kPointerWheel && y != 0)
            WheelZoom(y);
        else if (kind == Tarnex::kPointerMiddleDown)
        {
            // A middle click glides back to zoom 1.0 through UpdateZoom. If the zoom is there
            // already, the direction is 0 and the next update just ends the move.
            m_zoomTarget = 1.0f;
            const float current = Scale::Instance()->GetCurrentZoom();
            m_zoomDirection = current < 1.0f ? 1 : (current > 1.0f ? -1 : 0);
        }
    }
    if (m_mode == kGame && m_game)
        m_game->OnTouch(kind, x, y);
    else if (m_mode == kSpineAniView && m_spineAniView)
        m_spineAniView->OnMouse(kind, x, y);
    else if (m_mode == kAniEditor && m_aniEditor)
        m_aniEditor->OnPointer(kind, x, y);
    else if (m_mode == kWorldEditor && m_worldEditor)
        m_worldEditor->OnPointer(kind, x, y);
}

// Switches between the platform's cursor and the picture that Draw paints at the pointer. Only one
// of them is to show, so the platform's is hidden in software mode.
void QuarrymootApp::ToggleCursor()
{
    IEngine* engine = engGetEngine();
    m_hardwareCursor = !m_hardwareCursor;
    if (!m_hardwareCursor)
    {
        Messager::AddMessage(String("Switch to software cursor."), -1);
        if (engine)
        {
            engine->SetCursorCustom(-1, 0, 0);
            engine->ShowCursor(false);
        }
        return;
    }
    Messager::AddMessage(String("Switch to hardware cursor."), -1);
    if (engine)
    {
        engine->ShowCursor(true);
        // Made again from the picture kept since Init, as the switch to software took it off.
        if (m_cursorImageData >= 0)
            engine->SetCursorCustom(m_cursorImageData, 0, 0);
    }
}

// The GUI hears of the key first, and the game does not see keys the GUI wants. F9 is not used up:
// it switches the cursor and still goes on to the mode's object.
void QuarrymootApp::OnKey(int32_t keyCode, bool down)
{
    if (m_pausedByFocusLoss)
        return;
    ImmediateGui::SetKey(keyCode, down);
    if (ImmediateGui::WantsKeyboard() || m_dialogDraw)
        return;
    if (keyCode == kKeyF9 && down)
        ToggleCursor();
    if (m_mode == kGame && m_game)
        m_game->OnDebugKey(keyCode, down);
    else if (m_mode == kSpineAniView && m_spineAniView)
        m_spineAniView->OnKey(keyCode, down);
    else if (m_mode == kAniEditor && m_aniEditor)
        m_aniEditor->OnKey(keyCode, down ? 1 : 0);
    else if (m_mode == kWorldEditor && m_worldEditor)
        m_worldEditor->OnKey(static_cast<uint32_t>(keyCode), down ? 1 : 0);
}

void QuarrymootApp::OnTextInput(int32_t character)
{
    if (m_mode == kSpineAniView)
    {
        // The viewer hands typed text to its windows itself.
        if (!m_pausedByFocusLoss && m_spineAniView)
            m_spineAniView->OnCharacter(character);
        return;
    }
    // As in OnKey, the text goes to the GUI before it is asked whether it wants the keyboard.
    ImmediateGui::AddCharacter(character);
    if (ImmediateGui::WantsKeyboard() || m_dialogDraw)
        return;
    const std::string_view code(kDebugCode);
    // The range test comes before the cast, since a larger character cut down to one byte could
    // match a letter of the code: 353 would become 97, an "a". A character that is not in the code
    // clears what was typed so far.
    if (character > 0 && character < 128 && code.find(static_cast<char>(character)) != std::string_view::npos)
        m_typedCode.push_back(static_cast<char>(character));
    else
        m_typedCode.clear();
    // Searches for the code instead of comparing, so extra letters typed in front of it do no
    // harm. Clearing afterwards means that the whole code must be typed again to switch back.
    if (m_typedCode.find(code) != std::string::npos)
    {
        m_debugMode = !m_debugMode;
        DebugMode::Set(m_debugMode);
        m_typedCode.clear();
    }
    if (!m_pausedByFocusLoss && m_mode == kGame && m_game)
        m_game->OnTextInput(character);
}

void QuarrymootApp::Draw()
{
    // The screen starts black: the engine clears every frame to black before it calls the
    // drawing. Filling it once more with a screen-sized quad would cost the software renderer
    // about half a processor core and change nothing that is seen.
    engDraw* draw = engDraw::Instance();
    // During a dialog's frame only the GUI is drawn, over the cleared screen.
    if (m_dialogDraw)
    {
        ImmediateGui::Render();
        return;
    }
    if (m_mode == kGame && m_game)
        m_game->Draw();
    else if (m_mode == kSpineAniView && m_spineAniView)
        m_spineAniView->Draw();
    else if (m_mode == kAniEditor && m_aniEditor)
        m_aniEditor->Draw();
    else if (m_mode == kWorldEditor && m_worldEditor)
        m_worldEditor->DrawPreview();
    // Drawn after the mode's picture, so the number lies on top of it.
    if (GameSettings::IsShowFps())
    {
        if (engFont* font = engFontManager::Instance()->GetFont(0))
        {
            draw->SetColorRGBA(255, 255, 255, 255);
            font->DrawText(vec2f(0.0f, 0.0f), std::to_string(m_framesPerSecond), 0.0f, vec2f(1.0f, 1.0f));
        }
    }
    if (m_debugMode || m_mode == kSpineAniView || m_mode == kWorldEditor)
        ImmediateGui::Render();
    // The software cursor comes last so that it lies over the game and the GUI windows.
    if (!m_hardwareCursor && m_softwareCursorImage >= 0)
        if (IEngine* engine = engGetEngine())
        {
            engine->SetColor(255, 255, 255, 255);
            const vec2i p = engInput::Instance()->GetCursorPosition();
            engine->DrawImage(m_softwareCursorImage, static_cast<float>(p.x), static_cast<float>(p.y), 0);
        }
}

// Regaining focus always ends the pause, since lost is then false. A network game is not paused,
// whatever the setting says.
void QuarrymootApp::OnFocusChanged(bool lost)
{
    const bool networked = m_game && m_game->IsNetworkGame();
    m_pausedByFocusLoss = lost && GameSettings::IsPauseOnFocusLost() && !networked;
}

// Only the game mode has dialogs to lay out again; the tools return at once.
void QuarrymootApp::OnResize()
{
    if (!m_game)
        return;
    DialogManager::Instance()->RealignAll();
    SpineLayoutManager::Instance()->RefreshScales();
    // The options window shows the window mode now in force.
    for (Dialog* dialog : DialogManager::Instance()->GetDialogs())
        if (auto* options = dynamic_cast<OptionsDialog*>(dialog))
        {
            options->UpdateFullscreenState();
            break;
        }
}

// Saves the game and the settings without waiting for the save to finish, unlike Shutdown.
void QuarrymootApp::OnSuspend()
{
    if (m_mode == kGame && m_game)
        m_game->SaveGame();
    GameSettings::Write();
}

// Takes everything down in a fixed order: save first, while the world is still whole, then the
// objects, the network and the game, with the store last. The world managers go in three stages
// around them, so a new manager has to be given the right stage.
void QuarrymootApp::Shutdown()
{
    ImmediateGui::Shutdown();
    if (m_mode == kGame && m_game)
    {
        // The window is gone: the errors of the last save (each file that could not be written,
        // and why) also go to the terminal, so that a player who quits learns that the play since
        // the last good save is lost.
        engLog* log = engLog::Instance();
        log->SetEchoToStandardError(true);
        m_game->SaveGame();
        // The wait comes before the echo is turned off, so errors from a save still being written
        // reach the terminal too.
        m_game->WaitForSaves();
        log->SetEchoToStandardError(false);
    }
    GameSettings::Write();

    WorldManagers::ReleaseAt(WorldManagers::Release::kBeforeObjects);
    // Asks only for an existing manager, so none is created just to be deleted; deleting null does
    // nothing.
    delete GameObjectManager::InstanceIfExists();
    AIManager::ReleaseInstance();
    HLK_Client::DestroyInstance();
    // Clears the request as well, so that none is left over for an instance that is gone.
    HLK_Client::ClearReleaseRequest();
    LuaGameScript::ReleaseInstance();
    Lobby::DestroyInstance();
    Lobby::ClearReleaseRequest();
    HLK_Listener::DestroyInstance();
    WorldManagers::ReleaseAt(WorldManagers::Release::kBeforeGame);
    Game::ReleaseInstance();
    // The other methods test m_game before they use it, so it must not keep pointing to the
    // released game.
    m_game = nullptr;
    m_spineAniView = nullptr;
    m_aniEditor = nullptr;
    // Empties the member before giving back the reference taken in Init, so nothing reaches the
    // editor through it during the release.
    if (WorldEditor* editor = std::exchange(m_worldEditor, nullptr))
        editor->Release();
    WorldManagers::ReleaseAt(WorldManagers::Release::kAfterGame);

    // The reverse of Init: the achievements end while the store they work with is still running.
    StoreAchievements::Shutdown();
    Store::Shutdown();
}
