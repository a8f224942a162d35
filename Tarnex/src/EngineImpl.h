// The engine object: its services, states, lifecycle and frame loop, and every engine
// operation. Platform-specific services are supplied by the classes derived from it.
#pragma once

#include "Tarnex/portable/Color.h"
#include "Tarnex/portable/EngineVersion.h"
#include "Tarnex/portable/Profiler.h"
#include "Tarnex/portable/Viewport.h"
#include "Tarnex/src/Event/EventQueue.h"
#include "Tarnex/src/FpsCounter.h"
#include "Tarnex/src/FramePacer.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Platform/ILooper.h"
#include "Tarnex/src/Platform/IPlatform.h"
#include "Tarnex/src/Platform/ITimer.h"
#include "Tarnex/src/Platform/IWindow.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarnex
{
class AssetCache;
class EngineFileOps;
class EngineGraphics;
class EngineSound;
class IConsole;
class IEnvironment;
class IFileSystem;
class IRenderSystem;
class Path;
class ILocale;
class ISystemInfo;
class ResourceDB;

// The maker's folder, between the user's data folder and the application's folder.
inline constexpr char16_t kMakerFolder[] = u"Tolvarin";

// The application name reduced to letters, digits and white space; an empty name gives
// "GameApp".
std::u16string SanitizeFolderName(std::u16string_view name);

// Graphics-API ids of the render-system type state and back.
int32_t ApiIdToRendererId(int32_t apiId);
int32_t RendererIdToApiId(int32_t rendererId);

class EngineImpl : public IEngine
{
public:
    EngineImpl();
    ~EngineImpl() override;
    EngineImpl(const EngineImpl&) = delete;
    EngineImpl& operator=(const EngineImpl&) = delete;

    void Init() override { InitEngine(); }
    void Run() override
    {
        RunLoop();
        Shutdown();
    }
    void RequestShutdown() override { DoRequestShutdown(); }
    void Update() override { UpdateFrame(); }
    void Render() override { RenderFrame(); }

    void SetState(EngineValueState id, int value) override;
    void SetState(EngineTextState id, const char16_t* value) override;
    void SetState(EngineCallbackState id, EngineCallback callback) override;
    void SetState(EngineIntState id, int value) override;
    void SetState(EngineBoolState id, bool value) override;
    int GetState(EngineValueState id) override;
    const char16_t* GetState(EngineTextState id) override;
    int GetState(EngineIntState id) override;
    bool GetState(EngineBoolState id) override;

    void GetPowerInfo(int* state, int* percent) override;
    void GetRenderStats(int* counters, int* textures) override;
    void GetResourceStats(int* counters) override;
    void GetDate(EngineDate* date) override;
    void GetTime(EngineTime* out) override;
    float GetTotalTime() override { return m_totalTime; }
    float GetFrameTime() override { return m_frameTime; }
    // Every frame from the next one on lasts exactly this many seconds (whole milliseconds),
    // whatever the wall clock says, and the sound is mixed by the same time; 0 goes back to the
    // wall clock. A headless run fed the same input and seed then plays the same way however
    // fast the machine runs it.
    void SetFixedFrameTime(float seconds);
    // Whether a headless run's frames get their pixels (the default). A run whose frames nobody
    // reads back turns it off before the engine starts: the frames are drawn as ever save that the
    // software renderer fills no pixel, which is most of what a headless frame costs.
    void SetHeadlessPixels(bool filled) { m_headlessPixels = filled; }
    int ConsoleWrite(const char16_t* text) override;
    int ConsoleLog(int level, const char16_t* text) override;
    int ConsoleReadKey() override;
    int ConsoleWriteText(const char16_t* text) override;
    const char* GetSystemModel() override;

    void SetGraphicsScale(float scale) override;
    int Reserved26() override { return 0; }
    void SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed) override;
    void SetVideoModeFlags(int width, int height, bool windowed) override;
    void GetVideoMode(int* width, int* height, int* windowed) override;
    void GetWindowSize(int* width, int* height, int* windowed) override;
    void GetDesktopSize(int* width, int* height) override;
    int GetDisplayModeCount() override;
    bool GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel) override;

    int LoadImageData(const char16_t* path) override;
    int CreateImageData(int width, int height) override;
    bool AddImageDataRef(int id) override;
    bool ReleaseImageData(int id) override;
    uint32_t* GetImageDataPixels(int id) override;
    void UnlockImageDataPixels(int) override {}
    bool GetImageDataSize(int id, int* width, int* height) override;
    bool CopyImageDataRect(int dst, int src, int srcX, int srcY, int dstX, int dstY, int dstW, int dstH) override;
    bool CopyImageData(int dst, int src, int srcX, int srcY) override;
    bool SaveImageData(int id, const char16_t* path) override;

    int CreateImage(int imageDataId, int flags) override;
    int CreateImage(const char16_t* path, int flags) override;
    bool UpdateImage(int imageId, int imageDataId) override;
    bool AddImageRef(int id) override;
    bool ReleaseImage(int id) override;
    bool GetImageSize(int id, int* width, int* height) override;
    int GetImageFlags(int id) override;

    void SetColor(int r, int g, int b, int a) override;
    void SetColorRGB(int r, int g, int b) override;
    void SetColorPacked(uint32_t argb) override;
    void GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) override;
    void Reserved55() override {}
    void DrawPoint(float x, float y) override;
    void DrawPointColored(float x, float y, uint32_t argb) override;
    void DrawLine(float x1, float y1, float x2, float y2) override;
    void DrawLineColored(float x1, float y1, uint32_t argb1, float x2, float y2, uint32_t argb2) override;
    void DrawImage(int image, float x, float y, int flip) override;
    void DrawImageRect(int image, float x, float y, int srcX, int srcY, int srcW, int srcH, int flip) override;
    void DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX, float originY,
                     int flip) override;
    void DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip) override;
    void DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                         float originY, int srcX, int srcY, int srcW, int srcH, int flip) override;
    void DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int srcX, int srcY,
                              int srcW, int srcH, int flip) override;
    void SetClipRect(int x, int y, int w, int h) override;

    void SetMaterial(int material) override;
    int GetMaterial() override;
    int CreateMaterial() override;
    void SetMaterialBlend(int material, int sourceFactor, int destinationFactor) override;

    void SetCursorCustom(int imageDataId, uint8_t hotX, uint8_t hotY) override;
    bool HasCustomCursor() override;
    void ShowCursor(bool show) override;
    bool IsCursorShown() override;
    int ScreenCapture() override;

    void DrawTriangle(const float* xs, const float* ys) override;
    void DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) override;
    void DrawQuad(const float* xs, const float* ys) override;
    void DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) override;
    void DrawTriangleColored(const float* xs, const float* ys, const uint32_t* colors) override;
    void DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                     const uint32_t* colors) override;
    void DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors) override;
    void DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                 const uint32_t* colors) override;
    void DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount, const uint16_t* indices,
                          uint16_t indexCount) override;
    void DrawQuadsTextured(int image, const TexturedQuad* quads, int count) override;
    int GetMaxTextureSize(int* width, int* height) override;
    void DebugOutput(const char16_t* text) override;
    void Reserved87() override {}

    int LoadSound(const char16_t* fileName) override;
    void ReleaseAllSounds() override;
    bool ReleaseSound(int sample) override;
    void PlaySound(int sample) override;
    int CreateSoundChannel(int sample) override;
    bool ReleaseSoundChannel(int channel) override;
    void PlaySoundChannel(int channel, float volume, bool autoRelease) override;
    void StopSoundChannel(int channel) override;
    bool IsSoundChannelPlaying(int channel) override;
    void SetSoundChannelVolume(int channel, float volume) override;
    float GetSoundChannelVolume(int channel) override;
    void SetSoundChannelPan(int channel, float pan) override;
    float GetSoundChannelPan(int channel) override;
    void SetSoundVolume(float volume) override;
    float GetSoundVolume() override;

    int LoadMusic(const char16_t* fileName) override;
    void ReleaseAllMusic() override;
    bool ReleaseMusic(int music) override;
    void PlayMusic(int music, float startSeconds, bool loop) override;
    void StopMusic(int music) override;
    void PauseMusic(int music) override;
    void ResumeMusic(int music) override;
    bool IsMusicPlaying(int music) override;
    void SetMusicVolume(float volume) override;
    void SetMusicTrackVolume(int music, float volume) override;
    float GetMusicVolume() override;
    float GetMusicTrackVolume(int music) override;
    void SlideMusicVolume(int music, float target, float seconds) override;
    void SetMusicPosition(int music, float seconds) override;
    float GetMusicPosition(int music) override;
    float GetMusicLength(int music) override;

    bool HasInputDevice(int kind) override;
    bool EnableInputDevice(int kind) override;
    bool DisableInputDevice(int kind) override;
    bool IsInputDeviceEnabled(int kind) override;

    bool PollEvent(EngineEvent* out) override;
    void PostEvent(const EngineEvent* event) override;

    int OpenFile(const char16_t* path, int mode) override;
    bool GetFileDateTime(const char16_t* path, EngineDate* date, EngineTime* time) override;
    bool CloseFile(int handle) override;
    int SeekFile(int handle, int32_t offset, int origin) override;
    uint32_t ReadFile(int handle, void* buffer, int itemSize, int itemCount) override;
    uint32_t WriteFile(int handle, const void* buffer, int itemSize, int itemCount) override;
    bool IsEndOfFile(int handle) override;
    uint32_t GetFileSize(int handle) override;
    bool DeleteFile(const char16_t* path) override;
    bool FileCopy(const char16_t* from, const char16_t* to) override;
    const char16_t* FindFileFirst(const char16_t* pattern, int kind) override;
    const char16_t* FindFileNext() override;
    void FindFileClose() override;
    bool AddPack(const char16_t* path, const char* password = nullptr) override;
    bool IsFileExist(const char16_t* path) override;
    bool IsFileExistInFS(const char16_t* path) override;
    void GetProgramPath(std::u16string& out) override;
    const char* GetSystemLanguage() override;
    int Utf8ToWide(const char* source, char16_t* target, int capacity) override;
    int WideToUtf8(const char16_t* source, char* target, int capacity) override;
    void ShowWebPage(const char*) override {}
    void Reserved146(int, int, int) override {}
    void Reserved147(int, int, int, int, int, int, int) override {}
    const char* GetDeviceModel() override { return "iPhone3"; }

    void Reserved149(int, int, int, int) override {}
    void Reserved150(const char16_t*, const char16_t*, const char16_t*) override {}
    void Reserved151(int) override {}
    void Reserved152(int) override {}
    void Reserved153(int) override {}
    void Reserved154(int) override {}
    void Reserved155(int) override {}
    void Reserved156(int) override {}
    void Reserved157(int) override {}
    void Reserved158() override {}
    void Reserved159(int) override {}
    int Reserved160() override { return 0; }
    int Reserved161() override { return 0; }
    int Reserved162(int, int) override { return 0; }
    int Reserved163(int) override { return 0; }
    void Reserved164(int) override {}
    int Reserved165() override { return 0; }
    int Reserved166() override { return 0; }
    int Reserved167(int, int) override { return 0; }

    void InitEngine() override;
    void RunLoop() override;
    void UpdateFrame() override;
    void RenderFrame() override;
    void DoRequestShutdown() override;
    void Shutdown() override;
    int GetExtraValue() override { return 0; }
    void SetExtraValue(int) override {}
    void UpdateHook() override {}
    void DrawDebugOverlay() override;
    bool IsFullscreenOnly() override { return false; }
    bool UsesDesktopResolution() override { return false; }
    bool MakeFolder(const char16_t* path) override;
    bool GetFileInfo(const char16_t* path, EngineFileInfo* info) override;
    bool ReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup) override;
    DetachedReplace PrepareReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup) override;

    // Read-only views of the engine's state, for the engine's own services and tests.
    const std::shared_ptr<EventQueue>& GetEventQueue() const { return m_eventQueue; }
    const std::shared_ptr<ILogger>& GetRootLogger() const { return m_rootLogger; }
    const std::shared_ptr<ILogger>& GetSystemLogger() const { return m_systemLogger; }
    const std::shared_ptr<ILooper>& GetLooper() const { return m_looper; }
    const std::shared_ptr<IPlatform>& GetPlatform() const { return m_platform; }
    const std::shared_ptr<IWindow>& GetWindow() const { return m_window; }
    const std::shared_ptr<ResourceDB>& GetResources() const { return m_resources; }
    const FpsCounter& GetFpsCounter() const { return m_fps; }
    const std::shared_ptr<EngineGraphics>& GetGraphics() const { return m_graphics; }
    bool IsInitialised() const { return m_initialised; }

protected:
    // Construction steps run by the most derived engine once its services exist.
    void LogStartup();
    void InitSystemLog();
    void MakeUserFolder();
    // Mounts a pack of the start-up by its bare name: from the working folder, or, when that
    // holds no file of the name, from the program's folder, so that a program started from
    // another folder still finds the packs installed next to it.
    void AddStartPack(std::u16string_view name);

    // Start-up steps of the services other parts of the engine provide.
    virtual void InitIO();
    virtual void InitGraphics();
    virtual void InitAudio();
    virtual void LoadLanguageList(const Path& folder);
    virtual void ApplyLanguage();
    // Creates the render system for the window and hands it to the graphics; false when there is
    // none. The platform's engine supplies it; this engine has none.
    virtual bool CreateRender();
    // Rendering of one frame, in the render system: begin (false skips the frame) and end.
    virtual bool BeginRenderFrame();
    virtual void EndRenderFrame();
    virtual bool HasRenderSystem() const;
    // The render system's first state and resolution, right after it was made.
    virtual void InitRenderState();
    // Follows a window resized by the user; true when its size changed.
    virtual bool FollowWindowSize();
    virtual void ApplyRenderDebugMask(uint32_t mask);
    virtual void ReleaseRender();
    // The renderer id of the running render system, or the stored one before it exists.
    virtual int32_t CurrentRendererId() const;
    // Creates the audio system and hands it to the sound service; the platform's engine supplies
    // it, this engine has none.
    virtual void CreateAudioSystem();
    virtual bool HasAudioSystem() const;
    virtual void UpdateAudio(float frameTime);
    virtual void LoadAtlases();

    void UpdateTimers();
    // After each frame of the loop: waits out the rest of a frame that was not shown, or that
    // was shown sooner than the display refreshes while vertical sync is on.
    void PaceFrame();
    void UpdateRenderMatrix();
    void ApplyDebugFlags();
    std::shared_ptr<IInputDevice> FindInputDevice(int kind) const;
    // Logs "Unimplemented" for an operation whose service is not part of this engine yet.
    void LogUnimplemented(const char* operation);
    void CallCallback(EngineCallbackState id);

    EngineVersion m_version = kEngineVersion;
    std::shared_ptr<IProfiler> m_profiler;
    std::shared_ptr<ILocale> m_locale;
    std::shared_ptr<ITimer> m_timer;
    std::shared_ptr<ISystemInfo> m_systemInfo;
    std::shared_ptr<IEnvironment> m_environment;
    std::shared_ptr<ILogger> m_rootLogger;
    std::shared_ptr<ILogger> m_consoleLogger;
    std::shared_ptr<EventQueue> m_eventQueue;
    std::shared_ptr<ResourceDB> m_resources;
    std::shared_ptr<ILooper> m_looper;
    std::shared_ptr<IPlatform> m_platform;
    std::shared_ptr<IWindow> m_window;
    std::shared_ptr<IConsole> m_console;
    bool m_cursorHidden = false;
    bool m_resizable = false;
    bool m_audioAllowed = true;
    bool m_atlasesAllowed = true;
    bool m_headlessPixels = true;
    uint32_t m_debugFlags = 0;
    int32_t m_rendererId = 0;
    std::u16string m_appName = u"EngineApp";
    std::u16string m_appVersion = u"1.0";
    std::u16string m_commandLine;
    std::u16string m_title = u"Tolvarin Tarnex";
    std::u16string m_language = u"English";
    std::array<EngineCallback, 5> m_callbacks{};
    int m_userValue = 0;
    bool m_initialised = false;
    std::shared_ptr<ILogger> m_systemLogger;
    int64_t m_timerReading = 0;
    // The fixed length of a frame in nanoseconds; 0 follows the wall clock.
    int64_t m_fixedFrameNs = 0;
    float m_totalTime = 0.0f;
    float m_frameTime = 0.0f;
    std::shared_ptr<IFileSystem> m_fileSystem;
    std::shared_ptr<AssetCache> m_assetCache;
    // The file operations and the language folder; made with the file system.
    std::shared_ptr<EngineFileOps> m_fileOps;
    // Video mode, renderer, materials, images, drawing, the render queue and the overlay.
    std::shared_ptr<EngineGraphics> m_graphics;
    FpsCounter m_fps;
    FramePacer m_pacer;
    // Whether the last RenderFrame reached the screen.
    bool m_frameShown = false;
    std::u16string m_atlasFolder = u"gfx_atlas";
    uint32_t m_overlayMask = 0;
    // Samples, channels, music and the two master volumes, over the audio system.
    std::shared_ptr<EngineSound> m_sound;
};
} // namespace Tarnex
