// The engine object: construction, states, lifecycle, frame loop and the engine operations.
#include "Tarnex/src/EngineImpl.h"


#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/IFileSystem.h"
#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Log/EventLogger.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Portable/Matrix4.h"
#include "Tarnex/src/Portable/Portable.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"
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

LetterboxResult LetterboxFit(uint16_t windowWidth, uint16_t windowHeight, uint16_t logicWidth, uint16_t logicHeight)
{
    LetterboxResult fit;
    if (logicWidth == 0 || logicHeight == 0)
        return fit;
    float rw = float(windowWidth) / float(logicWidth);
    float rh = float(windowHeight) / float(logicHeight);
    fit.scale = std::min(rw, rh);
    float fittedWidth = float(logicWidth) * fit.scale;
    float fittedHeight = float(logicHeight) * fit.scale;
    if (rw > rh)
        fit.x = uint16_t((float(windowWidth) - fittedWidth) * 0.5f);
    else
        fit.y = uint16_t((float(windowHeight) - fittedHeight) * 0.5f);
    fit.width = uint16_t(fittedWidth);
    fit.height = uint16_t(fittedHeight);
    return fit;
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
    m_ioLogger = m_fileOps ? m_fileOps->IOLogger() : std::make_shared<ProxyLogger>(u"[IO] ", m_rootLogger);
    EnableInputDevice(ENG_INPUT_KEYBOARD);
    EnableInputDevice(ENG_INPUT_MOUSE);
    EnableInputDevice(ENG_INPUT_TOUCH);
    // Registers the pack loaders, then reads the language choice of the working folder.
    if (m_fileOps)
        m_fileOps->InitIO();
}

void EngineImpl::InitGraphics()
{
    m_graphicsLogger = std::make_shared<ProxyLogger>(u"[Graphics] ", m_rootLogger);
    if (m_platform)
        m_platform->GetDisplayModes(m_displayModes);
    // Smallest first: by bits per pixel, then by area.
    std::sort(m_displayModes.begin(), m_displayModes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        if (a.bitsPerPixel != b.bitsPerPixel)
            return a.bitsPerPixel < b.bitsPerPixel;
        return int64_t(a.width) * a.height < int64_t(b.width) * b.height;
    });
}

void EngineImpl::InitAudio()
{
    m_audioLogger = std::make_shared<ProxyLogger>(u"[Audio] ", m_rootLogger);
    m_sound = std::make_shared<EngineSound>(m_audioLogger, m_resources, m_fileSystem);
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
    for (const std::string& name : SDLRenderSystem::GetSupportedRenderers())
        LogAtSource(m_graphicsLogger.get(), kLogInfo, u"Supported type: " + Utf8ToWideString(name));
    if (!m_window)
        return false;
    auto renderLogger = std::make_shared<ProxyLogger>(u"[Render] ", m_rootLogger);
    RenderOptions options;
    m_renderSystem = SDLRenderSystem::Create(uint8_t(m_videoFlags & 0xFF), m_rendererId, RenderAdapter{}, options,
                                             static_cast<SDL_Window*>(m_window->GetHandle()), m_profiler,
                                             std::move(renderLogger));
    if (!m_renderSystem)
    {
        LogOperation(m_graphicsLogger.get(), kLogError, "create_render", u"Render not created");
        return false;
    }
    return true;
}

void EngineImpl::InitRenderState()
{
    if (m_renderSystem)
    {
        RenderState first;
        first.topology = kTopologyTriangleList;
        first.srcBlend = kBlendOne;
        first.dstBlend = kBlendInvSrcAlpha;
        m_renderSystem->SetState(first);
    }
    ApplyDebugFlags();
    if (!m_renderSystem)
        return;
    // The render system may have settled on another size than the one asked for.
    RenderResolution actual = m_renderSystem->GetResolution();
    if (!(actual == RenderResolution{m_windowWidth, m_windowHeight, m_videoFlags}))
    {
        m_windowWidth = actual.width;
        m_windowHeight = actual.height;
        m_videoFlags = actual.flags;
        m_eventQueue->PostWindow(kWindowResized);
    }
}

bool EngineImpl::BeginRenderFrame()
{
    if (!m_renderSystem || !m_renderSystem->BeginFrame(0))
        return false;
    ScissorRect scissor;
    if (m_viewportActive)
        scissor = ScissorRect{m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height, 1};
    m_renderSystem->SetViewScissor(scissor);
    return true;
}

void EngineImpl::EndRenderFrame()
{
    if (m_renderSystem)
        m_renderSystem->EndFrame();
}

bool EngineImpl::HasRenderSystem() const
{
    return m_renderSystem != nullptr;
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
}

void EngineImpl::ResetRender()
{
    if (m_renderSystem)
        m_renderSystem->Reset(RenderResolution{m_windowWidth, m_windowHeight, m_videoFlags});
}

void EngineImpl::ApplyRenderMatrices()
{
    if (!m_renderSystem)
        return;
    // A point is scaled by the viewport first, then moved by its offset.
    Matrix4 model = m_viewportActive ? Matrix4::Scale(m_viewport.scale) *
                                           Matrix4::Translation(float(m_viewport.x), float(m_viewport.y), 0.0f)
                                     : Matrix4::Identity();
    m_renderSystem->SetMatrix(kMatrixModel, model);
    m_renderSystem->SetMatrix(kMatrixView, Matrix4::LookAt(Vec3{0.0f, 0.0f, -35.0f}, Vec3{0.0f, 0.0f, 0.0f}));
    m_renderSystem->SetMatrix(kMatrixProjection, Matrix4::Ortho(0.0f, 0.0f, float(m_windowWidth),
                                                                float(m_windowHeight), 0.0f, 1000.0f, 0.0f));
}

void EngineImpl::ApplyRenderDebugMask(uint32_t mask)
{
    if (m_renderSystem)
        m_renderSystem->SetDebugFlags(int(mask));
}

void EngineImpl::ReleaseRender()
{
    m_renderSystem.reset();
}

std::optional<RenderStatistics> EngineImpl::QueryRenderStats()
{
    if (!m_renderSystem)
        return std::nullopt;
    RenderStats stats = m_renderSystem->GetStats();
    return RenderStatistics{int(stats.drawCalls), int(stats.points),   int(stats.lines),
                            int(stats.triangles), int(stats.textures), int(stats.textureMemory)};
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
    if (m_videoFlags & kVideoFullscreen)
        flags |= kWindowFullscreen;
    m_window = m_platform->NewWindow(WideToU32(m_title), {m_windowWidth, m_windowHeight}, flags);
    if (!m_window)
    {
        LogAtSource(m_systemLogger.get(), kLogError, u"Init failed - Can't create Window");
        return;
    }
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
    if (m_window && HasRenderSystem())
    {
        uint16_t width = m_window->GetWidth();
        uint16_t height = m_window->GetHeight();
        if (width != m_windowWidth || height != m_windowHeight)
        {
            m_windowWidth = width;
            m_windowHeight = height;
            ResetRender();
            UpdateRenderMatrix();
            m_eventQueue->PostWindow(kWindowResized);
        }
    }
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
    if (!m_window || !HasRenderSystem())
        return;
    m_statCounters.reset();
    m_statTextures.reset();
    m_currentColor = Color(255, 255, 255, 255);
    m_currentMaterial = 1;
    if (m_window->GetFlag(kWindowMinimized))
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
    if (m_logicWidth == m_windowWidth && m_logicHeight == m_windowHeight)
    {
        m_viewportActive = false;
    }
    else if (!(m_videoFlags & kVideoFullscreen))
    {
        // A window follows its own size: the logic size becomes the window's.
        m_logicWidth = m_windowWidth;
        m_logicHeight = m_windowHeight;
        m_viewportActive = false;
    }
    else
    {
        LetterboxResult fit = LetterboxFit(m_windowWidth, m_windowHeight, m_logicWidth, m_logicHeight);
        m_viewport = Viewport(fit.x, fit.y, fit.width, fit.height, fit.scale);
        m_viewportActive = true;
    }
    if (!m_viewportActive)
        m_viewport = Viewport(0, 0, m_logicWidth, m_logicHeight, 1.0f);
    m_eventQueue->SetViewport(m_viewport);
    if (!HasRenderSystem())
    {
        LogOperation(m_graphicsLogger.get(), kLogWarning, "update_render_matrix", u"Render is null");
        return;
    }
    ApplyRenderMatrices();
}

void EngineImpl::ApplyDebugFlags()
{
    if (HasRenderSystem())
        ApplyRenderDebugMask(m_debugFlags & 7u);
    // Flag bits 3-5 switch the three overlay layers.
    m_overlayMask = (m_overlayMask & ~7u) | ((m_debugFlags >> 3) & 7u);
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
            m_atlasFolder = value;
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
    return m_renderSystem ? m_renderSystem->GetRendererType() : m_rendererId;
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
        bool vsync = (m_videoFlags & kVideoVsync) != 0;
        if (value != vsync)
        {
            uint16_t flags = value ? uint16_t(m_videoFlags | kVideoVsync) : uint16_t(m_videoFlags & ~kVideoVsync);
            ApplyVideoMode(m_windowWidth, m_windowHeight, m_logicWidth, m_logicHeight, flags);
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
            m_atlasesAllowed = !value;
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
        return (m_videoFlags & kVideoVsync) != 0;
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
    date->month = uint8_t(now.mon + 1);
    date->day = uint16_t(now.mday);
    date->year = uint16_t(now.year + 1900);
    date->weekday = uint8_t(now.wday);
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
    out->seconds = uint8_t(now.sec);
    out->minutes = uint8_t(now.min);
    out->hours = uint8_t(now.hour);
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
// Video mode

void EngineImpl::SetGraphicsScale(float)
{
    LogAtSource(m_graphicsLogger.get(), kLogError, u"SetGraphicsScale not implemented");
}

void EngineImpl::SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed)
{
    if (logicWidth <= 0 || logicHeight <= 0 || logicWidth > 0xFFFF || logicHeight > 0xFFFF)
    {
        LogAtSource(m_graphicsLogger.get(), kLogError, u"SetVideoMode - Arguments 'width, height' is invalid");
        return;
    }
    uint16_t flags = uint16_t(m_videoFlags | kVideoFullscreen);
    if (windowed && !IsFullscreenOnly())
        flags = uint16_t(flags & ~kVideoFullscreen);
    int width = windowWidth >= 1 ? windowWidth : logicWidth;
    int height = windowHeight >= 1 ? windowHeight : logicHeight;
    if ((flags & kVideoFullscreen) || UsesDesktopResolution())
    {
        DisplaySize desktop = m_platform ? m_platform->GetPrimaryDisplay() : DisplaySize{};
        width = desktop.width;
        height = desktop.height;
    }
    ApplyVideoMode(uint16_t(std::clamp(width, 0, 0xFFFF)), uint16_t(std::clamp(height, 0, 0xFFFF)),
                   uint16_t(logicWidth), uint16_t(logicHeight), flags);
}

void EngineImpl::SetVideoModeFlags(int width, int height, bool windowed)
{
    SetVideoMode(width, height, 0, 0, windowed);
}

void EngineImpl::ApplyVideoMode(uint16_t windowWidth, uint16_t windowHeight, uint16_t logicWidth,
                                uint16_t logicHeight, uint16_t flags)
{
    if (windowWidth == m_windowWidth && windowHeight == m_windowHeight && logicWidth == m_logicWidth &&
        logicHeight == m_logicHeight && (flags & 0xFF) == (m_videoFlags & 0xFF))
        return;
    if (logicWidth != m_logicWidth || logicHeight != m_logicHeight)
    {
        m_logicWidth = logicWidth;
        m_logicHeight = logicHeight;
        LogAtSource(m_graphicsLogger.get(), kLogInfo,
                    u"Set logic screen size to " + Utf8ToWideString(std::to_string(logicWidth) + "x" +
                                                                    std::to_string(logicHeight)));
    }
    if (windowWidth != m_windowWidth || windowHeight != m_windowHeight)
    {
        m_windowWidth = windowWidth;
        m_windowHeight = windowHeight;
        LogAtSource(m_graphicsLogger.get(), kLogInfo,
                    u"Set native screen size to " + Utf8ToWideString(std::to_string(windowWidth) + "x" +
                                                                     std::to_string(windowHeight)));
    }
    m_videoFlags = flags;
    if (m_window)
    {
        bool fullscreen = IsFullscreenOnly() || (flags & kVideoFullscreen) != 0;
        m_window->SetSize(m_windowWidth, m_windowHeight);
        m_window->SetFlag(kWindowFullscreen, fullscreen);
        m_windowWidth = m_window->GetWidth();
        m_windowHeight = m_window->GetHeight();
    }
    if (HasRenderSystem())
    {
        ResetRender();
        UpdateRenderMatrix();
        m_eventQueue->PostWindow(kWindowResized);
    }
}

void EngineImpl::GetVideoMode(int* width, int* height, int* windowed)
{
    if (width)
        *width = m_logicWidth;
    if (height)
        *height = m_logicHeight;
    if (windowed)
        *windowed = (m_videoFlags & kVideoFullscreen) ? 0 : 1;
}

void EngineImpl::GetWindowSize(int* width, int* height, int* windowed)
{
    if (width)
        *width = m_windowWidth;
    if (height)
        *height = m_windowHeight;
    if (windowed)
        *windowed = (m_videoFlags & kVideoFullscreen) ? 0 : 1;
}

void EngineImpl::GetDesktopSize(int* width, int* height)
{
    DisplaySize desktop = m_platform ? m_platform->GetPrimaryDisplay() : DisplaySize{};
    if (width)
        *width = desktop.width;
    if (height)
        *height = desktop.height;
}

int EngineImpl::GetDisplayModeCount()
{
    return int(m_displayModes.size());
}

bool EngineImpl::GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel)
{
    if (index < 0 || index >= int(m_displayModes.size()))
        return false;
    const DisplayMode& mode = m_displayModes[size_t(index)];
    if (width)
        *width = mode.width;
    if (height)
        *height = mode.height;
    if (bitsPerPixel)
        *bitsPerPixel = mode.bitsPerPixel;
    return true;
}

void EngineImpl::GetRenderStats(int* counters, int* textures)
{
    if (!m_statCounters || !m_statTextures)
    {
        std::optional<RenderStatistics> stats = QueryRenderStats();
        if (!stats)
            return;
        if (!m_statCounters)
            m_statCounters = std::array<int, 5>{stats->drawCalls,
                                                stats->points + 2 * stats->lines + 3 * stats->triangles,
                                                stats->triangles, stats->lines, stats->points};
        if (!m_statTextures)
            m_statTextures = std::array<int, 2>{stats->textureMemory, stats->textures};
    }
    if (counters)
        std::copy(m_statCounters->begin(), m_statCounters->end(), counters);
    if (textures)
        std::copy(m_statTextures->begin(), m_statTextures->end(), textures);
}

void EngineImpl::GetResourceStats(int* counters)
{
    if (!counters || !m_resources)
        return;
    counters[0] = int(m_resources->Size());
    static constexpr int kTypes[] = {kResourceImageData,    kResourceImage,         kResourceMaterial, kResourceSoundSample,
                                     kResourceSoundChannel, kResourceMusic,         kResourceFile};
    for (size_t i = 0; i < std::size(kTypes); ++i)
        counters[i + 1] = m_resources->CountByType(kTypes[i]);
}

// ---------------------------------------------------------------------------------------------
// Images and drawing: they need the render system, which this engine does not create yet, so
// every one of them answers as it does without a render system.

int EngineImpl::LoadImageData(const char16_t*)
{
    return -1;
}

int EngineImpl::CreateImageData(int, int)
{
    return -1;
}

bool EngineImpl::AddImageDataRef(int)
{
    return false;
}

bool EngineImpl::ReleaseImageData(int)
{
    return false;
}

uint32_t* EngineImpl::GetImageDataPixels(int)
{
    return nullptr;
}

bool EngineImpl::GetImageDataSize(int, int*, int*)
{
    return false;
}

bool EngineImpl::CopyImageDataRect(int, int, int, int, int, int, int, int)
{
    return false;
}

bool EngineImpl::CopyImageData(int, int, int, int)
{
    return false;
}

void EngineImpl::SaveImageData(int, const char16_t*)
{
}

int EngineImpl::CreateImage(int, int)
{
    return -1;
}

int EngineImpl::CreateImage(const char16_t*, int)
{
    return -1;
}

bool EngineImpl::UpdateImage(int, int)
{
    return false;
}

bool EngineImpl::AddImageRef(int)
{
    return false;
}

bool EngineImpl::ReleaseImage(int)
{
    return false;
}

bool EngineImpl::GetImageSize(int, int*, int*)
{
    return false;
}

int EngineImpl::GetImageFlags(int)
{
    return 0;
}

void EngineImpl::SetColor(int r, int g, int b, int a)
{
    auto component = [](int v) { return uint8_t(std::max(v, 0) & 0xFF); };
    m_currentColor = Color(component(r), component(g), component(b), component(a));
}

void EngineImpl::SetColorRGB(int r, int g, int b)
{
    SetColor(r, g, b, 255);
}

void EngineImpl::SetColorPacked(uint32_t argb)
{
    m_currentColor = Color::FromARGB(argb);
}

void EngineImpl::GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a)
{
    if (r)
        *r = m_currentColor.r;
    if (g)
        *g = m_currentColor.g;
    if (b)
        *b = m_currentColor.b;
    if (a)
        *a = m_currentColor.a;
}

void EngineImpl::DrawPoint(float, float)
{
}

void EngineImpl::DrawPointColored(float, float, uint32_t)
{
}

void EngineImpl::DrawLine(float, float, float, float)
{
}

void EngineImpl::DrawLineColored(float, float, uint32_t, float, float, uint32_t)
{
}

void EngineImpl::DrawImage(int, float, float, int)
{
}

void EngineImpl::DrawImageRect(int, float, float, int, int, int, int, int)
{
}

void EngineImpl::DrawImageEx(int, float, float, float, float, float, float, float, int)
{
}

void EngineImpl::DrawImageRotated(int, float, float, float, float, float, int)
{
}

void EngineImpl::DrawImageRectEx(int, float, float, float, float, float, float, float, int, int, int, int, int)
{
}

void EngineImpl::DrawImageRectRotated(int, float, float, float, float, float, int, int, int, int, int)
{
}

void EngineImpl::SetClipRect(int, int, int, int)
{
}

void EngineImpl::SetMaterial(int)
{
}

int EngineImpl::CreateMaterial()
{
    return -1;
}

void EngineImpl::SetMaterialBlend(int, int, int)
{
}

void EngineImpl::SetCursorCustom(int, uint8_t, uint8_t)
{
}

bool EngineImpl::HasCustomCursor()
{
    return m_platform && m_platform->HasCursor();
}

void EngineImpl::ShowCursor(bool show)
{
    if (m_window)
        m_window->SetFlag(kWindowCursorShown, show);
}

bool EngineImpl::IsCursorShown()
{
    return m_window && m_window->GetFlag(kWindowCursorShown);
}

int EngineImpl::ScreenCapture()
{
    LogOperation(m_graphicsLogger.get(), kLogError, "ScreenCapture", u"Unimplemented");
    return -1;
}

void EngineImpl::DrawTriangle(const float*, const float*)
{
}

void EngineImpl::DrawTriangleTextured(const float*, const float*, int, const float*, const float*)
{
}

void EngineImpl::DrawQuad(const float*, const float*)
{
}

void EngineImpl::DrawQuadTextured(const float*, const float*, int, const float*, const float*)
{
}

void EngineImpl::DrawTriangleColored(const float*, const float*, const uint32_t*)
{
}

void EngineImpl::DrawTriangleTexturedColored(const float*, const float*, int, const float*, const float*,
                                             const uint32_t*)
{
}

void EngineImpl::DrawQuadColored(const float*, const float*, const uint32_t*)
{
}

void EngineImpl::DrawQuadTexturedColored(const float*, const float*, int, const float*, const float*, const uint32_t*)
{
}

void EngineImpl::DrawBatchIndexed(int, int, const BatchVertex*, int, const uint16_t*, uint16_t)
{
}

int EngineImpl::GetMaxTextureSize(int* width, int* height)
{
    if (!m_renderSystem)
        return 0;
    int size = m_renderSystem->GetMaxTextureSize();
    if (width)
        *width = size;
    if (height)
        *height = size;
    return 1;
}

void EngineImpl::DebugOutput(const char16_t*)
{
    LogOperation(m_graphicsLogger.get(), kLogError, "DebugOutput", u"Unimplemented");
}

void EngineImpl::DrawDebugOverlay()
{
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
