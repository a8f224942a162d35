// The engine interface: everything above the engine reaches windows, input, time, drawing, sound
// and files only through these operations, by integer handles and plain values.
#pragma once

#include "Tarnex/src/Event/EngineEvent.h"
#include "Tarnex/src/IO/DetachedReplace.h"

#include <cstdint>
#include <string>

// Bool states (SetState/GetState with a bool value).
enum EngineBoolState : int
{
    ENG_HIDE_CURSOR = 0,
    ENG_NO_FOCUS = 1,
    ENG_VSYNC = 2,
    ENG_CONSOLE = 3,
    ENG_HIGHRES = 4,
    ENG_ANTIALIAS = 7,
    ENG_DESKTOP_RESOLUTION = 8,
    ENG_NO_AUDIO = 9,
    ENG_NO_ATLAS = 10,
    ENG_DISABLE_RESOLUTIONLOCK = 15,
    ENG_RESIZABLE = 17,
};

// Integer states (SetState/GetState with an int value).
enum EngineIntState : int
{
    ENG_DEVICE_CLASS = 20,
    ENG_DEVICE_SUBCLASS = 21,
    // The application flag: always 0 on this platform. The frame rate is not published through
    // it; the engine keeps it in its frame counter and shows it in the debug overlay.
    ENG_APP_FLAG = 25,
    ENG_DRAW_CALLS = 26,
    ENG_VERTICES = 27,
    ENG_TRIANGLES = 28,
    ENG_TEXTURE_MEMORY = 29,
    ENG_TEXTURE_COUNT = 30,
    ENG_DEBUG_FLAGS = 32,
    ENG_EXTRA_VALUE = 33,
    ENG_GRAPHICS_API = 34,
};

// The plain value state: stored and returned, never read by the engine itself.
enum EngineValueState : int
{
    ENG_USER_VALUE = 100,
};

// Wide-text states.
enum EngineTextState : int
{
    ENG_VERSION = 60,
    ENG_TITLE = 61,
    ENG_APP_NAME = 62,
    ENG_APP_VERSION = 63,
    ENG_USER_FOLDER = 64,
    ENG_COMMAND_LINE = 65,
    ENG_LANGUAGE = 66,
    ENG_ROOT_FOLDER = 67,
    ENG_ATLAS_FOLDER = 68,
    ENG_PROGRAM_NAME = 69,
};

// Application callbacks.
enum EngineCallbackState : int
{
    ENG_CALLBACK_INIT = 40,
    ENG_CALLBACK_UPDATE = 41,
    ENG_CALLBACK_RENDER = 42,
    ENG_CALLBACK_SHUTDOWN = 43,
    // Stored, never called by the engine.
    ENG_CALLBACK_EXTRA = 44,
};

// Device kinds of the input-device operations.
enum EngineInputDevice : int
{
    ENG_INPUT_KEYBOARD = 0,
    ENG_INPUT_VIRTUAL_KEYBOARD = 1,
    ENG_INPUT_MOUSE = 2,
    ENG_INPUT_TOUCH = 3,
    ENG_INPUT_GAMEPAD = 4,
};

using EngineCallback = void (*)();

// The local date. Eight bytes as the world file stores them: read as two 32-bit words, the
// month is the low byte and the day the high half of the first, the year the low half of the
// second.
struct EngineDate
{
    uint8_t month = 0; // 1-12
    uint8_t unused0 = 0;
    uint16_t day = 0;    // 1-31
    uint16_t year = 0;   // full year
    uint8_t weekday = 0; // 0 Sunday
    uint8_t unused1 = 0;
};
static_assert(sizeof(EngineDate) == 8);

// The local time of day.
struct EngineTime
{
    uint8_t seconds = 0;
    uint8_t minutes = 0;
    uint8_t hours = 0;
};
static_assert(sizeof(EngineTime) == 3);

// The caller's vertex of DrawBatchIndexed: position, texture coordinates, packed 0xAARRGGBB.
struct BatchVertex
{
    float x = 0, y = 0, u = 0, v = 0;
    uint32_t color = 0;
};
static_assert(sizeof(BatchVertex) == 20);

// One quad of IEngine::DrawQuadsTextured: its corners in order around it (top-left, top-right,
// bottom-right, bottom-left for an upright quad), their texture coordinates over the whole image,
// and the colour it is drawn in, packed 0xAARRGGBB.
struct TexturedQuad
{
    float xs[4] = {}, ys[4] = {};
    float us[4] = {}, vs[4] = {};
    uint32_t color = 0;
};

// What the file layer knows of one file or folder.
struct EngineFileInfo
{
    bool folder = false;
    // A symbolic link on disk; folder then tells what it points at.
    bool link = false;
    // Together the identity of a file on disk: two paths with equal ones name one file. Both 0
    // for an entry of a pack.
    uint64_t device = 0;
    uint64_t node = 0;
};

class IEngine
{
public:
    virtual ~IEngine() = default;

    // Lifecycle; each forwards to its inner operation below.
    virtual void Init() = 0;
    virtual void Run() = 0;
    virtual void RequestShutdown() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;

    // States.
    virtual void SetState(EngineValueState id, int value) = 0;
    virtual void SetState(EngineTextState id, const char16_t* value) = 0;
    virtual void SetState(EngineCallbackState id, EngineCallback callback) = 0;
    virtual void SetState(EngineIntState id, int value) = 0;
    virtual void SetState(EngineBoolState id, bool value) = 0;
    virtual int GetState(EngineValueState id) = 0;
    virtual const char16_t* GetState(EngineTextState id) = 0;
    virtual int GetState(EngineIntState id) = 0;
    virtual bool GetState(EngineBoolState id) = 0;

    // System, time and console.
    virtual void GetPowerInfo(int* state, int* percent) = 0;
    // counters: draw calls, vertices, triangles, lines, points; textures: memory, count.
    virtual void GetRenderStats(int* counters, int* textures) = 0;
    virtual void GetResourceStats(int* counters) = 0;
    virtual void GetDate(EngineDate* date) = 0;
    virtual void GetTime(EngineTime* out) = 0;
    virtual float GetTotalTime() = 0;
    virtual float GetFrameTime() = 0;
    virtual int ConsoleWrite(const char16_t* text) = 0;
    virtual int ConsoleLog(int level, const char16_t* text) = 0;
    virtual const char* GetSystemModel() = 0;

    // Video mode.
    virtual void SetGraphicsScale(float scale) = 0;
    virtual int Reserved26() = 0;
    virtual void SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed) = 0;
    virtual void SetVideoModeFlags(int width, int height, bool windowed) = 0;
    virtual void GetVideoMode(int* width, int* height, int* windowed) = 0;
    virtual void GetWindowSize(int* width, int* height, int* windowed) = 0;
    virtual void GetDesktopSize(int* width, int* height) = 0;
    virtual int GetDisplayModeCount() = 0;
    virtual bool GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel) = 0;

    // Image data (CPU pictures, 32-bit pixels, alpha in the top byte).
    virtual int LoadImageData(const char16_t* path) = 0;
    virtual int CreateImageData(int width, int height) = 0;
    virtual bool AddImageDataRef(int id) = 0;
    virtual bool ReleaseImageData(int id) = 0;
    virtual uint32_t* GetImageDataPixels(int id) = 0;
    virtual void UnlockImageDataPixels(int id) = 0;
    virtual bool GetImageDataSize(int id, int* width, int* height) = 0;
    virtual bool CopyImageDataRect(int dst, int src, int srcX, int srcY, int dstX, int dstY, int dstW, int dstH) = 0;
    virtual bool CopyImageData(int dst, int src, int srcX, int srcY) = 0;
    virtual bool SaveImageData(int id, const char16_t* path) = 0;

    // Images (GPU).
    virtual int CreateImage(int imageDataId, int flags) = 0;
    virtual int CreateImage(const char16_t* path, int flags) = 0;
    virtual bool UpdateImage(int imageId, int imageDataId) = 0;
    virtual bool AddImageRef(int id) = 0;
    virtual bool ReleaseImage(int id) = 0;
    virtual bool GetImageSize(int id, int* width, int* height) = 0;
    virtual int GetImageFlags(int id) = 0;

    // Colour and drawing.
    virtual void SetColor(int r, int g, int b, int a) = 0;
    virtual void SetColorRGB(int r, int g, int b) = 0;
    virtual void SetColorPacked(uint32_t argb) = 0;
    virtual void GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) = 0;
    virtual void Reserved55() = 0;
    virtual void DrawPoint(float x, float y) = 0;
    virtual void DrawPointColored(float x, float y, uint32_t argb) = 0;
    virtual void DrawLine(float x1, float y1, float x2, float y2) = 0;
    virtual void DrawLineColored(float x1, float y1, uint32_t argb1, float x2, float y2, uint32_t argb2) = 0;
    virtual void DrawImage(int image, float x, float y, int flip) = 0;
    virtual void DrawImageRect(int image, float x, float y, int srcX, int srcY, int srcW, int srcH, int flip) = 0;
    virtual void DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                             float originY, int flip) = 0;
    virtual void DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip) = 0;
    virtual void DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                                 float originY, int srcX, int srcY, int srcW, int srcH, int flip) = 0;
    virtual void DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int srcX,
                                      int srcY, int srcW, int srcH, int flip) = 0;
    virtual void SetClipRect(int x, int y, int w, int h) = 0;

    // Materials.
    virtual void SetMaterial(int material) = 0;
    virtual int GetMaterial() = 0;
    virtual int CreateMaterial() = 0;
    virtual void SetMaterialBlend(int material, int sourceFactor, int destinationFactor) = 0;

    // Cursor.
    virtual void SetCursorCustom(int imageDataId, uint8_t hotX, uint8_t hotY) = 0;
    virtual bool HasCustomCursor() = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual bool IsCursorShown() = 0;
    virtual int ScreenCapture() = 0;

    // Triangles, quads and batches.
    virtual void DrawTriangle(const float* xs, const float* ys) = 0;
    virtual void DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us,
                                      const float* vs) = 0;
    virtual void DrawQuad(const float* xs, const float* ys) = 0;
    virtual void DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) = 0;
    virtual void DrawTriangleColored(const float* xs, const float* ys, const uint32_t* colors) = 0;
    virtual void DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float* us,
                                             const float* vs, const uint32_t* colors) = 0;
    virtual void DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors) = 0;
    virtual void DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                         const uint32_t* colors) = 0;
    virtual void DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount,
                                  const uint16_t* indices, uint16_t indexCount) = 0;
    virtual int GetMaxTextureSize(int* width, int* height) = 0;
    virtual void DebugOutput(const char16_t* text) = 0;
    virtual void Reserved87() = 0;

    // Sound samples and channels.
    virtual int LoadSound(const char16_t* fileName) = 0;
    virtual void ReleaseAllSounds() = 0;
    virtual bool ReleaseSound(int sample) = 0;
    virtual void PlaySound(int sample) = 0;
    virtual int CreateSoundChannel(int sample) = 0;
    virtual bool ReleaseSoundChannel(int channel) = 0;
    virtual void PlaySoundChannel(int channel, float volume, bool autoRelease) = 0;
    virtual void StopSoundChannel(int channel) = 0;
    virtual bool IsSoundChannelPlaying(int channel) = 0;
    virtual void SetSoundChannelVolume(int channel, float volume) = 0;
    virtual float GetSoundChannelVolume(int channel) = 0;
    virtual void SetSoundChannelPan(int channel, float pan) = 0;
    virtual float GetSoundChannelPan(int channel) = 0;
    virtual void SetSoundVolume(float volume) = 0;
    virtual float GetSoundVolume() = 0;

    // Music.
    virtual int LoadMusic(const char16_t* fileName) = 0;
    virtual void ReleaseAllMusic() = 0;
    virtual bool ReleaseMusic(int music) = 0;
    virtual void PlayMusic(int music, float startSeconds, bool loop) = 0;
    virtual void StopMusic(int music) = 0;
    virtual void PauseMusic(int music) = 0;
    virtual void ResumeMusic(int music) = 0;
    virtual bool IsMusicPlaying(int music) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void SetMusicTrackVolume(int music, float volume) = 0;
    virtual float GetMusicVolume() = 0;
    virtual float GetMusicTrackVolume(int music) = 0;
    virtual void SlideMusicVolume(int music, float target, float seconds) = 0;
    virtual void SetMusicPosition(int music, float seconds) = 0;
    virtual float GetMusicPosition(int music) = 0;
    virtual float GetMusicLength(int music) = 0;

    // Input devices (EngineInputDevice kinds).
    virtual bool HasInputDevice(int kind) = 0;
    virtual bool EnableInputDevice(int kind) = 0;
    virtual bool DisableInputDevice(int kind) = 0;
    virtual bool IsInputDeviceEnabled(int kind) = 0;

    // Events.
    virtual bool PollEvent(Tarnex::EngineEvent* out) = 0;
    virtual void PostEvent(const Tarnex::EngineEvent* event) = 0;

    // Files (handles of open files; mode 0 write, 1 read, 2 append; seek origin 0 start,
    // 1 current, 2 back from the end).
    virtual int OpenFile(const char16_t* path, int mode) = 0;
    virtual bool GetFileDateTime(const char16_t* path, EngineDate* date, EngineTime* time) = 0;
    virtual bool CloseFile(int handle) = 0;
    virtual int SeekFile(int handle, int32_t offset, int origin) = 0;
    virtual uint32_t ReadFile(int handle, void* buffer, int itemSize, int itemCount) = 0;
    virtual uint32_t WriteFile(int handle, const void* buffer, int itemSize, int itemCount) = 0;
    virtual bool IsEndOfFile(int handle) = 0;
    virtual uint32_t GetFileSize(int handle) = 0;
    // Removes a file, an empty folder or a link (never what the link points at).
    virtual bool DeleteFile(const char16_t* path) = 0;
    virtual bool FileCopy(const char16_t* from, const char16_t* to) = 0;
    // kind 0 files, 1 folders, 2 both.
    virtual const char16_t* FindFileFirst(const char16_t* pattern, int kind) = 0;
    virtual const char16_t* FindFileNext() = 0;
    virtual void FindFileClose() = 0;
    virtual bool AddPack(const char16_t* path, const char* password = nullptr) = 0;
    virtual bool IsFileExist(const char16_t* path) = 0;
    virtual bool IsFileExistInFS(const char16_t* path) = 0;
    virtual void GetProgramPath(std::u16string& out) = 0;
    virtual const char* GetSystemLanguage() = 0;
    virtual int Utf8ToWide(const char* source, char16_t* target, int capacity) = 0;
    virtual int WideToUtf8(const char16_t* source, char* target, int capacity) = 0;
    virtual void ShowWebPage(const char* address) = 0;
    virtual void Reserved146(int a, int b, int c) = 0;
    virtual void Reserved147(int a, int b, int c, int d, int e, int f, int g) = 0;
    virtual const char* GetDeviceModel() = 0;

    // Operations that do nothing on this platform (rate requests, store and device features of
    // other platforms); each answers the value shown.
    virtual void Reserved149(int a, int b, int c, int d) = 0;
    virtual void Reserved150(const char16_t* title, const char16_t* text, const char16_t* button) = 0;
    virtual void Reserved151(int a) = 0;
    virtual void Reserved152(int a) = 0;
    virtual void Reserved153(int a) = 0;
    virtual void Reserved154(int a) = 0;
    virtual void Reserved155(int a) = 0;
    virtual void Reserved156(int a) = 0;
    virtual void Reserved157(int a) = 0;
    virtual void Reserved158() = 0;
    virtual void Reserved159(int a) = 0;
    virtual int Reserved160() = 0;
    virtual int Reserved161() = 0;
    virtual int Reserved162(int a, int b) = 0;
    virtual int Reserved163(int a) = 0;
    virtual void Reserved164(int a) = 0;
    virtual int Reserved165() = 0;
    virtual int Reserved166() = 0;
    virtual int Reserved167(int a, int b) = 0;

    // Inner lifecycle operations.
    virtual void InitEngine() = 0;
    virtual void RunLoop() = 0;
    virtual void UpdateFrame() = 0;
    virtual void RenderFrame() = 0;
    virtual void DoRequestShutdown() = 0;
    virtual void Shutdown() = 0;
    // Integer state ENG_EXTRA_VALUE reads and writes through these two.
    virtual int GetExtraValue() = 0;
    virtual void SetExtraValue(int value) = 0;
    // Called once per update step after the update callback.
    virtual void UpdateHook() = 0;
    virtual void DrawDebugOverlay() = 0;
    virtual bool IsFullscreenOnly() = 0;
    virtual bool UsesDesktopResolution() = 0;

    // Folders and file facts through the file layer, so that nothing above the engine asks the
    // system about a path itself: the engine lower-cases paths, finds names whatever their
    // letter case, and keeps folder listings that must hear of every change.
    // Creates one folder; its parent must exist. False when it cannot (it exists already, say).
    virtual bool MakeFolder(const char16_t* path) = 0;
    // Fills info for an existing file or folder, on disk or in a pack; false when there is none.
    virtual bool GetFileInfo(const char16_t* path, EngineFileInfo* info) = 0;
    // The one way to replace a saved file, so that a crash or a power cut at any moment leaves
    // either the whole old file or the whole new one under path:
    // the caller writes the new content to temp (path + ".tmp" by convention) and closes it with
    // every write checked; then this forces temp to the disk, keeps the old file as backup (a
    // hard link made before the replace, or a rename where the disk has no links; never a copy),
    // renames temp over path (atomic) and forces the folder to the disk. backup may be null or
    // empty: no old file is kept. True when path holds the new file on the disk; a backup that
    // could not be kept is logged and does not fail the replace. False, logged, when path was not
    // replaced (path then holds the old file and temp is left for the caller to delete) or the
    // folder could not be forced to the disk. Files in packs are never replaced.
    virtual bool ReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup) = 0;
    // ReplaceFile split in two, so that a save's disk work leaves the frame: the engine finds
    // the three names on disk now (on the main thread, making temp's folder as a write opens
    // it), and the task answered writes the bytes to temp and replaces path with it, touching
    // nothing of the engine, so that it may run on another thread. Empty when the engine cannot
    // (no disk, a path in a pack): the caller then writes and replaces on its own thread.
    virtual DetachedReplace PrepareReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup)
    {
        (void)temp, (void)path, (void)backup;
        return {};
    }

    // The debug console ("-console": the terminal the program was started from). The next key
    // typed into it, without waiting and without echo, Enter as 13; 0 when no key is waiting or
    // there is no console.
    virtual int ConsoleReadKey() = 0;
    // Writes the text to the console where the cursor stands, without a line end; 0 when there
    // is no console or the write failed.
    virtual int ConsoleWriteText(const char16_t* text) = 0;

    // Many quads of one image in one call, as a particle effect draws its particles: the same as
    // drawing them one after another with SetColor and DrawQuadTextured, where a quad's colour
    // is set when it differs from the colour of the quad before it in the call (the first quad's
    // always), so that the current colour is the last quad's afterwards (unchanged for none).
    // The engine looks the image and its batch up once for the whole run rather than once per
    // quad. A count of 0 or less, or null quads, draws nothing.
    virtual void DrawQuadsTextured(int image, const TexturedQuad* quads, int count)
    {
        if (!quads)
            return;
        for (int i = 0; i < count; ++i)
        {
            const TexturedQuad& q = quads[i];
            if (i == 0 || q.color != quads[i - 1].color)
                SetColor(int((q.color >> 16) & 0xFF), int((q.color >> 8) & 0xFF), int(q.color & 0xFF),
                         int(q.color >> 24));
            DrawQuadTextured(q.xs, q.ys, image, q.us, q.vs);
        }
    }
};

// The process's engine, or null before the program's entry function created it.
IEngine* GetEngine();
