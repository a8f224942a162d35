// The engine's graphics side: the render system's set-up and each frame's begin, flush and end,
// over the services that carry the graphics operations (video mode, materials, image data,
// images, cursor, drawing, debug overlay). The engine object owns one and hands each graphics
// operation to the service that carries it.
#pragma once

#include "Tarnex/src/Graphics/CursorCache.h"
#include "Tarnex/src/Graphics/DebugOverlay.h"
#include "Tarnex/src/Graphics/Drawing.h"
#include "Tarnex/src/Graphics/GraphicsContext.h"
#include "Tarnex/src/Graphics/ImageDataStore.h"
#include "Tarnex/src/Graphics/ImageStore.h"
#include "Tarnex/src/Graphics/MaterialTable.h"
#include "Tarnex/src/Graphics/VideoMode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tarnex
{
class EngineGraphics
{
public:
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
    // window exists; AttachRenderSystem; Video().UpdateRenderMatrix; Images().LoadAtlases.
    void InitGraphics();
    void SetWindow(std::shared_ptr<IWindow> window);
    // Logs the render back ends the platform offers, before the render system is made.
    void LogSupportedRenderers(const std::vector<std::string>& names);
    // Takes the render system the platform made for the window and creates the two programs and
    // the vertex buffer; a missing one is logged and answers false.
    bool AttachRenderSystem(std::shared_ptr<IRenderSystem> renderSystem);
    // Drops the queue's references, the cursors and everything made by the render system. The
    // engine empties the resource registry first, so that no texture outlives its renderer.
    void ReleaseRender();

    // Per rendered frame: BeginFrame (false: skip the frame), the application's drawing,
    // Overlay().DrawDebugOverlay, FlushQueue, EndFrame. BeginFrame resets the frame's drawing
    // state (colour, material, queue) even when it then refuses the frame.
    bool BeginFrame();
    void FlushQueue();
    void EndFrame();

    // The services, each for its own part of the engine's graphics operations.
    VideoMode& Video() { return m_video; }
    const VideoMode& Video() const { return m_video; }
    MaterialTable& Materials() { return m_materials; }
    ImageDataStore& Pictures() { return m_imageData; }
    ImageStore& Images() { return m_images; }
    CursorCache& Cursors() { return m_cursors; }
    Drawing& Draw() { return m_drawing; }
    DebugOverlay& Overlay() { return m_overlay; }

    const std::shared_ptr<IRenderSystem>& RenderSystem() const { return m_context.renderSystem; }
    RenderQueue& Queue() { return m_context.queue; }

    // Engine operations on the render system and the registry, as the engine interface names them.
    void GetRenderStats(int* counters, int* textures);
    void GetResourceStats(int* counters);
    int GetMaxTextureSize(int* width, int* height);
    void DebugOutput(const char16_t* text);

private:
    GraphicsContext m_context;
    VideoMode m_video{m_context};
    MaterialTable m_materials{m_context};
    ImageDataStore m_imageData{m_context};
    ImageStore m_images{m_context, m_imageData};
    CursorCache m_cursors{m_context};
    Drawing m_drawing{m_context, m_video, m_images};
    DebugOverlay m_overlay{m_context, m_video};
    // The render system's statistics, read at most once a frame.
    std::optional<std::array<int, 5>> m_statCounters;
    std::optional<std::array<int, 2>> m_statTextures;
};
} // namespace Tarnex
