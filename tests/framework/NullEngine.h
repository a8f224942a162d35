// An engine that does nothing: every operation answers its empty value. Tests derive from it and
// implement only the operations they exercise.
#pragma once

#include "Tarnex/src/IEngine.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Stands in for an engine by overriding the interface with bodies that keep no state, so a setter
// never affects what a getter returns. Apart from OpenFile, which returns -1, results are zero,
// false or null, and output parameters are left untouched, so callers must initialise what they
// pass in. No method calls another: a derived class has to override exactly the entry point that
// the tested code uses. Since all are marked override, a signature changed in IEngine stops this
// class from compiling until it is changed here as well.
class NullEngine : public IEngine
{
public:
    void Init() override {}
    // Returns at once and does not reach RunLoop, just as Init does not reach InitEngine. A test
    // that wants frames has to drive them itself.
    void Run() override {}
    void RequestShutdown() override {}
    void Update() override {}
    // Does not invoke a callback registered through SetState, nor does it call RenderFrame. A
    // derived class that needs drawing has to store the callback and call it here.
    void Render() override {}
    // The SetState overloads are told apart by the type of the id. A derived class that overrides
    // just one of them hides the others for calls made through its own type; calls through IEngine
    // still find them all, and a using-declaration brings them back.
    void SetState(EngineValueState id, int value) override {}
    void SetState(EngineTextState id, const char16_t* value) override {}
    void SetState(EngineCallbackState id, EngineCallback callback) override {}
    void SetState(EngineIntState id, int value) override {}
    void SetState(EngineBoolState id, bool value) override {}
    int GetState(EngineValueState id) override { return {}; }
    // Null, not an empty text, so constructing a string straight from the result is undefined
    // behaviour. The same holds for GetSystemModel, GetSystemLanguage and GetDeviceModel.
    const char16_t* GetState(EngineTextState id) override { return {}; }
    int GetState(EngineIntState id) override { return {}; }
    bool GetState(EngineBoolState id) override { return {}; }
    // Both targets keep their old contents, and with no return value the caller cannot tell that
    // nothing was filled in. GetDate, GetTime and the size queries without a result behave the
    // same way.
    void GetPowerInfo(int* state, int* percent) override {}
    void GetRenderStats(int* counters, int* textures) override {}
    void GetResourceStats(int* counters) override {}
    void GetDate(EngineDate* date) override {}
    void GetTime(EngineTime* out) override {}
    // The clock stands still at 0, so code that waits for time to pass never finishes unless a
    // test overrides this. GetFrameTime is 0 too: steps scaled by it make no progress, and it must
    // not be used as a divisor.
    float GetTotalTime() override { return {}; }
    float GetFrameTime() override { return {}; }
    int ConsoleWrite(const char16_t* text) override { return {}; }
    int ConsoleLog(int level, const char16_t* text) override { return {}; }
    int ConsoleReadKey() override { return {}; }
    int ConsoleWriteText(const char16_t* text) override { return {}; }
    const char* GetSystemModel() override { return {}; }
    void SetGraphicsScale(float scale) override {}
    int Reserved26() override { return {}; }
    void SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed) override {}
    void SetVideoModeFlags(int width, int height, bool windowed) override {}
    void GetVideoMode(int* width, int* height, int* windowed) override {}
    void GetWindowSize(int* width, int* height, int* windowed) override {}
    void GetDesktopSize(int* width, int* height) override {}
    // Zero modes agrees with GetDisplayMode, which returns false for any index, so a loop over the
    // modes has no passes.
    int GetDisplayModeCount() override { return {}; }
    bool GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel) override { return {}; }
    // Returns 0 for any path, existing or not, as do CreateImageData and both CreateImage
    // overloads. Tests that need distinct ids must hand them out in an override.
    int LoadImageData(const char16_t* path) override { return {}; }
    int CreateImageData(int width, int height) override { return {}; }
    bool AddImageDataRef(int id) override { return {}; }
    bool ReleaseImageData(int id) override { return {}; }
    // There is no pixel memory behind any id, even one returned by CreateImageData. The result is
    // null and must be checked before it is written through.
    uint32_t* GetImageDataPixels(int id) override { return {}; }
    void UnlockImageDataPixels(int id) override {}
    bool GetImageDataSize(int id, int* width, int* height) override { return {}; }
    bool CopyImageDataRect(int dst, int src, int srcX, int srcY, int dstX, int dstY, int dstW, int dstH) override
    {
        return {};
    }
    bool CopyImageData(int dst, int src, int srcX, int srcY) override { return {}; }
    bool SaveImageData(int, const char16_t*) override { return false; }
    int CreateImage(int imageDataId, int flags) override { return {}; }
    // Overriding one CreateImage in a derived class hides the other for calls through that class,
    // as with SetState.
    int CreateImage(const char16_t* path, int flags) override { return {}; }
    bool UpdateImage(int imageId, int imageDataId) override { return {}; }
    bool AddImageRef(int id) override { return {}; }
    bool ReleaseImage(int id) override { return {}; }
    // On false, width and height still hold whatever the caller put there, so a layout computed
    // without checking the result uses stale numbers.
    bool GetImageSize(int id, int* width, int* height) override { return {}; }
    int GetImageFlags(int id) override { return {}; }
    void SetColor(int r, int g, int b, int a) override {}
    void SetColorRGB(int r, int g, int b) override {}
    void SetColorPacked(uint32_t argb) override {}
    // Does not report the colour last set: all four bytes stay as the caller left them. A test
    // that checks drawing colours has to record the SetColor variants itself, since none of them
    // forwards to another.
    void GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) override {}
    void Reserved55() override {}
    void DrawPoint(float x, float y) override {}
    void DrawPointColored(float x, float y, uint32_t argb) override {}
    void DrawLine(float x1, float y1, float x2, float y2) override {}
    void DrawLineColored(float x1, float y1, uint32_t argb1, float x2, float y2, uint32_t argb2) override {}
    void DrawImage(int image, float x, float y, int flip) override {}
    void DrawImageRect(int image, float x, float y, int srcX, int srcY, int srcW, int srcH, int flip) override {}
    void DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX, float originY,
                     int flip) override
    {
    }
    void DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip) override {}
    void DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                         float originY, int srcX, int srcY, int srcW, int srcH, int flip) override
    {
    }
    void DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int srcX, int srcY,
                              int srcW, int srcH, int flip) override
    {
    }
    void SetClipRect(int x, int y, int w, int h) override {}
    void SetMaterial(int material) override {}
    int GetMaterial() override { return {}; }
    int CreateMaterial() override { return {}; }
    void SetMaterialBlend(int material, int sourceFactor, int destinationFactor) override {}
    void SetCursorCustom(int imageDataId, uint8_t hotX, uint8_t hotY) override {}
    bool HasCustomCursor() override { return {}; }
    void ShowCursor(bool show) override {}
    bool IsCursorShown() override { return {}; }
    int ScreenCapture() override { return {}; }
    void DrawTriangle(const float* xs, const float* ys) override {}
    void DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) override {}
    void DrawQuad(const float* xs, const float* ys) override {}
    void DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) override {}
    void DrawTriangleColored(const float* xs, const float* ys, const uint32_t* colors) override {}
    void DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                     const uint32_t* colors) override
    {
    }
    void DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors) override {}
    void DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                 const uint32_t* colors) override
    {
    }
    // The count is 16 bits wide, so one call can name at most 65535 indices. A recording override
    // must copy the vertices and indices if it wants them later, because it receives bare
    // pointers.
    void DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount, const uint16_t* indices,
                          uint16_t indexCount) override
    {
    }
    int GetMaxTextureSize(int* width, int* height) override { return {}; }
    void DebugOutput(const char16_t* text) override {}
    void Reserved87() override {}
    int LoadSound(const char16_t* fileName) override { return {}; }
    void ReleaseAllSounds() override {}
    bool ReleaseSound(int sample) override { return {}; }
    void PlaySound(int sample) override {}
    int CreateSoundChannel(int sample) override { return {}; }
    bool ReleaseSoundChannel(int channel) override { return {}; }
    void PlaySoundChannel(int channel, float volume, bool autoRelease) override {}
    void StopSoundChannel(int channel) override {}
    // False even directly after PlaySoundChannel, so code that waits for a sound to end goes on
    // immediately. IsMusicPlaying answers the same way after PlayMusic.
    bool IsSoundChannelPlaying(int channel) override { return {}; }
    void SetSoundChannelVolume(int channel, float volume) override {}
    float GetSoundChannelVolume(int channel) override { return {}; }
    void SetSoundChannelPan(int channel, float pan) override {}
    float GetSoundChannelPan(int channel) override { return {}; }
    void SetSoundVolume(float volume) override {}
    // Stays 0 whatever SetSoundVolume was given: after setting 0.5, reading back still gives 0.
    // The channel and music volumes behave alike.
    float GetSoundVolume() override { return {}; }
    int LoadMusic(const char16_t* fileName) override { return {}; }
    void ReleaseAllMusic() override {}
    bool ReleaseMusic(int music) override { return {}; }
    void PlayMusic(int music, float startSeconds, bool loop) override {}
    void StopMusic(int music) override {}
    void PauseMusic(int music) override {}
    void ResumeMusic(int music) override {}
    bool IsMusicPlaying(int music) override { return {}; }
    void SetMusicVolume(float volume) override {}
    void SetMusicTrackVolume(int music, float volume) override {}
    float GetMusicVolume() override { return {}; }
    float GetMusicTrackVolume(int music) override { return {}; }
    void SlideMusicVolume(int music, float target, float seconds) override {}
    void SetMusicPosition(int music, float seconds) override {}
    float GetMusicPosition(int music) override { return {}; }
    float GetMusicLength(int music) override { return {}; }
    bool HasInputDevice(int kind) override { return {}; }
    bool EnableInputDevice(int kind) override { return {}; }
    bool DisableInputDevice(int kind) override { return {}; }
    bool IsInputDeviceEnabled(int kind) override { return {}; }
    // False ends a loop that drains the queue on its first call, and events given to PostEvent are
    // dropped instead of coming back here.
    bool PollEvent(Tarnex::EngineEvent* out) override { return {}; }
    void PostEvent(const Tarnex::EngineEvent* event) override {}
    // The one result that is not a zero value. With 0, a caller that tests for a negative handle
    // would take the open as successful and go on to read.
    int OpenFile(const char16_t* path, int mode) override { return -1; }
    bool GetFileDateTime(const char16_t* path, EngineDate* date, EngineTime* time) override { return {}; }
    bool CloseFile(int handle) override { return {}; }
    int SeekFile(int handle, int32_t offset, int origin) override { return {}; }
    uint32_t ReadFile(int handle, void* buffer, int itemSize, int itemCount) override { return {}; }
    uint32_t WriteFile(int handle, const void* buffer, int itemSize, int itemCount) override { return {}; }
    // Never reports the end, while ReadFile delivers 0 items. A loop that stops on this answer
    // alone would run forever, so an override of OpenFile that yields a usable handle needs
    // matching overrides of the reading methods.
    bool IsEndOfFile(int handle) override { return {}; }
    uint32_t GetFileSize(int handle) override { return {}; }
    bool DeleteFile(const char16_t* path) override { return {}; }
    bool FileCopy(const char16_t* from, const char16_t* to) override { return {}; }
    // Null means that a search has no first name, and FindFileNext gives null as well, so folder
    // listings come out empty.
    const char16_t* FindFileFirst(const char16_t* pattern, int kind) override { return {}; }
    const char16_t* FindFileNext() override { return {}; }
    void FindFileClose() override {}
    // The password has no default here, so a call through this type must pass both arguments.
    // False tells the caller that the pack was not mounted.
    bool AddPack(const char16_t* path, const char* password) override { return {}; }
    bool IsFileExist(const char16_t* path) override { return {}; }
    bool IsFileExistInFS(const char16_t* path) override { return {}; }
    void GetProgramPath(std::u16string& out) override {}
    const char* GetSystemLanguage() override { return {}; }
    // Writes nothing to target, not even a terminator, and returns 0. A buffer that was not
    // cleared beforehand must not be read as text afterwards. WideToUtf8 does the same.
    int Utf8ToWide(const char* source, char16_t* target, int capacity) override { return {}; }
    int WideToUtf8(const char16_t* source, char* target, int capacity) override { return {}; }
    void ShowWebPage(const char* address) override {}
    void Reserved146(int a, int b, int c) override {}
    void Reserved147(int a, int b, int c, int d, int e, int f, int g) override {}
    const char* GetDeviceModel() override { return {}; }
    void Reserved149(int a, int b, int c, int d) override {}
    void Reserved150(const char16_t* title, const char16_t* text, const char16_t* button) override {}
    void Reserved151(int a) override {}
    void Reserved152(int a) override {}
    void Reserved153(int a) override {}
    void Reserved154(int a) override {}
    void Reserved155(int a) override {}
    void Reserved156(int a) override {}
    void Reserved157(int a) override {}
    void Reserved158() override {}
    void Reserved159(int a) override {}
    int Reserved160() override { return {}; }
    int Reserved161() override { return {}; }
    int Reserved162(int a, int b) override { return {}; }
    int Reserved163(int a) override { return {}; }
    void Reserved164(int a) override {}
    int Reserved165() override { return {}; }
    int Reserved166() override { return {}; }
    int Reserved167(int a, int b) override { return {}; }
    void InitEngine() override {}
    void RunLoop() override {}
    void UpdateFrame() override {}
    void RenderFrame() override {}
    void DoRequestShutdown() override {}
    void Shutdown() override {}
    int GetExtraValue() override { return {}; }
    void SetExtraValue(int value) override {}
    void UpdateHook() override {}
    void DrawDebugOverlay() override {}
    bool IsFullscreenOnly() override { return {}; }
    bool UsesDesktopResolution() override { return {}; }
    bool MakeFolder(const char16_t* path) override { return {}; }
    bool GetFileInfo(const char16_t* path, EngineFileInfo* info) override { return {}; }
    // Touches none of the three files and reports false, so saving through a temporary file counts
    // as failed. Tests of successful saves need this overridden along with the file operations
    // that write the temporary file.
    bool ReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup) override { return {}; }
};

#pragma GCC diagnostic pop
