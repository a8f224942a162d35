// The engine's graphics side: video mode and renderer set-up, materials, image data, images,
// the image atlas, the custom cursor, the render queue with the drawing operations and the
// debug overlay. The engine object owns one and forwards its graphics operations to it.
#pragma once

#include "Tarnex/src/Event/EventQueue.h"
#include "Tarnex/src/Graphics/RenderQueue.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/IO/IFileSystem.h"
#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Platform/IPlatform.h"
#include "Tarnex/src/Platform/IWindow.h"
#include "Tarnex/portable/Color.h"
#include "Tarnex/portable/Profiler.h"
#include "Tarnex/portable/Viewport.h"
#include "Tarnex/src/Render/RenderTypes.h"
#include "Tarnex/src/Resource/ImageAtlas.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarnex
{
class IRenderSystem;
class IShader;
class IVertexBuffer;
class ICursor;
class Image;
class ImageData;
class ResourceDB;

class EngineGraphics
{
public:
    // Bits of the video-flags byte: the render system's resolution flags, passed to it as they are.
    static constexpr uint16_t kVideoFullscreen = RenderResolution::kFullscreen;
    static constexpr uint16_t kVideoVsync = RenderResolution::kVSync;
    // Room of the dynamic vertex buffer made with the renderer; it grows when a frame needs more.
    static constexpr int kVertexBufferSize = 20000;

    // Any service may be null; the operations that need a missing one then do nothing.
    EngineGraphics(std::shared_ptr<ILogger> rootLogger, std::shared_ptr<ResourceDB> resources,
                   std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<IPlatform> platform,
                   std::shared_ptr<EventQueue> events);
    ~EngineGraphics();
    EngineGraphics(const EngineGraphics&) = delete;
    EngineGraphics& operator=(const EngineGraphics&) = delete;

    // Start-up, in this order: InitGraphics once while the engine is built; SetWindow once the
    // window exists; CreateRender (or AttachRenderSystem); UpdateRenderMatrix; LoadAtlases.
    void InitGraphics();
    void SetWindow(std::shared_ptr<IWindow> window) { m_window = std::move(window); }
    // Creates the SDL render system for the window on the given render-system back-end id.
    bool CreateRender(int rendererId, std::shared_ptr<IProfiler> profiler);
    // Takes a render system made elsewhere and creates the two programs and the vertex buffer.
    bool AttachRenderSystem(std::shared_ptr<IRenderSystem> renderSystem);
    // Reads every "*.xml" of the atlas folder, unless atlases are switched off.
    void LoadAtlases();
    // Drops the queue's references, the cursors and everything made by the render system. The
    // engine empties the resource registry first, so that no texture outlives its renderer.
    void ReleaseRender();

    // Per rendered frame: BeginFrame (false: skip the frame), the application's drawing,
    // DrawDebugOverlay, FlushQueue, EndFrame.
    bool BeginFrame();
    void FlushQueue();
    void EndFrame();
    // Per update step: follows a window resized by the user; true when the size changed.
    bool FollowWindowSize();
    // Fits the logic size to the window and gives the render system and the event queue the
    // resulting transform.
    void UpdateRenderMatrix();
    void ApplyVideoMode(uint16_t windowWidth, uint16_t windowHeight, uint16_t logicWidth, uint16_t logicHeight,
                        uint16_t flags);

    // Settings that live in the engine's states.
    void SetAtlasesEnabled(bool on) { m_atlasesEnabled = on; }
    bool AtlasesEnabled() const { return m_atlasesEnabled; }
    void SetAtlasFolder(std::u16string_view folder) { m_atlasFolder = Path(folder); }
    const Path& AtlasFolder() const { return m_atlasFolder; }
    void SetDebugDrawFlags(uint32_t flags) { m_debugDrawFlags = flags; }
    // Counters of the frame loop shown by the overlay's frame bars.
    void SetFrameCounters(uint64_t renderedFrames, uint64_t updateFrames)
    {
        m_renderedFrames = renderedFrames;
        m_updateFrames = updateFrames;
    }

    // Views for the engine and for tests.
    uint16_t LogicWidth() const { return m_logicWidth; }
    uint16_t LogicHeight() const { return m_logicHeight; }
    uint16_t WindowWidth() const { return m_windowWidth; }
    uint16_t WindowHeight() const { return m_windowHeight; }
    uint16_t VideoFlags() const { return m_videoFlags; }
    const Viewport& GetViewport() const { return m_viewport; }
    bool IsViewportActive() const { return m_viewportActive; }
    const std::shared_ptr<IRenderSystem>& RenderSystem() const { return m_renderSystem; }
    RenderQueue& Queue() { return *m_queue; }
    const ImageAtlas& Atlas() const { return m_atlas; }
    static const std::vector<std::u16string>& ImageExtensions();
    // The text as a path without a trailing picture extension.
    static Path ResolveImagePath(std::u16string_view text);

    // Engine operations, as the engine interface names them.
    void GetRenderStats(int* counters, int* textures);
    void GetResourceStats(int* counters);
    void SetGraphicsScale(float scale);
    int Reserved26() { return 0; }
    void SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed);
    void SetVideoModeFlags(int width, int height, bool windowed);
    void GetVideoMode(int* width, int* height, int* windowed);
    void GetWindowSize(int* width, int* height, int* windowed);
    void GetDesktopSize(int* width, int* height);
    int GetDisplayModeCount();
    bool GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel);

    int LoadImageData(const char16_t* path);
    int CreateImageData(int width, int height);
    bool AddImageDataRef(int id);
    bool ReleaseImageData(int id);
    uint32_t* GetImageDataPixels(int id);
    void UnlockImageDataPixels(int) {}
    bool GetImageDataSize(int id, int* width, int* height);
    bool CopyImageDataRect(int dst, int src, int srcX, int srcY, int dstX, int dstY, int dstW, int dstH);
    bool CopyImageData(int dst, int src, int srcX, int srcY);
    void SaveImageData(int id, const char16_t* path);

    int CreateImage(int imageDataId, int flags);
    int CreateImage(const char16_t* path, int flags);
    bool UpdateImage(int imageId, int imageDataId);
    bool AddImageRef(int id);
    bool ReleaseImage(int id);
    bool GetImageSize(int id, int* width, int* height);
    int GetImageFlags(int id);

    void SetColor(int r, int g, int b, int a);
    void SetColorRGB(int r, int g, int b);
    void SetColorPacked(uint32_t argb);
    void GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a);
    void Reserved55() {}
    void DrawPoint(float x, float y);
    void DrawPointColored(float x, float y, uint32_t argb);
    void DrawLine(float x1, float y1, float x2, float y2);
    void DrawLineColored(float x1, float y1, uint32_t argb1, float x2, float y2, uint32_t argb2);
    void DrawImage(int image, float x, float y, int flip);
    void DrawImageRect(int image, float x, float y, int srcX, int srcY, int srcW, int srcH, int flip);
    void DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX, float originY,
                     int flip);
    void DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip);
    void DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                         float originY, int srcX, int srcY, int srcW, int srcH, int flip);
    void DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int srcX, int srcY,
                              int srcW, int srcH, int flip);
    void SetClipRect(int x, int y, int w, int h);

    void SetMaterial(int material);
    int GetMaterial() const { return m_currentMaterial; }
    int CreateMaterial();
    void SetMaterialBlend(int material, int sourceFactor, int destinationFactor);
    // Gives the queue the material of the current id (none when the id names no material).
    void ApplyCurrentMaterial();

    void SetCursorCustom(int imageDataId, uint8_t hotX, uint8_t hotY);
    bool HasCustomCursor();
    void ShowCursor(bool show);
    bool IsCursorShown();
    int ScreenCapture();

    void DrawTriangle(const float* xs, const float* ys);
    void DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us, const float* vs);
    void DrawQuad(const float* xs, const float* ys);
    void DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs);
    void DrawTriangleColored(const float* xs, const float* ys, const uint32_t* colors);
    void DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                     const uint32_t* colors);
    void DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors);
    void DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                 const uint32_t* colors);
    void DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount, const uint16_t* indices,
                          uint16_t indexCount);
    int GetMaxTextureSize(int* width, int* height);
    void DebugOutput(const char16_t* text);
    void Reserved87() {}
    void DrawDebugOverlay();

    // On this platform neither the window nor the resolution is forced.
    static constexpr bool IsFullscreenOnly() { return false; }
    static constexpr bool UsesDesktopResolution() { return false; }

private:
    struct CursorEntry
    {
        std::shared_ptr<ICursor> cursor;
        uint8_t hotX = 0, hotY = 0;
    };

    // A picture file (the path, then the path with each picture extension) decoded, or null.
    std::shared_ptr<ImageData> GetImageData(const Path& path, bool alphaMask);
    // The picture combined with its "_"-prefixed alpha mask.
    std::shared_ptr<ImageData> LoadData(const Path& path);
    std::shared_ptr<Image> CreateTextureImage(const ImageData& data, int flags);
    int LoadImageFile(const Path& path, int flags);
    int LoadImageFromAtlas(const Path& path);
    std::shared_ptr<Image> FindImage(int id) const;

    // One image quad: size (w, h), texture corners before the image's transform, and, when
    // rotate is set, the angle, scale and origin about the pivot (x, y).
    void QueueImageQuad(const Image& image, float x, float y, float w, float h, float u0, float v0, float u1,
                        float v1, int flip, bool rotate, float angle, float scaleX, float scaleY, float originX,
                        float originY);
    void QueueTextured(int corners, const float* xs, const float* ys, int image, const float* us, const float* vs,
                       const uint32_t* colors);
    void QueueUntextured(int corners, const float* xs, const float* ys, const uint32_t* colors);

    std::shared_ptr<ILogger> m_rootLogger;
    std::shared_ptr<ILogger> m_logger;
    std::shared_ptr<ResourceDB> m_resources;
    std::shared_ptr<IFileSystem> m_fileSystem;
    std::shared_ptr<IPlatform> m_platform;
    std::shared_ptr<EventQueue> m_events;
    std::shared_ptr<IWindow> m_window;

    uint16_t m_logicWidth = 800;
    uint16_t m_logicHeight = 600;
    uint16_t m_windowWidth = 800;
    uint16_t m_windowHeight = 600;
    uint16_t m_videoFlags = kVideoVsync;
    Viewport m_viewport{0, 0, 800, 600, 1.0f};
    bool m_viewportActive = false;
    std::vector<DisplayMode> m_displayModes;

    std::shared_ptr<IRenderSystem> m_renderSystem;
    std::shared_ptr<IShader> m_colorProgram;
    std::shared_ptr<IShader> m_textureProgram;
    std::shared_ptr<IVertexBuffer> m_vertexBuffer;
    std::unique_ptr<RenderQueue> m_queue;
    std::optional<std::array<int, 5>> m_statCounters;
    std::optional<std::array<int, 2>> m_statTextures;

    // Opaque black until the first frame begins; every frame then starts with opaque white.
    Color m_color{0, 0, 0, 255};
    int m_currentMaterial = 1;
    int m_createdMaterials = 0;

    ImageAtlas m_atlas;
    Path m_atlasFolder{u"gfx_atlas"};
    bool m_atlasesEnabled = true;
    // The image of each atlas page once loaded, by page index; -1 before.
    std::vector<int> m_pageImages;

    std::multimap<int, CursorEntry> m_cursors;

    uint32_t m_debugDrawFlags = 0;
    uint64_t m_renderedFrames = 0;
    uint64_t m_updateFrames = 0;

    // Scratch of DrawBatchIndexed and the overlay, kept so that drawing does not allocate.
    std::vector<RenderVertex> m_batchVertices;
    std::vector<RenderVertex> m_batchPrimitives;
    std::vector<ClipRect> m_overlayClips;
    bool m_badIndexLogged = false;
};
} // namespace Tarnex
