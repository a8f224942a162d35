// The engine's graphics: the render system's set-up, the frame and the render statistics.
#include "Tarnex/src/EngineGraphics.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Platform/IWindow.h"
#include "Tarnex/src/Render/IIndexBuffer.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/IShader.h"
#include "Tarnex/src/Render/IVertexBuffer.h"
#include "Tarnex/src/Resource/ResourceDB.h"

#include <algorithm>
#include <iterator>

namespace Tarnex
{
// Starts and ends the renderer's work around each frame and answers for its statistics. The member
// services are constructed from m_context before this constructor's body fills in its pointers,
// and the methods here read the same context. AttachRenderSystem stores the renderer there with
// its programs and buffers, and ReleaseRender drops them again. Within a frame, BeginFrame clears
// the queue and the cached statistics, drawing adds batches, FlushQueue passes them to the
// renderer and EndFrame closes the frame.
EngineGraphics::EngineGraphics(std::shared_ptr<ILogger> rootLogger, std::shared_ptr<ResourceDB> resources,
                               std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<IPlatform> platform,
                               std::shared_ptr<EventQueue> events)
{
    // Once moved, the parameter is empty, so the proxy below has to be built from the context's
    // copy.
    m_context.rootLogger = std::move(rootLogger);
    // Made here rather than at start-up so that every operation has its log from the start.
    m_context.logger = std::make_shared<ProxyLogger>(u"[Graphics] ", m_context.rootLogger);
    m_context.resources = std::move(resources);
    m_context.fileSystem = std::move(fileSystem);
    m_context.platform = std::move(platform);
    m_context.events = std::move(events);
}

EngineGraphics::~EngineGraphics() = default;

void EngineGraphics::InitGraphics()
{
    m_video.ReadDisplayModes();
    m_context.queue.Reset();
    m_materials.RegisterBuiltins();
}

void EngineGraphics::SetWindow(std::shared_ptr<IWindow> window) { m_context.window = std::move(window); }

void EngineGraphics::LogSupportedRenderers(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        m_context.logger->Info(u"Supported type: " + Utf8ToWideString(name));
}

bool EngineGraphics::AttachRenderSystem(std::shared_ptr<IRenderSystem> renderSystem)
{
    // A null render system is refused before anything is stored, so whatever the context held
    // stays in place.
    if (!renderSystem)
    {
        LogOperation(m_context.logger.get(), kLogError, "create_render", u"Render not created");
        return false;
    }
    m_context.renderSystem = std::move(renderSystem);
    m_context.colorProgram = m_context.renderSystem->CreateShader(kShaderColor);
    m_context.textureProgram = m_context.renderSystem->CreateShader(kShaderTexture);
    m_context.vertexBuffer =
        m_context.renderSystem->CreateVertexBuffer(BufferParams{BufferParams::kResizable, kVertexBufferSize});
    // The index buffer takes its size from the vertex buffer's constant, so changing
    // kVertexBufferSize alters both.
    m_context.indexBuffer =
        m_context.renderSystem->CreateIndexBuffer(BufferParams{BufferParams::kResizable, kVertexBufferSize});
    return true;
}

void EngineGraphics::ReleaseRender()
{
    // Everything that came from the render system is let go before the render system itself. The
    // window is not touched here; SetWindow(nullptr) drops it.
    m_context.queue.Clear();
    m_cursors.Clear();
    m_context.vertexBuffer.reset();
    m_context.indexBuffer.reset();
    m_context.colorProgram.reset();
    m_context.textureProgram.reset();
    m_context.renderSystem.reset();
}

bool EngineGraphics::BeginFrame()
{
    // This refusal comes before the resets, so the queue and statistics stay as they were; the two
    // refusals further down come after them.
    if (!m_context.window || !m_context.renderSystem)
        return false;
    // Emptying both caches makes the next GetRenderStats read the renderer again.
    m_statCounters.reset();
    m_statTextures.reset();
    m_drawing.StartFrame();
    m_context.queue.Reset();
    m_materials.StartFrame();
    // Leaving before the renderer's BeginFrame means that no EndFrame is owed for a minimised
    // window.
    if (m_context.window->GetFlag(kWindowMinimized))
        return false;
    if (!m_context.renderSystem->BeginFrame(0))
        return false;
    // Set on every frame that begins: without an active viewport the default rectangle is sent, so
    // an earlier frame's viewport does not linger.
    ScissorRect scissor;
    if (m_video.IsViewportActive())
    {
        const Viewport& viewport = m_video.GetViewport();
        scissor = {viewport.x, viewport.y, viewport.width, viewport.height, 1};
    }
    m_context.renderSystem->SetViewScissor(scissor);
    return true;
}

void EngineGraphics::FlushQueue()
{
    if (m_context.queue.Batches().empty())
        return;
    // Without a render system the batches are dropped, since the reset below runs either way.
    if (m_context.renderSystem)
        m_context.queue.Flush(*m_context.renderSystem, m_context.vertexBuffer, m_context.indexBuffer);
    m_context.queue.Reset();
    m_materials.ApplyCurrentMaterial();
}

void EngineGraphics::EndFrame()
{
    if (m_context.renderSystem)
        m_context.renderSystem->EndFrame();
}

void EngineGraphics::GetRenderStats(int* counters, int* textures)
{
    // The caller's arrays are left untouched, so they should be zeroed beforehand if they are read
    // regardless.
    if (!m_context.renderSystem)
        return;
    if (!m_statCounters || !m_statTextures)
    {
        const RenderStats stats = m_context.renderSystem->GetStats();
        // The second counter is the number of vertices, worked out from the primitives: 10
        // triangles, 4 lines and 2 points give 2 + 30 + 8 = 40.
        if (!m_statCounters)
            m_statCounters =
                std::array<int, 5>{int(stats.drawCalls), int(stats.points + 3 * stats.triangles + 2 * stats.lines),
                                   int(stats.triangles), int(stats.lines), int(stats.points)};
        if (!m_statTextures)
            m_statTextures = std::array<int, 2>{int(stats.textureMemory), int(stats.textures)};
    }
    // The caller must provide room for five counters and, below, for two texture figures.
    if (counters)
        std::copy(m_statCounters->begin(), m_statCounters->end(), counters);
    if (textures)
        std::copy(m_statTextures->begin(), m_statTextures->end(), textures);
}

void EngineGraphics::GetResourceStats(int* counters)
{
    const ResourceDB* resources = m_context.resources.get();
    if (!counters || !resources)
        return;
    counters[0] = int(resources->Size());
    // The order of this table is the layout of the caller's array: slot 0 holds the total,
    // kTypes[0] goes to slot 1 and kTypes[6] to slot 7, so eight ints are needed.
    static constexpr int kTypes[] = {kResourceImageData,    kResourceImage, kResourceMaterial, kResourceSoundSample,
                                     kResourceSoundChannel, kResourceMusic, kResourceFile};
    for (size_t i = 0; i < std::size(kTypes); ++i)
        counters[i + 1] = resources->CountByType(kTypes[i]);
}

int EngineGraphics::GetMaxTextureSize(int* width, int* height)
{
    // On a 0 answer neither output is written.
    if (!m_context.renderSystem)
        return 0;
    // The renderer gives one limit, which is reported for both directions.
    const int size = m_context.renderSystem->GetMaxTextureSize();
    if (width)
        *width = size;
    if (height)
        *height = size;
    return 1;
}

void EngineGraphics::DebugOutput(const char16_t*)
{
    LogOperation(m_context.logger.get(), kLogError, "DebugOutput", u"Unimplemented");
}
} // namespace Tarnex
