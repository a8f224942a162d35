// The engine object: construction, lifecycle, frame loop, states, system services and input.
#include "Tarnex/src/EngineImpl.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/IFileSystem.h"
#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Log/EventLogger.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Resource/AssetCache.h"
#include "Tarnex/src/Resource/IEngineResource.h"
#include "Tarnex/src/Resource/ResourceDB.h"
#include "Tarnex/src/Sound/EngineSound.h"
#include "Tarnex/src/System/IConsole.h"
#include "Tarnex/src/System/IEnvironment.h"
#include "Tarnex/src/System/ILocale.h"
#include "Tarnex/src/System/ISystemInfo.h"

#include <algorithm>
#include <cmath>

namespace Tarnex
{
namespace
{
// The texts of the folder states share one buffer: the next read of any of them replaces it.
// Paths longer than the system's path limit cannot name a folder and come back empty.
const char16_t* SetSharedFolderText(const std::u16string& text)
{
    // There is room for 4096 units and the terminator: a text of 4096 units fits, one of 4097
    // comes back empty rather than cut short.
    static std::array<char16_t, 4097> s_buffer{};
    size_t length = text.size() < s_buffer.size() ? text.size() : 0;
    std::copy_n(text.begin(), length, s_buffer.begin());
    s_buffer[length] = 0;
    return s_buffer.data();
}

// A literal lives as long as the program, so callers get a valid pointer and never null.
const char16_t* EmptyText() { return u""; }

bool IsFolderNameUnit(char16_t c)
{
    // Dots, slashes, colons and other ASCII punctuation fail this test, so a name cannot add path
    // levels.
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
               (c >= u'\t' && c <= u'\r');
    // Beyond ASCII: the Latin-1 symbols and the general punctuation block are not letters.
    if (c < 0xC0 || c == 0xD7 || c == 0xF7)
        return false;
    if (c >= 0x2000 && c <= 0x206F)
        return false;
    // All remaining units pass, among them both halves of a surrogate pair, so characters outside
    // the basic plane are kept whole.
    return true;
}

// A native folder path with a separator at its end; an empty folder stays empty, so that no
// caller appends file names to the root of the disk.
std::u16string FolderWithSeparator(const Path& folder)
{
    if (folder.IsEmpty())
        return {};
    std::u16string text = Path::ToNative(folder);
    // The empty test must come first, as back() is undefined on an empty string. A path that
    // already ends in a separator, such as the root, gets no second one.
    if (text.empty() || text.back() != u'/')
        text += u'/';
    return text;
}
} // namespace

// Filters an application name down to the units IsFolderNameUnit accepts, keeping their order:
// "Data: Part 2!" becomes "Data Part 2". An empty input gives the fixed name instead.
std::u16string SanitizeFolderName(std::u16string_view name)
{
    if (name.empty())
        return u"GameApp";
    std::u16string out;
    for (char16_t c : name)
        if (IsFolderNameUnit(c))
            out += c;
    return out;
}

// Translates the public numbering into the renderer's own. Only 4, 5 and 6 differ, becoming 6, 4
// and 5; anything outside 1 to 7 gives 0. RendererIdToApiId is the exact inverse, so the two
// tables must be changed together.
int32_t ApiIdToRendererId(int32_t apiId)
{
    switch (apiId)
    {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 6;
    case 5: return 4;
    case 6: return 5;
    case 7: return 7;
    default: return 0;
    }
}

// Undoes ApiIdToRendererId, so that a value set through ENG_GRAPHICS_API reads back unchanged: 4
// is stored as 6 and returned as 4.
int32_t RendererIdToApiId(int32_t rendererId)
{
    switch (rendererId)
    {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 6: return 4;
    case 4: return 5;
    case 5: return 6;
    case 7: return 7;
    default: return 0;
    }
}

EngineImpl::EngineImpl()
{
    // The queue comes first because the root logger is built on it, and the resource registry in
    // turn logs through the root logger.
    m_eventQueue = std::make_shared<EventQueue>();
    m_rootLogger = std::make_shared<EventLogger>(m_eventQueue);
    m_resources = std::make_shared<ResourceDB>(std::make_shared<ProxyLogger>(u"[Resource] ", m_rootLogger));
    m_profiler = std::make_shared<DummyProfiler>();
}

EngineImpl::~EngineImpl() = default;

// ---------------------------------------------------------------------------------------------
// Construction steps

void EngineImpl::LogStartup()
{
    // The root logger is used because m_systemLogger is only made by the next call. The steps
    // after it are ordered too: InitIO registers the pack loaders, which have to be there before
    // the start packs are mounted.
    m_rootLogger->Info(u"Engine version " + Utf8ToWideString(m_version.ShortText()));
    InitSystemLog();
    InitIO();
    InitGraphics();
    InitAudio();
    AddStartPack(u"main.pak");
    AddStartPack(u"lang.pak");
}

void EngineImpl::AddStartPack(std::u16string_view name)
{
    // AddPack is given a terminated string, which a string_view does not promise, hence the copy.
    const std::u16string local(name);
    // A file of the name that cannot be mounted has logged why; it is not passed over silently.
    if (AddPack(local.c_str()) || IsFileExist(local.c_str()) || !m_environment)
        return;
    const Path& program = m_environment->GetProgramPath();
    if (program.IsEmpty())
        return;
    // The second try looks next to the program: with the program at /opt/game/app, main.pak
    // becomes /opt/game/main.pak. The result is ignored, so a start pack found in neither place
    // does not stop the start-up.
    const std::u16string beside = Path::ToNative(Path::Join(Path::Parent(program), name));
    AddPack(beside.c_str());
}

void EngineImpl::InitSystemLog()
{
    // Made before MakeUserFolder and all later steps, so that system messages carry their prefix
    // from here on.
    m_systemLogger = std::make_shared<ProxyLogger>(u"[System] ", m_rootLogger);
    MakeUserFolder();
}

void EngineImpl::MakeUserFolder()
{
    // Runs from InitSystemLog, again whenever the application name is set, and once more from
    // InitEngine. Without an environment there is no user folder to name.
    if (!m_environment)
        return;
    // The folders are named first, because the language list is then read from the user folder.
    m_environment->SetAppFolders(kMakerFolder, SanitizeFolderName(m_appName));
    LoadLanguageList(m_environment->GetUserFolder());
}

void EngineImpl::InitIO()
{
    // The results are ignored: a device that is absent, or a looper that is not there yet, simply
    // leaves that device off. Gamepads are not switched on here.
    EnableInputDevice(ENG_INPUT_KEYBOARD);
    EnableInputDevice(ENG_INPUT_MOUSE);
    EnableInputDevice(ENG_INPUT_TOUCH);
    // Registers the pack loaders, then reads the language choice of the working folder.
    if (m_fileOps)
        m_fileOps->InitIO();
}

void EngineImpl::InitGraphics()
{
    // The graphics object shares the engine's registry, file system and event queue rather than
    // having its own.
    m_graphics = std::make_shared<EngineGraphics>(m_rootLogger, m_resources, m_fileSystem, m_platform, m_eventQueue);
    m_graphics->InitGraphics();
}

void EngineImpl::InitAudio()
{
    // This sets up the sound side only. The audio system itself is left to CreateAudioSystem,
    // which InitEngine calls if audio is allowed.
    m_sound = std::make_shared<EngineSound>(std::make_shared<ProxyLogger>(u"[Audio] ", m_rootLogger), m_resources,
                                            m_fileSystem);
}

void EngineImpl::LoadLanguageList(const Path& folder)
{
    if (!m_fileOps)
        return;
    m_fileOps->LoadLanguageList(folder);
    // The language in force after loading replaces m_language, so ENG_LANGUAGE reports what the
    // file operations use, even over a value set earlier.
    m_language = m_fileOps->GetLanguage();
}

void EngineImpl::ApplyLanguage()
{
    if (m_fileOps)
        m_fileOps->SetLanguage(m_language);
}

// A false answer makes InitEngine log the failure and stop before the audio, the atlases and the
// init callback.
bool EngineImpl::CreateRender()
{
    // The render system comes from the platform the engine runs on.
    return false;
}

void EngineImpl::InitRenderState()
{
    // The two branches differ in type, so the result is a temporary shared_ptr that the const
    // reference keeps alive; the render system is therefore held for the whole method.
    const std::shared_ptr<IRenderSystem>& render = m_graphics ? m_graphics->RenderSystem() : nullptr;
    if (render)
    {
        // This blending adds the source colour as it stands and keeps one minus its alpha of the
        // target, which suits colours already multiplied by their alpha: a source of 0.5 with
        // alpha 0.5 over a target of 1 gives 0.5 + 0.5 = 1.
        RenderState first;
        first.topology = kTopologyTriangleList;
        first.srcBlend = kBlendOne;
        first.dstBlend = kBlendInvSrcAlpha;
        render->SetState(first);
    }
    // Placed before the return so that the overlay layers are set even without a renderer. Flags
    // chosen before the renderer existed reach it here.
    ApplyDebugFlags();
    if (!render)
        return;
    // The render system may have settled on another size than the one asked for.
    VideoMode& video = m_graphics->Video();
    RenderResolution actual = render->GetResolution();
    // The flags are compared as well as the size. If 1280 by 720 was asked for and 1920 by 1080
    // came back, the window size follows while the logic size stays as it was.
    if (!(actual == RenderResolution{video.WindowWidth(), video.WindowHeight(), video.VideoFlags()}))
        video.ApplyVideoMode(actual.width, actual.height, video.LogicWidth(), video.LogicHeight(), actual.flags);
}

bool EngineImpl::BeginRenderFrame() { return m_graphics && m_graphics->BeginFrame(); }

void EngineImpl::EndRenderFrame()
{
    if (!m_graphics)
        return;
    // The queue must be flushed before the frame is closed, or the batches still waiting would
    // miss it.
    m_graphics->FlushQueue();
    m_graphics->EndFrame();
}

bool EngineImpl::HasRenderSystem() const { return m_graphics && m_graphics->RenderSystem(); }

void EngineImpl::CreateAudioSystem()
{
    // The audio system comes from the platform the engine runs on.
}

bool EngineImpl::HasAudioSystem() const { return m_sound && m_sound->GetAudioSystem(); }

void EngineImpl::UpdateAudio(float frameTime)
{
    if (m_sound)
        m_sound->UpdateAudio(frameTime);
}

void EngineImpl::LoadAtlases()
{
    if (m_graphics)
        m_graphics->Images().LoadAtlases();
}

bool EngineImpl::FollowWindowSize() { return m_graphics && m_graphics->Video().FollowWindowSize(); }

void EngineImpl::ApplyRenderDebugMask(uint32_t mask)
{
    // Without a renderer the mask is dropped, but m_debugFlags still holds it and InitRenderState
    // applies it later.
    if (m_graphics && m_graphics->RenderSystem())
        m_graphics->RenderSystem()->SetDebugFlags(int(mask));
}

void EngineImpl::ReleaseRender()
{
    if (m_graphics)
        m_graphics->ReleaseRender();
}

void EngineImpl::LogUnimplemented(const char* operation)
{
    LogOperation(m_systemLogger.get(), kLogError, operation, u"Unimplemented");
}

void EngineImpl::CallCallback(EngineCallbackState id)
{
    // Slots are counted from ENG_CALLBACK_INIT, as in SetState. The id is not checked here, so
    // callers must pass one from the callback range; a slot with no callback is skipped.
    if (EngineCallback callback = m_callbacks[id - ENG_CALLBACK_INIT])
        callback();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle and frame loop

void EngineImpl::InitEngine()
{
    if (m_initialised)
        return;
    ProfileScope sample(m_profiler, "engine_init", __FILE__, __LINE__);
    if (!m_platform)
    {
        LogAtSource(m_systemLogger.get(), kLogError, u"Init failed - Can't create Platform");
        return;
    }
    // Set before the window and the renderer are made, so a start that fails on either is not
    // repeated by another call, whereas a missing platform still allows one. From here on the
    // audio, atlas and atlas folder states no longer accept changes.
    m_initialised = true;
    MakeUserFolder();
    if (m_environment && m_fileSystem)
    {
        // The folder is made on disk only now, once the application name has had its chance to
        // change. An empty path is left alone.
        const Path& userFolder = m_environment->GetUserFolder();
        if (!userFolder.IsEmpty() && !m_fileSystem->Exists(userFolder))
            m_fileSystem->MakeDirs(userFolder);
    }
    LogLifecycle(m_systemLogger.get(), u"Init started");

    // The cursor and resizing choices were only remembered while there was no window; they take
    // effect through these flags.
    uint32_t flags = kWindowVisible | kWindowInputFocus;
    if (!m_cursorHidden)
        flags |= kWindowCursorShown;
    if (m_resizable)
        flags |= kWindowResizable;
    // LogStartup must have run by now, since it makes m_graphics.
    const VideoMode& video = m_graphics->Video();
    if (video.VideoFlags() & VideoMode::kFullscreen)
        flags |= kWindowFullscreen;
    m_window = m_platform->NewWindow(WideToU32(m_title), {video.WindowWidth(), video.WindowHeight()}, flags);
    if (!m_window)
    {
        LogAtSource(m_systemLogger.get(), kLogError, u"Init failed - Can't create Window");
        return;
    }
    // The graphics side shares ownership of the window, which is why Shutdown clears this
    // reference as well as m_window.
    m_graphics->SetWindow(m_window);
    LogLifecycle(m_systemLogger.get(), u"Window created");
    if (!CreateRender())
    {
        LogAtSource(m_systemLogger.get(), kLogError, u"Init failed - Can't create Render");
        return;
    }
    // Runs before InitRenderState, which may still apply a different video mode if the renderer
    // chose another size.
    UpdateRenderMatrix();
    LogLifecycle(m_systemLogger.get(), u"Render created");
    InitRenderState();

    if (m_audioAllowed)
        CreateAudioSystem();
    if (m_atlasesAllowed)
        LoadAtlases();

    // The event waits in the queue for the application to poll it. UpdateFrame empties the queue
    // after the update callback, so it can be read up to the end of the first update.
    m_eventQueue->PostWindow(kWindowEngineInitialised);
    LogLifecycle(m_systemLogger.get(), u"Init finished");
    LogLifecycle(m_systemLogger.get(), u"System language = " + Utf8ToWideString(GetSystemLanguage()));
    // Takes a reading now so that the first frame's time is counted from here and leaves out the
    // start-up.
    UpdateTimers();
    // Comes last, so the application's init code finds the window and renderer ready, the
    // permitted audio and atlas steps done and the times current.
    CallCallback(ENG_CALLBACK_INIT);
}

void EngineImpl::RunLoop()
{
    m_pacer.Restart();
    // Quitting is tested between frames only: a request made during an update still lets that
    // frame be drawn and paced. Without a looper the loop ends at once.
    while (m_looper && !m_looper->IsQuitRequested())
    {
        Update();
        Render();
        PaceFrame();
    }
}

void EngineImpl::PaceFrame()
{
    const bool vsync = m_graphics && (m_graphics->Video().VideoFlags() & VideoMode::kVsync) != 0;
    // A frame drawn off screen (a headless video driver) reaches no display, so no refresh holds
    // it: with vertical sync asked for it is paced like a frame that was not shown; without,
    // frames follow each other at once as they do on a display.
    const bool shown = m_frameShown && (!vsync || (m_window && m_window->ReachesDisplay()));
    m_pacer.EndFrame(shown, vsync, m_window ? m_window->GetRefreshRate() : 0);
}

void EngineImpl::UpdateFrame()
{
    // Events come first, so the size check, the input and the update callback below all work with
    // this frame's state.
    if (m_looper)
        m_looper->PumpEvents();
    // Files other programs added or removed since the last frame are seen from this one on.
    if (m_fileOps)
        m_fileOps->ForgetChangedDiskListings();
    // A window resized by the user: the render system and the logic size follow it.
    if (m_window && HasRenderSystem())
        FollowWindowSize();
    // The times must be read before the callback, so that the application sees the length of this
    // frame and not of the last one.
    UpdateTimers();
    CallCallback(ENG_CALLBACK_UPDATE);
    UpdateHook();
    // Audio advances after the callback and the hook, by the same frame time they could read.
    UpdateAudio(m_frameTime);
    // Events the update callback did not read are dropped.
    m_eventQueue->Clear();
    // Time is added on each update, while RenderFrame counts only the frames it completes, so
    // skipped frames lower the rate.
    m_fps.Update(m_frameTime);
}

void EngineImpl::RenderFrame()
{
    // Cleared first so that each early return below leaves it false for PaceFrame, which treats
    // shown and skipped frames differently.
    m_frameShown = false;
    // Beginning resets the colour, the material, the statistics and the render queue even when
    // it then skips the frame (a minimised window, a render system that refuses it), so that
    // drawing done outside the frames does not pile up.
    if (!m_window || !HasRenderSystem())
        return;
    // A refused frame must not reach EndRenderFrame, as the renderer may never have begun it.
    if (!BeginRenderFrame())
        return;
    CallCallback(ENG_CALLBACK_RENDER);
    // Drawn after the application's own output and before the flush in EndRenderFrame, so the
    // overlay goes out with the same frame.
    DrawDebugOverlay();
    EndRenderFrame();
    m_fps.CountFrame();
    m_frameShown = true;
}

void EngineImpl::DoRequestShutdown()
{
    if (!m_looper)
        return;
    LogLifecycle(m_systemLogger.get(), u"Request shutdown");
    // This only asks: RunLoop notices the request when it next tests its condition, and Shutdown
    // is not called from here.
    m_looper->RequestQuit();
}

void EngineImpl::Shutdown()
{
    LogLifecycle(m_systemLogger.get(), u"Shutdown");
    // The application's callback runs while the resources, the window and the renderer still
    // exist, so it can still use them.
    CallCallback(ENG_CALLBACK_SHUTDOWN);
    // Resources are released while the renderer is alive; ReleaseRender follows further down.
    if (m_resources)
        m_resources->ReleaseAll();
    m_consoleLogger.reset();
    m_console.reset();
    ReleaseRender();
    // Both references to the window are dropped, the one in the graphics context and m_window,
    // before the platform that made it.
    if (m_graphics)
        m_graphics->SetWindow(nullptr);
    m_window.reset();
    m_platform.reset();
}

void EngineImpl::SetFixedFrameTime(float seconds)
{
    // The step is rounded to whole milliseconds and kept in nanoseconds: 0.0166 seconds becomes 17
    // ms, or 17000000 ns. Zero, a negative value or anything that rounds to 0 ms, such as 0.0004,
    // returns to the real timer.
    m_fixedFrameNs = seconds > 0.0f ? int64_t{1000000} * static_cast<int64_t>(std::lround(seconds * 1000.0f)) : 0;
    // The sign test uses the rounded step, so the sound side and UpdateTimers agree on whether a
    // fixed step is in force.
    if (m_sound)
        m_sound->SetFrameClocked(m_fixedFrameNs > 0);
}

void EngineImpl::UpdateTimers()
{
    // A fixed step is added to the previous reading and the timer is not consulted: 5000000000
    // plus 17000000 gives 5017000000, a total of 5.017 and a frame of 0.017 seconds. With neither
    // a step nor a timer the reading is 0.
    int64_t reading = m_fixedFrameNs > 0 ? m_timerReading + m_fixedFrameNs : m_timer ? m_timer->GetTime() : 0;
    int64_t frame = reading - m_timerReading;
    m_timerReading = reading;
    // Whole milliseconds, so both times move in steps of one millisecond.
    m_totalTime = float(reading / 1000000) / 1000.0f;
    // The fraction is cut off, so 16700000 ns is reported as 0.016. m_timerReading keeps the full
    // value, so the total does not drift, though the sum of the frame times can fall behind it.
    m_frameTime = float(frame / 1000000) / 1000.0f;
}

void EngineImpl::UpdateRenderMatrix()
{
    if (m_graphics)
        m_graphics->Video().UpdateRenderMatrix();
}

void EngineImpl::ApplyDebugFlags()
{
    // One value feeds two masks: bits 0 to 2 go to the renderer, the next three to the overlay.
    // With 0x29 the renderer gets 1 and the overlay 5, its first and third layers. Bits of
    // m_overlayMask above the lowest three are kept.
    if (HasRenderSystem())
        ApplyRenderDebugMask(m_debugFlags & 7u);
    // Flag bits 3-5 switch the three overlay layers.
    m_overlayMask = (m_overlayMask & ~7u) | ((m_debugFlags >> 3) & 7u);
    if (m_graphics)
        m_graphics->Overlay().SetDebugDrawFlags(m_overlayMask);
}

// ---------------------------------------------------------------------------------------------
// States

void EngineImpl::SetState(EngineValueState id, int value)
{
    if (id != ENG_USER_VALUE)
    {
        LogInvalidArgument(m_systemLogger.get(), "SetState", "state", id);
        return;
    }
    m_userValue = value;
}

int EngineImpl::GetState(EngineValueState id)
{
    if (id != ENG_USER_VALUE)
    {
        LogInvalidArgument(m_systemLogger.get(), "GetState", "state", id);
        return 0;
    }
    return m_userValue;
}

void EngineImpl::SetState(EngineTextState id, const char16_t* value)
{
    // Checked once for all text states, since each case below compares or assigns the text as a
    // string.
    if (!value)
    {
        LogNullArgument(m_systemLogger.get(), "SetState", "value");
        return;
    }
    switch (id)
    {
    case ENG_TITLE:
        // Before the window exists the title is only stored, and InitEngine passes it on when it
        // makes the window.
        if (m_title != value)
        {
            m_title = value;
            if (m_window)
                m_window->SetTitle(WideToU32(m_title));
        }
        return;
    case ENG_APP_NAME:
        // The name decides the user folder, so it is fixed once there is a window. Setting it also
        // reads the language list again, which can change m_language.
        if (!m_window)
        {
            m_appName = value;
            MakeUserFolder();
        }
        return;
    case ENG_APP_VERSION:
        if (!m_window)
            m_appVersion = value;
        return;
    case ENG_LANGUAGE:
        if (m_language != value)
        {
            // Stored before the call because ApplyLanguage takes the language from m_language.
            m_language = value;
            ApplyLanguage();
        }
        return;
    case ENG_ATLAS_FOLDER:
        // InitEngine loads the atlases, so a folder set after it has started would come too late
        // and is ignored.
        if (!m_initialised)
        {
            m_atlasFolder = value;
            if (m_graphics)
                m_graphics->Images().SetAtlasFolder(m_atlasFolder);
        }
        return;
    default: LogInvalidArgument(m_systemLogger.get(), "SetState", "state", id); return;
    }
}

const char16_t* EngineImpl::GetState(EngineTextState id)
{
    switch (id)
    {
    case ENG_VERSION:
    {
        // The text is kept in a static string so that the pointer outlives the call; it holds
        // until the version is read again.
        static std::u16string s_version;
        s_version = Utf8ToWideString(m_version.FullText());
        return s_version.c_str();
    }
    // Like the other member texts, this points into the engine's own string and is valid only
    // until that state is set to something else.
    case ENG_TITLE: return m_title.c_str();
    case ENG_APP_NAME: return m_appName.c_str();
    case ENG_APP_VERSION: return m_appVersion.c_str();
    case ENG_USER_FOLDER:
        return SetSharedFolderText(m_environment ? FolderWithSeparator(m_environment->GetUserFolder())
                                                 : std::u16string());
    case ENG_COMMAND_LINE: return m_commandLine.c_str();
    case ENG_LANGUAGE: return m_language.c_str();
    case ENG_ROOT_FOLDER:
        return SetSharedFolderText(m_fileSystem ? FolderWithSeparator(m_fileSystem->GetRoot()) : std::u16string());
    case ENG_ATLAS_FOLDER: return m_atlasFolder.c_str();
    case ENG_PROGRAM_NAME:
        // The program name uses the same buffer as the folder states, so reading it overwrites a
        // user folder text obtained earlier and not yet copied.
        return SetSharedFolderText(m_environment ? Path::FileName(m_environment->GetProgramPath()) : std::u16string());
    default: LogInvalidArgument(m_systemLogger.get(), "GetState", "state", id); return EmptyText();
    }
}

void EngineImpl::SetState(EngineCallbackState id, EngineCallback callback)
{
    // The id becomes an array index below, so it has to be checked first; both ends of the range
    // are accepted.
    if (id < ENG_CALLBACK_INIT || id > ENG_CALLBACK_EXTRA)
    {
        LogInvalidArgument(m_systemLogger.get(), "SetState", "state", id);
        return;
    }
    m_callbacks[id - ENG_CALLBACK_INIT] = callback;
}

void EngineImpl::SetState(EngineIntState id, int value)
{
    switch (id)
    {
    case ENG_DEBUG_FLAGS:
        // An unchanged value is passed over, so the renderer and the overlay are not set again for
        // nothing.
        if (uint32_t(value) != m_debugFlags)
        {
            m_debugFlags = uint32_t(value);
            ApplyDebugFlags();
        }
        return;
    case ENG_EXTRA_VALUE: SetExtraValue(value); return;
    case ENG_GRAPHICS_API:
        // The choice counts only until a renderer exists; after that it is refused with a warning
        // and the stored id stays.
        if (HasRenderSystem())
        {
            LogOperation(m_systemLogger.get(), kLogWarning, "SetState", u"Can't change GraphicsApi after init");
            return;
        }
        // Kept in the renderer's numbering, so an unknown value is stored as 0.
        m_rendererId = ApiIdToRendererId(value);
        return;
    default: LogInvalidArgument(m_systemLogger.get(), "SetState", "state", id); return;
    }
}

int EngineImpl::GetState(EngineIntState id)
{
    switch (id)
    {
    case ENG_DEVICE_CLASS: return 0;
    case ENG_APP_FLAG: return 0;
    case ENG_DRAW_CALLS:
    case ENG_VERTICES:
    case ENG_TRIANGLES:
    {
        // GetRenderStats writes all five figures, hence the size, though only the first three can
        // be read here. They stay 0 without a renderer. The index relies on the three ids
        // following one another in the order of the counters.
        int counters[5] = {};
        GetRenderStats(counters, nullptr);
        return counters[id - ENG_DRAW_CALLS];
    }
    case ENG_TEXTURE_MEMORY:
    case ENG_TEXTURE_COUNT:
    {
        // Two figures are written, memory and then count, so the ids must follow one another in
        // that order.
        int textures[2] = {};
        GetRenderStats(nullptr, textures);
        return textures[id - ENG_TEXTURE_MEMORY];
    }
    case ENG_DEBUG_FLAGS: return int(m_debugFlags);
    case ENG_EXTRA_VALUE: return GetExtraValue();
    case ENG_GRAPHICS_API: return RendererIdToApiId(CurrentRendererId());
    default: LogInvalidArgument(m_systemLogger.get(), "GetState", "state", id); return 0;
    }
}

int32_t EngineImpl::CurrentRendererId() const
{
    // A running renderer's own type takes precedence over the requested one, so the answer shows
    // what is in use rather than what was asked for.
    return m_graphics && m_graphics->RenderSystem() ? m_graphics->RenderSystem()->GetRendererType() : m_rendererId;
}

void EngineImpl::SetState(EngineBoolState id, bool value)
{
    switch (id)
    {
    case ENG_HIDE_CURSOR:
        // The state says hidden while the window flag says shown, hence the negation below.
        if (value != m_cursorHidden)
        {
            m_cursorHidden = value;
            if (m_window)
                m_window->SetFlag(kWindowCursorShown, !value);
        }
        return;
    case ENG_VSYNC:
    {
        if (!m_graphics)
            return;
        VideoMode& video = m_graphics->Video();
        uint16_t current = video.VideoFlags();
        // A request that changes nothing must not apply the video mode again.
        if (value != ((current & VideoMode::kVsync) != 0))
        {
            // Only the vertical sync bit changes; the other flags and both sizes are passed back
            // as they are, since ApplyVideoMode takes the whole mode.
            uint16_t flags = value ? uint16_t(current | VideoMode::kVsync) : uint16_t(current & ~VideoMode::kVsync);
            video.ApplyVideoMode(video.WindowWidth(), video.WindowHeight(), video.LogicWidth(), video.LogicHeight(),
                                 flags);
        }
        return;
    }
    case ENG_HIGHRES: LogUnimplementedEnum(m_systemLogger.get(), "SetState", "ENG_HIGHRES"); return;
    case ENG_ANTIALIAS: LogUnimplementedEnum(m_systemLogger.get(), "SetState", "ENG_ANTIALIAS"); return;
    case ENG_DISABLE_RESOLUTIONLOCK:
        LogUnimplementedEnum(m_systemLogger.get(), "SetState", "ENG_DISABLE_RESOLUTIONLOCK");
        return;
    case ENG_NO_AUDIO:
        // InitEngine reads this once, when it decides whether to create the audio system, so later
        // changes are ignored.
        if (!m_initialised)
            m_audioAllowed = !value;
        return;
    case ENG_NO_ATLAS:
        if (!m_initialised)
        {
            // Kept in two places: InitEngine tests the member, while the image store gets its own
            // setting.
            m_atlasesAllowed = !value;
            if (m_graphics)
                m_graphics->Images().SetAtlasesEnabled(m_atlasesAllowed);
        }
        return;
    case ENG_RESIZABLE:
        if (value != m_resizable)
        {
            m_resizable = value;
            if (m_window)
                m_window->SetFlag(kWindowResizable, value);
        }
        return;
    default: LogInvalidArgument(m_systemLogger.get(), "SetState", "state", id); return;
    }
}

bool EngineImpl::GetState(EngineBoolState id)
{
    switch (id)
    {
    case ENG_HIDE_CURSOR: return m_cursorHidden;
    // No window counts as having no focus.
    case ENG_NO_FOCUS: return !m_window || !m_window->GetFlag(kWindowInputFocus);
    case ENG_VSYNC: return !m_graphics || (m_graphics->Video().VideoFlags() & VideoMode::kVsync) != 0;
    case ENG_CONSOLE: return m_console != nullptr;
    case ENG_DESKTOP_RESOLUTION: return UsesDesktopResolution();
    // Before start-up this gives the request, afterwards the outcome: audio that was allowed but
    // could not be created also reads as true.
    case ENG_NO_AUDIO: return m_initialised ? !HasAudioSystem() : !m_audioAllowed;
    case ENG_NO_ATLAS: return !m_atlasesAllowed;
    case ENG_RESIZABLE: return m_resizable;
    default: LogInvalidArgument(m_systemLogger.get(), "GetState", "state", id); return false;
    }
}

// ---------------------------------------------------------------------------------------------
// System, time and console

void EngineImpl::GetPowerInfo(int* state, int* percent)
{
    std::optional<PowerInfo> info = m_platform ? m_platform->GetPowerInfo() : std::nullopt;
    // The platform's state is moved up by one to leave 0 for no information, so its state 0 is
    // reported as 1. The percentage uses -1 for the same purpose.
    if (state)
        *state = info ? info->state + 1 : 0;
    if (percent)
        *percent = info ? info->percent : -1;
}

void EngineImpl::GetDate(EngineDate* date)
{
    if (!date)
    {
        LogNullArgument(m_systemLogger.get(), "GetDate", "date");
        return;
    }
    EngCalendar now;
    EngLocalTime(now, EngTime());
    // FillRecords serves both calls: GetDate passes null for the time and GetTime passes null for
    // the date.
    EngineFileOps::FillRecords(now, date, nullptr);
}

void EngineImpl::GetTime(EngineTime* out)
{
    if (!out)
    {
        LogNullArgument(m_systemLogger.get(), "GetTime", "out");
        return;
    }
    EngCalendar now;
    EngLocalTime(now, EngTime());
    EngineFileOps::FillRecords(now, nullptr, out);
}

int EngineImpl::ConsoleWrite(const char16_t* text)
{
    if (!m_console || !text)
        return 0;
    return m_console->WriteLine(text);
}

int EngineImpl::ConsoleReadKey() { return m_console ? m_console->ReadKey() : 0; }

int EngineImpl::ConsoleWriteText(const char16_t* text)
{
    if (!m_console || !text)
        return 0;
    return m_console->Write(text);
}

int EngineImpl::ConsoleLog(int level, const char16_t* text)
{
    if (!m_consoleLogger || !text)
        return 0;
    // A level other than debug, warning or error is logged as information instead of being
    // refused.
    if (level != kLogDebug && level != kLogWarning && level != kLogError)
        level = kLogInfo;
    return m_consoleLogger->Log(level, text);
}

const char* EngineImpl::GetSystemModel() { return m_systemInfo ? m_systemInfo->GetModel().c_str() : ""; }

// ---------------------------------------------------------------------------------------------
// Input devices and events

std::shared_ptr<IInputDevice> EngineImpl::FindInputDevice(int kind) const
{
    // An empty pointer stands for a missing looper, an absent device and an unknown kind alike, so
    // the methods below need a single test.
    if (!m_looper)
        return {};
    switch (kind)
    {
    case ENG_INPUT_KEYBOARD: return m_looper->GetInputDevice(kDeviceKeyboard);
    case ENG_INPUT_MOUSE: return m_looper->GetInputDevice(kDeviceMouse);
    case ENG_INPUT_TOUCH: return m_looper->GetInputDevice(kDeviceTouch);
    case ENG_INPUT_GAMEPAD: return m_looper->GetInputDevice(kDeviceGamepad);
    default: return {};
    }
}

bool EngineImpl::HasInputDevice(int kind) { return FindInputDevice(kind) != nullptr; }

bool EngineImpl::EnableInputDevice(int kind)
{
    std::shared_ptr<IInputDevice> device = FindInputDevice(kind);
    // False means that there is no such device; for one that exists the answer is true whether or
    // not it was already enabled.
    if (!device)
        return false;
    device->Enable();
    return true;
}

bool EngineImpl::DisableInputDevice(int kind)
{
    std::shared_ptr<IInputDevice> device = FindInputDevice(kind);
    if (!device)
        return false;
    device->Disable();
    return true;
}

bool EngineImpl::IsInputDeviceEnabled(int kind)
{
    std::shared_ptr<IInputDevice> device = FindInputDevice(kind);
    return device && device->IsEnabled();
}

// With a null target nothing is polled, so no event is lost from the queue.
bool EngineImpl::PollEvent(EngineEvent* out) { return out && m_eventQueue->Poll(*out); }

void EngineImpl::PostEvent(const EngineEvent* event)
{
    // A null event is ignored. A posted one is dropped at the end of the next update unless it has
    // been polled by then.
    if (event)
        m_eventQueue->Post(*event);
}

// ---------------------------------------------------------------------------------------------
// Program path and text

void EngineImpl::GetProgramPath(std::u16string& out)
{
    out = m_environment ? Path::ToNative(m_environment->GetProgramPath()) : std::u16string();
}

const char* EngineImpl::GetSystemLanguage()
{
    static std::string s_language;
    // The static string keeps the text alive after the return, until the next call replaces it.
    s_language = m_locale ? m_locale->GetLanguageCode() : std::string();
    return s_language.c_str();
}

int EngineImpl::Utf8ToWide(const char* source, char16_t* target, int capacity)
{
    // Capacity is tested while still signed: cast to size_t, -1 would become an enormous size.
    if (!m_locale || capacity <= 0)
        return 0;
    return m_locale->Utf8ToWide(source, target, size_t(capacity));
}

int EngineImpl::WideToUtf8(const char16_t* source, char* target, int capacity)
{
    // The same guard as in Utf8ToWide, for the same cast.
    if (!m_locale || capacity <= 0)
        return 0;
    return m_locale->WideToUtf8(source, target, size_t(capacity));
}
} // namespace Tarnex
