// The application base: engine callbacks, command line, frame update and event dispatch.
#include "framework/engGameApp.h"

#include "Tarnex/portable/Portable.h"
#include "framework/NativeLogListener.h"
#include "framework/engAppListeners.h"
#include "framework/engDraw.h"
#include "framework/engFileSys.h"
#include "framework/engImageManager.h"
#include "framework/engInput.h"
#include "framework/engLog.h"
#include "framework/engSoundManager.h"
#include "framework/engTimerManager.h"

#include <vector>

using namespace Tarnex;

namespace
{
// Engine states that the engine interface does not name.
constexpr auto kDebugTestState = static_cast<EngineBoolState>(5);
// An engine integer state addressed by its bare number; the constructor sets it only when its
// engineOption argument is not 0.
constexpr auto kEngineOptionState = static_cast<EngineIntState>(23);

// Only the existence of this file counts: Setup turns debugging on when it is there and does not
// read it.
constexpr char16_t kDebugSwitchFile[] = u"_save/debug.txt";
// Warning, error and critical: the log's mask when debugging is off.
constexpr int32_t kReleaseLevelMask = engLogWarning | engLogError | engLogCritical;

bool SameText(const std::u16string& a, const char16_t* b) { return EngWcsCmp(a.c_str(), b, false) == 0; }

void LogLine(int32_t level, const char16_t* text)
{
    engLog::Instance()->Write(engLogMessage(level, std::u16string(text)));
}

// The one console forwarder of the process; added to the log once, never removed.
NativeLogListener& NativeListener()
{
    // Created with new and never deleted, so the pointer the log holds stays valid even while
    // static objects are destroyed at process exit.
    static NativeLogListener* s_listener = new NativeLogListener();
    return *s_listener;
}
} // namespace

// The engine is told its title, name and version here, before Run starts it. Without an engine the
// object is still built, with sizes of 0 and the desktop device kind.
engGameApp::engGameApp(const std::u16string& appName, const std::u16string& versionText, int32_t engineOption)
{
    m_fixedStepPeriod = kFixedStepPeriod;
    m_accumulator = 0.0f;
    // The engine callbacks are static functions and carry no object, so they find the application
    // through this pointer.
    s_app = this;
    engLog::Instance()->AddListener(&NativeListener());
    RefreshSizes();
    IEngine* engine = engGetEngine();
    if (engine)
    {
        // The engine's own device class is only the starting value; "-mobile" on the command line
        // can replace it later in Setup.
        m_device = engine->GetState(ENG_DEVICE_CLASS);
        engine->SetState(ENG_TITLE, appName.c_str());
        engine->SetState(ENG_APP_NAME, appName.c_str());
        engine->SetState(ENG_APP_VERSION, versionText.c_str());
        if (engineOption != 0)
            engine->SetState(kEngineOptionState, engineOption);
    }
    engLog::Instance()->SetAppName(appName);
    m_imageManager = std::make_unique<engImageManager>();
}

engGameApp::~engGameApp()
{
    // Cleared only when it still points here, so that destroying one application does not unhook
    // another that has taken its place.
    if (s_app == this)
        s_app = nullptr;
    // The pictures are released while the engine still exists to take them back. Pointers handed
    // out by GetImageManager end with the reset below.
    if (engGetEngine() && m_imageManager)
        m_imageManager->ReleaseAll();
    m_imageManager.reset();
}

// Caches the sizes that GetScreenSize and GetWindowSize return, so it has to run after whatever
// changes them: the engine's start, SetResolution and a resize event. Without an engine the old
// values stay.
void engGameApp::RefreshSizes()
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    engine->GetVideoMode(&m_screenWidth, &m_screenHeight, nullptr);
    engine->GetWindowSize(&m_windowWidth, &m_windowHeight, nullptr);
}

bool engGameApp::OnEvent(const EngineEvent& event) { return engAppListeners::Instance()->OfferEvent(event); }

bool engGameApp::IsInactive()
{
    IEngine* engine = engGetEngine();
    return !engine || engine->GetState(ENG_NO_FOCUS);
}

float engGameApp::GetTotalTime()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetTotalTime() : 0.0f;
}

void engGameApp::GetDate(EngineDate& out)
{
    if (IEngine* engine = engGetEngine())
        engine->GetDate(&out);
}

void engGameApp::GetTime(EngineTime& out)
{
    if (IEngine* engine = engGetEngine())
        engine->GetTime(&out);
}

bool engGameApp::Run()
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return false;
    engLog* log = engLog::Instance();
    log->SetEchoToStandardError(true);
    // Setup comes before the engine's init because it registers the callback that init has to
    // reach, and because the command line may set the language, packs and graphics interface the
    // start uses.
    Setup();
    // Log lines the engine queued during Setup are written now, while the terminal echo is on and
    // before CanStart decides.
    DispatchEvents();
    if (!CanStart())
        return EndFailedStart(u"The application cannot start");
    // The lines of the engine's init are the file's: a machine without sound, say, is no bad
    // start. They are read after the init.
    log->SetEchoToStandardError(false);
    // Cleared before Init and set by InitFrame from inside that call, so the test after it tells
    // whether the callback came. Init's own result is not used.
    m_engineStarted = false;
    engine->Init();
    if (!m_engineStarted)
    {
        // The engine has logged why (no platform, display, window or renderer); a loop without
        // them would run on and show nothing.
        log->SetEchoToStandardError(true);
        return EndFailedStart(u"The engine did not start; the application ends");
    }
    // Blocks for the life of the application; frames reach it through the static callbacks from
    // here on.
    engine->Run();
    return true;
}

bool engGameApp::EndFailedStart(const char16_t* why)
{
    // The engine makes the user folder when it starts; a start that ended before that still
    // leaves its log there.
    if (IEngine* engine = engGetEngine())
    {
        const char16_t* folder = engine->GetState(ENG_USER_FOLDER);
        const std::u16string path = folder ? folder : u"";
        EngineFileInfo info;
        // Makes each missing parent in turn, since a folder needs its parent first. For "a/b/" the
        // slash at 1 gives "a" and the slash at 3 gives "a/b". Starting at 1 skips the leading
        // slash of an absolute path, and text after the last slash is not made into a folder.
        for (size_t i = 1; i < path.size(); ++i)
            if (path[i] == u'/' && !engine->GetFileInfo(path.substr(0, i).c_str(), &info))
                engine->MakeFolder(path.substr(0, i).c_str());
    }
    // The engine's queued lines go first, so its reason stands above the application's closing
    // line. The echo is switched off only after both are written, and the file is saved last to
    // hold them all.
    DrainLogLines();
    LogLine(engLogCritical, why);
    engLog::Instance()->SetEchoToStandardError(false);
    engLog::Instance()->SaveToFile();
    return false;
}

bool engGameApp::IsWindowed() { return engDraw::Instance()->IsWindowed(); }

void engGameApp::SetResolution(const vec2i& size)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    // Changes the size but passes the current window mode on, so a full-screen application stays
    // full screen.
    engine->SetVideoModeFlags(size.x, size.y, IsWindowed());
    RefreshSizes();
}

int32_t engGameApp::GetAppFlag()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetState(ENG_APP_FLAG) : 0;
}

void engGameApp::Setup()
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    engine->SetState(ENG_CALLBACK_INIT, &OnEngineInit);
    engine->SetState(ENG_CALLBACK_SHUTDOWN, &OnEngineShutdown);
    engine->SetState(ENG_CALLBACK_UPDATE, &OnEngineUpdate);
    engine->SetState(ENG_CALLBACK_RENDER, &OnEngineRender);
    engine->SetState(ENG_CALLBACK_EXTRA, &OnEngineEvent44);

    const char16_t* commandLine = engine->GetState(ENG_COMMAND_LINE);
    if (commandLine)
        for (const CommandLineOption& option : ParseCommandLine(commandLine))
            ApplyOption(option.name, option.value);

    // The "-debug" option has already set the flag by now, and then the file is not looked for.
    if (!m_debug)
        m_debug = engFileSys::Instance()->IsFileExist(std::u16string(kDebugSwitchFile)) ? 1 : 0;
    // The mask is narrowed only after the options are applied, because "-debug" decides whether it
    // is narrowed at all.
    if (!m_debug)
        engLog::Instance()->SetLevelMask(kReleaseLevelMask);
}

// For "game -lang:en -novsync" the result is {"-lang", "en"} and {"-novsync", ""}. An empty line,
// or one with only the program path, gives no options.
std::vector<engGameApp::CommandLineOption> engGameApp::ParseCommandLine(std::u16string_view line)
{
    std::vector<CommandLineOption> options;
    bool programPath = true;
    size_t start = 0;
    while (start < line.size())
    {
        size_t end = line.find(u' ', start);
        if (end == std::u16string_view::npos)
            end = line.size();
        const std::u16string_view piece = line.substr(start, end - start);
        // Steps over the blank; after the last piece this is one past the end, which ends the
        // loop. Two blanks in a row give an empty piece, skipped below before it could be taken
        // for the program path.
        start = end + 1;
        if (piece.empty())
            continue;
        if (programPath)
        {
            programPath = false;
            continue;
        }
        // Only the first colon divides, so a value may hold colons itself: "-pak:C:\x.pak" gives
        // "-pak" and "C:\x.pak".
        const size_t colon = piece.find(u':');
        if (colon == std::u16string_view::npos)
            options.push_back({std::u16string(piece), std::u16string()});
        else
            options.push_back({std::u16string(piece.substr(0, colon)), std::u16string(piece.substr(colon + 1))});
    }
    return options;
}

// Setup calls this only once it has an engine, which is why the pointer is used here without a
// test. Options are applied in command-line order, so a later one overrides an earlier one that
// sets the same state.
void engGameApp::ApplyOption(const std::u16string& name, const std::u16string& value)
{
    IEngine* engine = engGetEngine();
    if (SameText(name, u"-console"))
        engine->SetState(ENG_CONSOLE, true);
    else if (SameText(name, u"-debug"))
        m_debug = 1;
    else if (SameText(name, u"-debugtest"))
        engine->SetState(kDebugTestState, true);
    else if (SameText(name, u"-lang"))
    {
        if (value.empty())
            LogLine(engLogWarning, u"Invalid use of console command '-lang' need param");
        else
        {
            engine->SetState(ENG_LANGUAGE, value.c_str());
            // Set only when a language was really given, so a bare "-lang" does not make
            // HasLanguageOption true.
            m_languageOption = true;
        }
    }
    else if (SameText(name, u"-atlasdir"))
    {
        if (value.empty())
            LogLine(engLogWarning, u"Invalid use of console command '-atlasdir' need param");
        else
            engine->SetState(ENG_ATLAS_FOLDER, value.c_str());
    }
    else if (SameText(name, u"-noatlas"))
        engine->SetState(ENG_NO_ATLAS, true);
    else if (SameText(name, u"-pak"))
        AddCommandLinePack(value);
    else if (SameText(name, u"-novsync"))
        engine->SetState(ENG_VSYNC, false);
    else if (SameText(name, u"-res"))
    {
        // Any other value leaves the engine's scale as it was, without a log line.
        if (SameText(value, u"low"))
            engine->SetGraphicsScale(3);
        else if (SameText(value, u"high"))
            engine->SetGraphicsScale(1);
        else if (SameText(value, u"normal"))
            engine->SetGraphicsScale(2);
    }
    else if (SameText(name, u"-video"))
    {
        static const struct
        {
            const char16_t* name;
            int api;
        } kApis[] = {{u"d3d9", 1}, {u"d3d11", 2}, {u"d3d12", 3}, {u"ogl", 5}, {u"vulkan", 7}};
        // A name that is not in the table leaves the engine's choice of graphics interface alone.
        for (const auto& api : kApis)
            if (SameText(value, api.name))
            {
                engine->SetState(ENG_GRAPHICS_API, api.api);
                break;
            }
    }
    else if (SameText(name, u"-mobile"))
    {
        // "phone" gives a phone and any other value a handheld. A bare "-mobile" only turns a
        // desktop into a handheld, so a device the engine already reported as a phone stays one.
        if (SameText(value, u"phone"))
            m_device = kPhone;
        else if (!value.empty())
            m_device = kHandheld;
        else if (m_device == kDesktop)
            m_device = kHandheld;
    }
    else
        OnUnknownOption(name, value);
}

void engGameApp::AddCommandLinePack(const std::u16string& path)
{
    engFileSys* files = engFileSys::Instance();
    if (files->AddPack(path))
        return;
    // The engine mounts what it can read and says nothing of a file it cannot find, or of a name
    // no pack reader takes; the player asked for this pack by name.
    if (!files->IsFileExist(path))
        LogLine(engLogError, (u"Pack '" + path + u"' of the command line (-pak) was not found").c_str());
    else
        LogLine(engLogError, (u"Pack '" + path + u"' of the command line (-pak) could not be mounted").c_str());
}

void engGameApp::OnEngineInit()
{
    if (s_app)
        s_app->InitFrame();
}

void engGameApp::InitFrame()
{
    // Tells Run, which is still waiting in engine->Init, that the start succeeded.
    m_engineStarted = true;
    // The sizes are read anew before Init, so the listeners and the application can lay themselves
    // out by the real window. The listeners come first, and the application's Init may build on
    // them.
    RefreshSizes();
    engAppListeners::Instance()->CallInit();
    Init();
}

void engGameApp::OnEngineUpdate()
{
    if (s_app)
        s_app->UpdateFrame();
}

// One frame: pre-update listeners, Update, the due fixed steps, timers, sound, input reset, log,
// post-update listeners, then the queued events. The same clamped dt goes to the listeners, the
// timers and the log.
void engGameApp::UpdateFrame()
{
    IEngine* engine = engGetEngine();
    float dt = engine ? engine->GetFrameTime() : 0.0f;
    // Also catches a frame time that is not a number.
    if (!(dt <= kMaxFrameTime))
        dt = kMaxFrameTime;

    engAppListeners* listeners = engAppListeners::Instance();
    listeners->CallPreUpdate(dt);
    Update(dt);

    // Float arithmetic throughout: the step counts depend on it.
    if (m_fixedStepPeriod > 0.0f)
    {
        m_accumulator += dt;
        // The whole steps that are due, rounded down. With 0.04 s gathered and a period of 1/60 s,
        // 2.4 gives 2 steps and about 0.0067 s stays for the next frame.
        int32_t steps = static_cast<int32_t>(m_accumulator / m_fixedStepPeriod);
        if (steps > 0)
        {
            // All due steps are paid for, also those the cap below drops, so a slow frame leaves
            // no backlog. At 0.11 s six are due: 0.1 s is taken off, five run and one is lost.
            m_accumulator -= static_cast<float>(steps) * m_fixedStepPeriod;
            for (int32_t i = 0; i < steps && i < kMaxFixedSteps; ++i)
                FixedUpdate();
        }
    }

    engTimerManager::Instance()->Update(dt);
    engSoundManager::Instance()->Update();
    // Reset before the events are dispatched at the end of the frame: what they put into the input
    // object then lasts through the next Update. The other way round, the reset would come between
    // the events and that Update.
    engInput::Instance()->ResetFrame();
    engLog::Instance()->Update(dt);
    listeners->CallPostUpdate(dt);
    DispatchEvents();
}

void engGameApp::OnEngineRender()
{
    if (!s_app)
        return;
    // The listeners draw after the application, so their output lies over its picture.
    s_app->Draw();
    engAppListeners::Instance()->CallDraw();
}

void engGameApp::OnEngineShutdown()
{
    if (!s_app)
        return;
    // The engine's lines since the last frame (its shutdown notice among them) would otherwise
    // never reach the file; the other events are of no use to a closing application.
    s_app->DrainLogLines();
    LogLine(engLogInfo, u"Closing app");
    s_app->Shutdown();
    // Drained a second time for the lines the engine queued while Shutdown ran; the save comes
    // last so that these reach the file too.
    s_app->DrainLogLines();
    engLog::Instance()->SaveToFile();
}

void engGameApp::OnEngineEvent44()
{
    if (s_app)
        s_app->OnSuspend();
}

// Empties the engine's queue. OnEvent has the first say, and an event it takes goes no further.
// Window and log events end at their handler; the others go to the handler and then to the input
// object.
void engGameApp::DispatchEvents()
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    EngineEvent event;
    while (engine->PollEvent(&event))
    {
        if (OnEvent(event))
            continue;
        switch (event.Type())
        {
        case kEventWindow: HandleWindowEvent(event); continue;
        case kEventLog: WriteLogEvent(event); continue;
        case kEventPointer:
            OnTouch(static_cast<int32_t>(event.words[2]), static_cast<int32_t>(event.words[3]),
                    static_cast<int32_t>(event.words[4]));
            break;
        case kEventKey:
            // False means the key was Alt+Enter; it is then kept from the input object as well.
            if (!HandleKeyEvent(event))
                continue;
            break;
        case kEventTouch:
        {
            int32_t touch[4];
            // Words 2 to 5 of the event are copied in order to a local array, so OnMultiTouch must
            // not keep the pointer after it returns.
            for (int i = 0; i < 4; ++i)
                touch[i] = static_cast<int32_t>(event.words[2 + i]);
            OnMultiTouch(touch);
            break;
        }
        case kEventGamepad:
        {
            int32_t device = static_cast<int32_t>(event.words[3]);
            int32_t index = static_cast<int32_t>(event.words[4]);
            switch (event.words[2])
            {
            case kGamepadConnected: OnGamepadConnected(device, true); break;
            case kGamepadDisconnected: OnGamepadConnected(device, false); break;
            // The axis position is a signed 16-bit number in the low half of the word. The cast
            // restores the sign: 0xFFFF becomes -1 and 0x8000 becomes -32768.
            case kGamepadAxis: OnGamepadAxis(device, index, static_cast<int16_t>(event.words[5] & 0xFFFFu)); break;
            case kGamepadButtonDown: OnGamepadButton(device, index, true); break;
            case kGamepadButtonUp: OnGamepadButton(device, index, false); break;
            default: break;
            }
            break;
        }
        default: break;
        }
        engInput::Instance()->HandleEvent(event);
    }
}

void engGameApp::WriteLogEvent(const EngineEvent& event)
{
    std::u16string text;
    // Two blanks for each nesting level, so a line at depth 3 starts with six.
    for (uint32_t depth = 0; depth < event.words[3]; ++depth)
        text += u"  ";
    if (const char16_t* line = event.LogText())
        text += line;
    engLog::Instance()->WriteMessage(
        engLogMessage(engLogLevelFromEngine(static_cast<int>(event.words[6])), std::move(text)), true);
}

// Does not ask OnEvent, so listeners see none of these events. It is meant for the start that
// failed and for the shutdown, where losing input and window events does no harm.
void engGameApp::DrainLogLines()
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    EngineEvent event;
    while (engine->PollEvent(&event))
        if (event.Type() == kEventLog)
            WriteLogEvent(event);
}

void engGameApp::HandleWindowEvent(const EngineEvent& event)
{
    switch (event.words[2])
    {
    case kWindowResized:
        // The sizes come first, so that OnResize already reads the new ones.
        RefreshSizes();
        OnResize();
        break;
    case kWindowFocusLost: OnFocusChanged(true); break;
    case kWindowFocusGained: OnFocusChanged(false); break;
    case kWindowLowMemory:
        LogLine(engLogWarning, u"Low memory warning!");
        OnLowMemory();
        break;
    case kWindowEngineInitialised: OnEngineReady(); break;
    default: break;
    }
}

// A release is passed on before the shortcuts are looked at, so letting go of Enter after
// Alt+Enter still reaches OnKey.
bool engGameApp::HandleKeyEvent(const EngineEvent& event)
{
    int32_t key = static_cast<int32_t>(event.words[2]);
    uint32_t flags = event.words[4];
    if (!(flags & kKeyDown))
    {
        OnKey(key, false);
        return true;
    }
    IEngine* engine = engGetEngine();
    constexpr int32_t kEnter = 13;
    if (key == kEnter && (flags & kKeyAlt))
    {
        // Alt+Enter switches between a window and full screen; nobody else sees it.
        int width = 0, height = 0, windowed = 0;
        engine->GetVideoMode(&width, &height, &windowed);
        // A resizable window may have any size, so it goes to full screen at the desktop's size.
        // Otherwise the current width and height are kept and only the window mode is turned over.
        if (engine->GetState(ENG_RESIZABLE) && windowed)
        {
            engine->GetDesktopSize(&width, &height);
            engine->SetVideoModeFlags(width, height, false);
        }
        else
        {
            engine->SetVideoModeFlags(width, height, windowed == 0);
        }
        return false;
    }
    if ((flags & kKeyCtrl) && (flags & kKeyShift))
    {
        // Ctrl+Shift+F1, F2, F4, F5, F6 toggle the engine's debug overlays.
        static const struct
        {
            int32_t key;
            int bit;
        } kDebugKeys[] = {{112, 1}, {113, 4}, {115, 8}, {116, 16}, {117, 32}};
        for (const auto& k : kDebugKeys)
            if (k.key == key)
                engine->SetState(ENG_DEBUG_FLAGS, engine->GetState(ENG_DEBUG_FLAGS) ^ k.bit);
    }
    // A press may carry a key, a character or both. With key code 0 only the text is delivered,
    // and a key without a character gives no text input.
    if (key != 0)
        OnKey(key, true);
    if ((event.words[3] & 0xFFFFu) != 0)
        OnTextInput(static_cast<int32_t>(event.words[3]));
    return true;
}
