// The engine object: construction, states, lifecycle, frame loop and the engine operations.
#include "Tarnex/src/EngineImpl.h"

#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/IFileSystem.h"
#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Log/EventLogger.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/portable/Portable.h"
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

namespace Tarnex
{
namespace
{
constexpr char16_t kMakerFolder[] = u"Tolvarin";

// The texts of the folder states share one buffer: the next read of any of them replaces it.
// Paths longer than the system's path limit cannot name a folder and come back empty.
const char16_t* SetSharedFolderText(const std::u16string& text)
{
    static std::array<char16_t, 4097> s_buffer{};
    size_t length = text.size() < s_buffer.size() ? text.size() : 0;
    std::copy_n(text.begin(), length, s_buffer.begin());
    s_buffer[length] = 0;
    return s_buffer.data();
}

const char16_t* EmptyText()
{
    return u"";
}

bool IsFolderNameUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
               (c >= u'\t' && c <= u'\r');
    // Beyond ASCII: the Latin-1 symbols and the general punctuation block are not letters.
    if (c < 0xC0 || c == 0xD7 || c == 0xF7)
        return false;
    if (c >= 0x2000 && c <= 0x206F)
        return false;
    return true;
}

// A native folder path with a separator at its end; an empty folder stays empty, so that no
// caller appends file names to the root of the disk.
std::u16string FolderWithSeparator(const Path& folder)
{
    if (folder.IsEmpty())
        return {};
    std::u16string text = Path::ToNative(folder);
    if (text.empty() || text.back() != u'/')
        text += u'/';
    return text;
}
} // namespace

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
    m_rootLogger->Info(u"Engine version " + Utf8ToWideString(m_version.ShortText()));
    InitSystemLog();
    InitIO();
    InitGraphics();
    InitAudio();
    AddPack(u"main.pak");
    AddPack(u"lang.pak");
}

void EngineImpl::InitSystemLog()
{
    m_systemLogger = std::make_shared<ProxyLogger>(u"[System] ", m_rootLogger);
    MakeUserFolder();
}

void EngineImpl::MakeUserFolder()
{
    if (!m_environment)
        return;
    m_environment->SetAppFolders(kMakerFolder, SanitizeFolderName(m_appName));
    LoadLanguageList(m_environment->GetUserFolder());
}

void EngineImpl::InitIO()
{
    EnableInputDevice(ENG_INPUT_KEYBOARD);
    EnableInputDevice(ENG_INPUT_MOUSE);
    EnableInputDevice(ENG_INPUT_TOUCH);
    // Registers the pack loaders, then reads the language choice of the working folder.
    if (m_fileOps)
        m_fileOps->InitIO();
}

void EngineImpl::InitGraphics()
{
    m_graphics = std::make_shared<EngineGraphics>(m_rootLogger, m_resources, m_fileSystem, m_platform, m_eventQueue);
    m_graphics->InitGraphics();
}

void EngineImpl::InitAudio()
{
    m_sound = std::make_shared<EngineSound>(std::make_shared<ProxyLogger>(u"[Audio] ", m_rootLogger), m_resources,
                                            m_fileSystem);
}

void EngineImpl::LoadLanguageList(const Path& folder)
{
    if (!m_fileOps)
        return;
    m_fileOps->LoadLanguageList(folder);
    m_language = m_fileOps->GetLanguage();
}

void EngineImpl::ApplyLanguage()
{
    if (m_fileOps)
        m_fileOps->SetLanguage(m_language);
}

bool EngineImpl::CreateRender()
{
    return m_graphics && m_graphics->CreateRender(m_rendererId, m_profiler);
}

void EngineImpl::InitRenderState()
{
    const std::shared_ptr<IRenderSystem>& render = m_graphics ? m_graphics->RenderSystem() : nullptr;
    if (render)
    {
        RenderState first;
        first.topology = kTopologyTriangleList;
        first.srcBlend = kBlendOne;
        first.dstBlend = kBlendInvSrcAlpha;
        render->SetState(first);
    }
    ApplyDebugFlags();
    if (!render)
        return;
    // The render system may have settled on another size than the one asked for.
    RenderResolution actual = render->GetResolution();
    if (!(actual == RenderResolution{m_graphics->WindowWidth(), m_graphics->WindowHeight(), m_graphics->VideoFlags()}))
        m_graphics->ApplyVideoMode(actual.width, actual.height, m_graphics->LogicWidth(), m_graphics->LogicHeight(),
                                   actual.flags);
}

bool EngineImpl::BeginRenderFrame()
{
    return m_graphics && m_graphics->BeginFrame();
}

void EngineImpl::EndRenderFrame()
{
    if (!m_graphics)
        return;
    m_graphics->FlushQueue();
    m_graphics->EndFrame();
}

bool EngineImpl::HasRenderSystem() const
{
    return m_graphics && m_graphics->RenderSystem();
}

void EngineImpl::CreateAudioSystem()
{
    if (m_sound)
        m_sound->CreateAudioSystem(true);
}

bool EngineImpl::HasAudioSystem() const
{
    return m_sound && m_sound->GetAudioSystem();
}

void EngineImpl::UpdateAudio(float frameTime)
{
    if (m_sound)
        m_sound->UpdateAudio(frameTime);
}

void EngineImpl::LoadAtlases()
{
    if (m_graphics)
        m_graphics->LoadAtlases();
}

bool EngineImpl::FollowWindowSize()
{
    return m_graphics && m_graphics->FollowWindowSize();
}

void EngineImpl::ApplyRenderDebugMask(uint32_t mask)
{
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
    m_initialised = true;
    MakeUserFolder();
    if (m_environment && m_fileSystem)
    {
        const Path& userFolder = m_environment->GetUserFolder();
        if (!userFolder.IsEmpty() && !m_fileSystem->Exists(userFolder))
            m_fileSystem->MakeDirs(userFolder);
    }
    LogLifecycle(m_systemLogger.get(), u"Init started");

    uint32_t flags = kWindowVisible | kWindowInputFocus;
    if (!m_cursorHidden)
        flags |= kWindowCursorShown;
    if (m_resizable)
        flags |= kWindowResizable;
    if (m_graphics->VideoFlags() & EngineGraphics::kVideoFullscreen)
        flags |= kWindowFullscreen;
    m_window = m_platform->NewWindow(WideToU32(m_title), {m_graphics->WindowWidth(), m_graphics->WindowHeight()},
                                     flags);
    if (!m_window)
    {
        LogAtSource(m_systemLogger.get(), kLogError, u"Init failed - Can't create Window");
        return;
    }
    m_graphics->SetWindow(m_window);
    LogLifecycle(m_systemLogger.get(), u"Window created");
    if (!CreateRender())
    {
        LogAtSource(m_systemLogger.get(), kLogError, u"Init failed - Can't create Render");
        return;
    }
    UpdateRenderMatrix();
    LogLifecycle(m_systemLogger.get(), u"Render created");
    InitRenderState();

    if (m_audioAllowed)
        CreateAudioSystem();
    if (m_atlasesAllowed)
        LoadAtlases();

    m_eventQueue->PostWindow(kWindowEngineInitialised);
    LogLifecycle(m_systemLogger.get(), u"Init finished");
    LogLifecycle(m_systemLogger.get(), u"System language = " + Utf8ToWideString(GetSystemLanguage()));
    UpdateTimers();
    CallCallback(ENG_CALLBACK_INIT);
}

void EngineImpl::RunLoop()
{
    while (m_looper && !m_looper->IsQuitRequested())
    {
        Update();
        Render();
    }
}

void EngineImpl::UpdateFrame()
{
    if (m_looper)
        m_looper->PumpEvents();
    // A window resized by the user: the render system and the logic size follow it.
    if (m_window && HasRenderSystem())
        FollowWindowSize();
    UpdateTimers();
    CallCallback(ENG_CALLBACK_UPDATE);
    UpdateHook();
    UpdateAudio(m_frameTime);
    // Events the update callback did not read are dropped.
    m_eventQueue->Clear();
    m_fps.Update(m_frameTime);
}

void EngineImpl::RenderFrame()
{
    // Beginning also resets the colour, the material and the statistics; a minimised window or a
    // render system that refuses the frame skips it.
    if (!m_window || !HasRenderSystem() || m_window->GetFlag(kWindowMinimized))
        return;
    if (!BeginRenderFrame())
        return;
    CallCallback(ENG_CALLBACK_RENDER);
    DrawDebugOverlay();
    EndRenderFrame();
    m_fps.CountFrame();
}

void EngineImpl::DoRequestShutdown()
{
    if (!m_looper)
        return;
    LogLifecycle(m_systemLogger.get(), u"Request shutdown");
    m_looper->RequestQuit();
}

void EngineImpl::Shutdown()
{
    LogLifecycle(m_systemLogger.get(), u"Shutdown");
    CallCallback(ENG_CALLBACK_SHUTDOWN);
    if (m_resources)
        m_resources->ReleaseAll();
    m_consoleLogger.reset();
    m_console.reset();
    ReleaseRender();
    if (m_graphics)
        m_graphics->SetWindow(nullptr);
    m_window.reset();
    m_platform.reset();
}

void EngineImpl::UpdateTimers()
{
    int64_t reading = m_timer ? m_timer->GetTime() : 0;
    int64_t frame = reading - m_timerReading;
    m_timerReading = reading;
    // Whole milliseconds, so both times move in steps of one millisecond.
    m_totalTime = float(reading / 1000000) / 1000.0f;
    m_frameTime = float(frame / 1000000) / 1000.0f;
}

void EngineImpl::UpdateRenderMatrix()
{
    if (m_graphics)
        m_graphics->UpdateRenderMatrix();
}

void EngineImpl::ApplyDebugFlags()
{
    if (HasRenderSystem())
        ApplyRenderDebugMask(m_debugFlags & 7u);
    // Flag bits 3-5 switch the three overlay layers.
    m_overlayMask = (m_overlayMask & ~7u) | ((m_debugFlags >> 3) & 7u);
    if (m_graphics)
        m_graphics->SetDebugDrawFlags(m_overlayMask);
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
    if (!value)
    {
        LogNullArgument(m_systemLogger.get(), "SetState", "value");
        return;
    }
    switch (id)
    {
    case ENG_TITLE:
        if (m_title != value)
        {
            m_title = value;
            if (m_window)
                m_window->SetTitle(WideToU32(m_title));
        }
        return;
    case ENG_APP_NAME:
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
            m_language = value;
            ApplyLanguage();
        }
        return;
    case ENG_ATLAS_FOLDER:
        if (!m_initialised)
        {
            m_atlasFolder = value;
            if (m_graphics)
                m_graphics->SetAtlasFolder(m_atlasFolder);
        }
        return;
    default:
        LogInvalidArgument(m_systemLogger.get(), "SetState", "state", id);
        return;
    }
}

const char16_t* EngineImpl::GetState(EngineTextState id)
{
    switch (id)
    {
    case ENG_VERSION:
    {
        static std::u16string s_version;
        s_version = Utf8ToWideString(m_version.FullText());
        return s_version.c_str();
    }
    case ENG_TITLE:
        return m_title.c_str();
    case ENG_APP_NAME:
        return m_appName.c_str();
    case ENG_APP_VERSION:
        return m_appVersion.c_str();
    case ENG_USER_FOLDER:
        return SetSharedFolderText(m_environment ? FolderWithSeparator(m_environment->GetUserFolder())
                                                 : std::u16string());
    case ENG_COMMAND_LINE:
        return m_commandLine.c_str();
    case ENG_LANGUAGE:
        return m_language.c_str();
    case ENG_ROOT_FOLDER:
        return SetSharedFolderText(m_fileSystem ? FolderWithSeparator(m_fileSystem->GetRoot()) : std::u16string());
    case ENG_ATLAS_FOLDER:
        return m_atlasFolder.c_str();
    case ENG_PROGRAM_NAME:
        return SetSharedFolderText(m_environment ? Path::FileName(m_environment->GetProgramPath())
                                                 : std::u16string());
    default:
        LogInvalidArgument(m_systemLogger.get(), "GetState", "state", id);
        return EmptyText();
    }
}

void EngineImpl::SetState(EngineCallbackState id, EngineCallback callback)
{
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
        if (uint32_t(value) != m_debugFlags)
        {
            m_debugFlags = uint32_t(value);
            ApplyDebugFlags();
        }
        return;
    case ENG_EXTRA_VALUE:
        SetExtraValue(value);
        return;
    case ENG_GRAPHICS_API:
        if (HasRenderSystem())
        {
            LogOperation(m_systemLogger.get(), kLogWarning, "SetState", u"Can't change GraphicsApi after init");
            return;
        }
        m_rendererId = ApiIdToRendererId(value);
        return;
    default:
        LogInvalidArgument(m_systemLogger.get(), "SetState", "state", id);
        return;
    }
}

int EngineImpl::GetState(EngineIntState id)
{
    switch (id)
    {
    case ENG_DEVICE_CLASS:
        return 0;
    case ENG_FPS:
        return int(m_fps.framesPerSecond);
    case ENG_DRAW_CALLS:
    case ENG_VERTICES:
    case ENG_TRIANGLES:
    {
        int counters[5] = {};
        GetRenderStats(counters, nullptr);
        return counters[id - ENG_DRAW_CALLS];
    }
    case ENG_TEXTURE_MEMORY:
    case ENG_TEXTURE_COUNT:
    {
        int textures[2] = {};
        GetRenderStats(nullptr, textures);
        return textures[id - ENG_TEXTURE_MEMORY];
    }
    case ENG_DEBUG_FLAGS:
        return int(m_debugFlags);
    case ENG_EXTRA_VALUE:
        return GetExtraValue();
    case ENG_GRAPHICS_API:
        return RendererIdToApiId(CurrentRendererId());
    default:
        LogInvalidArgument(m_systemLogger.get(), "GetState", "state", id);
        return 0;
    }
}

int32_t EngineImpl::CurrentRendererId() const
{
    return m_graphics && m_graphics->RenderSystem() ? m_graphics->RenderSystem()->GetRendererType() : m_rendererId;
}

void EngineImpl::SetState(EngineBoolState id, bool value)
{
    switch (id)
    {
    case ENG_HIDE_CURSOR:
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
        uint16_t current = m_graphics->VideoFlags();
        if (value != ((current & EngineGraphics::kVideoVsync) != 0))
        {
            uint16_t flags = value ? uint16_t(current | EngineGraphics::kVideoVsync)
                                   : uint16_t(current & ~EngineGraphics::kVideoVsync);
            m_graphics->ApplyVideoMode(m_graphics->WindowWidth(), m_graphics->WindowHeight(), m_graphics->LogicWidth(),
                                       m_graphics->LogicHeight(), flags);
        }
        return;
    }
    case ENG_HIGHRES:
        LogUnimplementedEnum(m_systemLogger.get(), "SetState", "ENG_HIGHRES");
        return;
    case ENG_ANTIALIAS:
        LogUnimplementedEnum(m_systemLogger.get(), "SetState", "ENG_ANTIALIAS");
        return;
    case ENG_DISABLE_RESOLUTIONLOCK:
        LogUnimplementedEnum(m_systemLogger.get(), "SetState", "ENG_DISABLE_RESOLUTIONLOCK");
        return;
    case ENG_NO_AUDIO:
        if (!m_initialised)
            m_audioAllowed = !value;
        return;
    case ENG_NO_ATLAS:
        if (!m_initialised)
        {
            m_atlasesAllowed = !value;
            if (m_graphics)
                m_graphics->SetAtlasesEnabled(m_atlasesAllowed);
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
    default:
        LogInvalidArgument(m_systemLogger.get(), "SetState", "state", id);
        return;
    }
}

bool EngineImpl::GetState(EngineBoolState id)
{
    switch (id)
    {
    case ENG_HIDE_CURSOR:
        return m_cursorHidden;
    case ENG_NO_FOCUS:
        return !m_window || !m_window->GetFlag(kWindowInputFocus);
    case ENG_VSYNC:
        return !m_graphics || (m_graphics->VideoFlags() & EngineGraphics::kVideoVsync) != 0;
    case ENG_CONSOLE:
        return m_console != nullptr;
    case ENG_DESKTOP_RESOLUTION:
        return UsesDesktopResolution();
    case ENG_NO_AUDIO:
        return m_initialised ? !HasAudioSystem() : !m_audioAllowed;
    case ENG_NO_ATLAS:
        return !m_atlasesAllowed;
    case ENG_RESIZABLE:
        return m_resizable;
    default:
        LogInvalidArgument(m_systemLogger.get(), "GetState", "state", id);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// System, time and console

void EngineImpl::GetPowerInfo(int* state, int* percent)
{
    std::optional<PowerInfo> info = m_platform ? m_platform->GetPowerInfo() : std::nullopt;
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

int EngineImpl::ConsoleLog(int level, const char16_t* text)
{
    if (!m_consoleLogger || !text)
        return 0;
    if (level != kLogDebug && level != kLogWarning && level != kLogError)
        level = kLogInfo;
    return m_consoleLogger->Log(level, text);
}

const char* EngineImpl::GetSystemModel()
{
    return m_systemInfo ? m_systemInfo->GetModel().c_str() : "";
}

// ---------------------------------------------------------------------------------------------
// Video mode, images, materials, cursor and drawing go to the engine's graphics.

void EngineImpl::SetGraphicsScale(float scale)
{
    if (m_graphics)
        m_graphics->SetGraphicsScale(scale);
}

void EngineImpl::SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed)
{
    if (m_graphics)
        m_graphics->SetVideoMode(logicWidth, logicHeight, windowWidth, windowHeight, windowed);
}

void EngineImpl::SetVideoModeFlags(int width, int height, bool windowed)
{
    if (m_graphics)
        m_graphics->SetVideoModeFlags(width, height, windowed);
}

void EngineImpl::GetVideoMode(int* width, int* height, int* windowed)
{
    if (m_graphics)
        m_graphics->GetVideoMode(width, height, windowed);
}

void EngineImpl::GetWindowSize(int* width, int* height, int* windowed)
{
    if (m_graphics)
        m_graphics->GetWindowSize(width, height, windowed);
}

void EngineImpl::GetDesktopSize(int* width, int* height)
{
    if (m_graphics)
        m_graphics->GetDesktopSize(width, height);
}

int EngineImpl::GetDisplayModeCount()
{
    return m_graphics ? m_graphics->GetDisplayModeCount() : 0;
}

bool EngineImpl::GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel)
{
    return m_graphics ? m_graphics->GetDisplayMode(index, width, height, bitsPerPixel) : false;
}

void EngineImpl::GetRenderStats(int* counters, int* textures)
{
    if (m_graphics)
        m_graphics->GetRenderStats(counters, textures);
}

void EngineImpl::GetResourceStats(int* counters)
{
    if (m_graphics)
        m_graphics->GetResourceStats(counters);
}

int EngineImpl::LoadImageData(const char16_t* path)
{
    return m_graphics ? m_graphics->LoadImageData(path) : -1;
}

int EngineImpl::CreateImageData(int width, int height)
{
    return m_graphics ? m_graphics->CreateImageData(width, height) : -1;
}

bool EngineImpl::AddImageDataRef(int id)
{
    return m_graphics ? m_graphics->AddImageDataRef(id) : false;
}

bool EngineImpl::ReleaseImageData(int id)
{
    return m_graphics ? m_graphics->ReleaseImageData(id) : false;
}

uint32_t* EngineImpl::GetImageDataPixels(int id)
{
    return m_graphics ? m_graphics->GetImageDataPixels(id) : nullptr;
}

bool EngineImpl::GetImageDataSize(int id, int* width, int* height)
{
    return m_graphics ? m_graphics->GetImageDataSize(id, width, height) : false;
}

bool EngineImpl::CopyImageDataRect(int dst, int src, int srcX, int srcY, int dstX, int dstY, int dstW, int dstH)
{
    return m_graphics ? m_graphics->CopyImageDataRect(dst, src, srcX, srcY, dstX, dstY, dstW, dstH) : false;
}

bool EngineImpl::CopyImageData(int dst, int src, int srcX, int srcY)
{
    return m_graphics ? m_graphics->CopyImageData(dst, src, srcX, srcY) : false;
}

void EngineImpl::SaveImageData(int id, const char16_t* path)
{
    if (m_graphics)
        m_graphics->SaveImageData(id, path);
}

int EngineImpl::CreateImage(int imageDataId, int flags)
{
    return m_graphics ? m_graphics->CreateImage(imageDataId, flags) : -1;
}

int EngineImpl::CreateImage(const char16_t* path, int flags)
{
    return m_graphics ? m_graphics->CreateImage(path, flags) : -1;
}

bool EngineImpl::UpdateImage(int imageId, int imageDataId)
{
    return m_graphics ? m_graphics->UpdateImage(imageId, imageDataId) : false;
}

bool EngineImpl::AddImageRef(int id)
{
    return m_graphics ? m_graphics->AddImageRef(id) : false;
}

bool EngineImpl::ReleaseImage(int id)
{
    return m_graphics ? m_graphics->ReleaseImage(id) : false;
}

bool EngineImpl::GetImageSize(int id, int* width, int* height)
{
    return m_graphics ? m_graphics->GetImageSize(id, width, height) : false;
}

int EngineImpl::GetImageFlags(int id)
{
    return m_graphics ? m_graphics->GetImageFlags(id) : 0;
}

void EngineImpl::SetColor(int r, int g, int b, int a)
{
    if (m_graphics)
        m_graphics->SetColor(r, g, b, a);
}

void EngineImpl::SetColorRGB(int r, int g, int b)
{
    if (m_graphics)
        m_graphics->SetColorRGB(r, g, b);
}

void EngineImpl::SetColorPacked(uint32_t argb)
{
    if (m_graphics)
        m_graphics->SetColorPacked(argb);
}

void EngineImpl::GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a)
{
    if (m_graphics)
        m_graphics->GetColor(r, g, b, a);
}

void EngineImpl::DrawPoint(float x, float y)
{
    if (m_graphics)
        m_graphics->DrawPoint(x, y);
}

void EngineImpl::DrawPointColored(float x, float y, uint32_t argb)
{
    if (m_graphics)
        m_graphics->DrawPointColored(x, y, argb);
}

void EngineImpl::DrawLine(float x1, float y1, float x2, float y2)
{
    if (m_graphics)
        m_graphics->DrawLine(x1, y1, x2, y2);
}

void EngineImpl::DrawLineColored(float x1, float y1, uint32_t argb1, float x2, float y2, uint32_t argb2)
{
    if (m_graphics)
        m_graphics->DrawLineColored(x1, y1, argb1, x2, y2, argb2);
}

void EngineImpl::DrawImage(int image, float x, float y, int flip)
{
    if (m_graphics)
        m_graphics->DrawImage(image, x, y, flip);
}

void EngineImpl::DrawImageRect(int image, float x, float y, int srcX, int srcY, int srcW, int srcH, int flip)
{
    if (m_graphics)
        m_graphics->DrawImageRect(image, x, y, srcX, srcY, srcW, srcH, flip);
}

void EngineImpl::DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX, float originY, int flip)
{
    if (m_graphics)
        m_graphics->DrawImageEx(image, x, y, angle, scaleX, scaleY, originX, originY, flip);
}

void EngineImpl::DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip)
{
    if (m_graphics)
        m_graphics->DrawImageRotated(image, x, y, angle, scaleX, scaleY, flip);
}

void EngineImpl::DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX, float originY, int srcX, int srcY, int srcW, int srcH, int flip)
{
    if (m_graphics)
        m_graphics->DrawImageRectEx(image, x, y, angle, scaleX, scaleY, originX, originY, srcX, srcY, srcW, srcH, flip);
}

void EngineImpl::DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int srcX, int srcY, int srcW, int srcH, int flip)
{
    if (m_graphics)
        m_graphics->DrawImageRectRotated(image, x, y, angle, scaleX, scaleY, srcX, srcY, srcW, srcH, flip);
}

void EngineImpl::SetClipRect(int x, int y, int w, int h)
{
    if (m_graphics)
        m_graphics->SetClipRect(x, y, w, h);
}

void EngineImpl::SetMaterial(int material)
{
    if (m_graphics)
        m_graphics->SetMaterial(material);
}

int EngineImpl::GetMaterial()
{
    return m_graphics ? m_graphics->GetMaterial() : 1;
}

int EngineImpl::CreateMaterial()
{
    return m_graphics ? m_graphics->CreateMaterial() : -1;
}

void EngineImpl::SetMaterialBlend(int material, int sourceFactor, int destinationFactor)
{
    if (m_graphics)
        m_graphics->SetMaterialBlend(material, sourceFactor, destinationFactor);
}

void EngineImpl::SetCursorCustom(int imageDataId, uint8_t hotX, uint8_t hotY)
{
    if (m_graphics)
        m_graphics->SetCursorCustom(imageDataId, hotX, hotY);
}

bool EngineImpl::HasCustomCursor()
{
    return m_graphics ? m_graphics->HasCustomCursor() : false;
}

void EngineImpl::ShowCursor(bool show)
{
    if (m_graphics)
        m_graphics->ShowCursor(show);
}

bool EngineImpl::IsCursorShown()
{
    return m_graphics ? m_graphics->IsCursorShown() : false;
}

int EngineImpl::ScreenCapture()
{
    return m_graphics ? m_graphics->ScreenCapture() : -1;
}

void EngineImpl::DrawTriangle(const float* xs, const float* ys)
{
    if (m_graphics)
        m_graphics->DrawTriangle(xs, ys);
}

void EngineImpl::DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us, const float* vs)
{
    if (m_graphics)
        m_graphics->DrawTriangleTextured(xs, ys, image, us, vs);
}

void EngineImpl::DrawQuad(const float* xs, const float* ys)
{
    if (m_graphics)
        m_graphics->DrawQuad(xs, ys);
}

void EngineImpl::DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs)
{
    if (m_graphics)
        m_graphics->DrawQuadTextured(xs, ys, image, us, vs);
}

void EngineImpl::DrawTriangleColored(const float* xs, const float* ys, const uint32_t* colors)
{
    if (m_graphics)
        m_graphics->DrawTriangleColored(xs, ys, colors);
}

void EngineImpl::DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs, const uint32_t* colors)
{
    if (m_graphics)
        m_graphics->DrawTriangleTexturedColored(xs, ys, image, us, vs, colors);
}

void EngineImpl::DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors)
{
    if (m_graphics)
        m_graphics->DrawQuadColored(xs, ys, colors);
}

void EngineImpl::DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs, const uint32_t* colors)
{
    if (m_graphics)
        m_graphics->DrawQuadTexturedColored(xs, ys, image, us, vs, colors);
}

void EngineImpl::DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount, const uint16_t* indices, uint16_t indexCount)
{
    if (m_graphics)
        m_graphics->DrawBatchIndexed(image, kind, vertices, vertexCount, indices, indexCount);
}

int EngineImpl::GetMaxTextureSize(int* width, int* height)
{
    return m_graphics ? m_graphics->GetMaxTextureSize(width, height) : 0;
}

void EngineImpl::DebugOutput(const char16_t* text)
{
    if (m_graphics)
        m_graphics->DebugOutput(text);
}

void EngineImpl::DrawDebugOverlay()
{
    if (!m_graphics)
        return;
    m_graphics->SetFrameCounters(m_fps.renderedFrames, m_fps.updateSteps);
    m_graphics->DrawDebugOverlay();
}

// ---------------------------------------------------------------------------------------------
// Sound and music go to the engine's sound service.

int EngineImpl::LoadSound(const char16_t* fileName)
{
    return m_sound ? m_sound->LoadSound(fileName) : -1;
}

void EngineImpl::ReleaseAllSounds()
{
    if (m_sound)
        m_sound->ReleaseAllSounds();
}

bool EngineImpl::ReleaseSound(int sample)
{
    return m_sound ? m_sound->ReleaseSound(sample) : false;
}

void EngineImpl::PlaySound(int sample)
{
    if (m_sound)
        m_sound->PlaySound(sample);
}

int EngineImpl::CreateSoundChannel(int sample)
{
    return m_sound ? m_sound->CreateSoundChannel(sample) : -1;
}

bool EngineImpl::ReleaseSoundChannel(int channel)
{
    return m_sound ? m_sound->ReleaseSoundChannel(channel) : false;
}

void EngineImpl::PlaySoundChannel(int channel, float volume, bool autoRelease)
{
    if (m_sound)
        m_sound->PlaySoundChannel(channel, volume, autoRelease);
}

void EngineImpl::StopSoundChannel(int channel)
{
    if (m_sound)
        m_sound->StopSoundChannel(channel);
}

bool EngineImpl::IsSoundChannelPlaying(int channel)
{
    return m_sound ? m_sound->IsSoundChannelPlaying(channel) : false;
}

void EngineImpl::SetSoundChannelVolume(int channel, float volume)
{
    if (m_sound)
        m_sound->SetSoundChannelVolume(channel, volume);
}

float EngineImpl::GetSoundChannelVolume(int channel)
{
    return m_sound ? m_sound->GetSoundChannelVolume(channel) : 0.0f;
}

void EngineImpl::SetSoundChannelPan(int channel, float pan)
{
    if (m_sound)
        m_sound->SetSoundChannelPan(channel, pan);
}

float EngineImpl::GetSoundChannelPan(int channel)
{
    return m_sound ? m_sound->GetSoundChannelPan(channel) : 0.0f;
}

void EngineImpl::SetSoundVolume(float volume)
{
    if (m_sound)
        m_sound->SetSoundVolume(volume);
}

float EngineImpl::GetSoundVolume()
{
    return m_sound ? m_sound->GetSoundVolume() : 1.0f;
}

int EngineImpl::LoadMusic(const char16_t* fileName)
{
    return m_sound ? m_sound->LoadMusic(fileName) : -1;
}

void EngineImpl::ReleaseAllMusic()
{
    if (m_sound)
        m_sound->ReleaseAllMusic();
}

bool EngineImpl::ReleaseMusic(int music)
{
    return m_sound ? m_sound->ReleaseMusic(music) : false;
}

void EngineImpl::PlayMusic(int music, float startSeconds, bool loop)
{
    if (m_sound)
        m_sound->PlayMusic(music, startSeconds, loop);
}

void EngineImpl::StopMusic(int music)
{
    if (m_sound)
        m_sound->StopMusic(music);
}

void EngineImpl::PauseMusic(int music)
{
    if (m_sound)
        m_sound->PauseMusic(music);
}

void EngineImpl::ResumeMusic(int music)
{
    if (m_sound)
        m_sound->ResumeMusic(music);
}

bool EngineImpl::IsMusicPlaying(int music)
{
    return m_sound ? m_sound->IsMusicPlaying(music) : false;
}

void EngineImpl::SetMusicVolume(float volume)
{
    if (m_sound)
        m_sound->SetMusicVolume(volume);
}

void EngineImpl::SetMusicTrackVolume(int music, float volume)
{
    if (m_sound)
        m_sound->SetMusicTrackVolume(music, volume);
}

float EngineImpl::GetMusicVolume()
{
    return m_sound ? m_sound->GetMusicVolume() : 1.0f;
}

float EngineImpl::GetMusicTrackVolume(int music)
{
    return m_sound ? m_sound->GetMusicTrackVolume(music) : 0.0f;
}

void EngineImpl::SlideMusicVolume(int music, float target, float seconds)
{
    if (m_sound)
        m_sound->SlideMusicVolume(music, target, seconds);
}

void EngineImpl::SetMusicPosition(int music, float seconds)
{
    if (m_sound)
        m_sound->SetMusicPosition(music, seconds);
}

float EngineImpl::GetMusicPosition(int music)
{
    return m_sound ? m_sound->GetMusicPosition(music) : 0.0f;
}

float EngineImpl::GetMusicLength(int music)
{
    return m_sound ? m_sound->GetMusicLength(music) : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Input devices and events

std::shared_ptr<IInputDevice> EngineImpl::FindInputDevice(int kind) const
{
    if (!m_looper)
        return {};
    switch (kind)
    {
    case ENG_INPUT_KEYBOARD:
        return m_looper->GetInputDevice(kDeviceKeyboard);
    case ENG_INPUT_MOUSE:
        return m_looper->GetInputDevice(kDeviceMouse);
    case ENG_INPUT_TOUCH:
        return m_looper->GetInputDevice(kDeviceTouch);
    case ENG_INPUT_GAMEPAD:
        return m_looper->GetInputDevice(kDeviceGamepad);
    default:
        return {};
    }
}

bool EngineImpl::HasInputDevice(int kind)
{
    return FindInputDevice(kind) != nullptr;
}

bool EngineImpl::EnableInputDevice(int kind)
{
    std::shared_ptr<IInputDevice> device = FindInputDevice(kind);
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

bool EngineImpl::PollEvent(EngineEvent* out)
{
    return out && m_eventQueue->Poll(*out);
}

void EngineImpl::PostEvent(const EngineEvent* event)
{
    if (event)
        m_eventQueue->Post(*event);
}

// ---------------------------------------------------------------------------------------------
// Files and text

int EngineImpl::OpenFile(const char16_t* path, int mode)
{
    return m_fileOps ? m_fileOps->OpenFile(path, mode) : -1;
}

bool EngineImpl::GetFileDateTime(const char16_t* path, EngineDate* date, EngineTime* time)
{
    return m_fileOps && m_fileOps->GetFileDateTime(path, date, time);
}

bool EngineImpl::CloseFile(int handle)
{
    return m_fileOps && m_fileOps->CloseFile(handle);
}

int EngineImpl::SeekFile(int handle, int32_t offset, int origin)
{
    return m_fileOps ? m_fileOps->SeekFile(handle, offset, origin) : -1;
}

uint32_t EngineImpl::ReadFile(int handle, void* buffer, int itemSize, int itemCount)
{
    return m_fileOps ? m_fileOps->ReadFile(handle, buffer, itemSize, itemCount) : 0;
}

uint32_t EngineImpl::WriteFile(int handle, const void* buffer, int itemSize, int itemCount)
{
    return m_fileOps ? m_fileOps->WriteFile(handle, buffer, itemSize, itemCount) : 0;
}

bool EngineImpl::IsEndOfFile(int handle)
{
    return !m_fileOps || m_fileOps->IsEndOfFile(handle);
}

uint32_t EngineImpl::GetFileSize(int handle)
{
    return m_fileOps ? m_fileOps->GetFileSize(handle) : 0;
}

bool EngineImpl::DeleteFile(const char16_t* path)
{
    return m_fileOps && m_fileOps->DeleteFile(path);
}

bool EngineImpl::FileCopy(const char16_t* from, const char16_t* to)
{
    return m_fileOps && m_fileOps->FileCopy(from, to);
}

const char16_t* EngineImpl::FindFileFirst(const char16_t* pattern, int kind)
{
    return m_fileOps ? m_fileOps->FindFileFirst(pattern, kind) : nullptr;
}

const char16_t* EngineImpl::FindFileNext()
{
    return m_fileOps ? m_fileOps->FindFileNext() : nullptr;
}

void EngineImpl::FindFileClose()
{
    if (m_fileOps)
        m_fileOps->FindFileClose();
}

bool EngineImpl::AddPack(const char16_t* path, const char* password)
{
    if (!m_fileOps)
    {
        LogUnimplemented("AddPack");
        return false;
    }
    return m_fileOps->AddPack(path, password);
}

bool EngineImpl::IsFileExist(const char16_t* path)
{
    return m_fileOps && m_fileOps->IsFileExist(path);
}

bool EngineImpl::IsFileExistInFS(const char16_t* path)
{
    return m_fileOps && m_fileOps->IsFileExistInFS(path);
}

void EngineImpl::GetProgramPath(std::u16string& out)
{
    out = m_environment ? Path::ToNative(m_environment->GetProgramPath()) : std::u16string();
}

const char* EngineImpl::GetSystemLanguage()
{
    static std::string s_language;
    s_language = m_locale ? m_locale->GetLanguageCode() : std::string();
    return s_language.c_str();
}

int EngineImpl::Utf8ToWide(const char* source, char16_t* target, int capacity)
{
    if (!m_locale || capacity <= 0)
        return 0;
    return m_locale->Utf8ToWide(source, target, size_t(capacity));
}

int EngineImpl::WideToUtf8(const char16_t* source, char* target, int capacity)
{
    if (!m_locale || capacity <= 0)
        return 0;
    return m_locale->WideToUtf8(source, target, size_t(capacity));
}
} // namespace Tarnex
