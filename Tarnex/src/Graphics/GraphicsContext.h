// What the engine's graphics services share: the engine services they draw on, the window and
// the render system once they exist, and the frame's render queue.
#pragma once

#include "Tarnex/src/Graphics/RenderQueue.h"

#include <memory>

namespace Tarnex
{
class EventQueue;
class IFileSystem;
class IIndexBuffer;
class ILogger;
class IPlatform;
class IRenderSystem;
class IShader;
class IVertexBuffer;
class IWindow;
class ResourceDB;

struct GraphicsContext
{
    // Any service may be null; the operations that need a missing one then do nothing.
    std::shared_ptr<ILogger> rootLogger;
    // "[Graphics] " over the root logger.
    std::shared_ptr<ILogger> logger;
    std::shared_ptr<ResourceDB> resources;
    std::shared_ptr<IFileSystem> fileSystem;
    std::shared_ptr<IPlatform> platform;
    std::shared_ptr<EventQueue> events;
    std::shared_ptr<IWindow> window;
    // The render system with its two programs and the vertex and index buffers the queue is
    // flushed into (the index buffer may be null: the render system then takes the indices
    // with each draw).
    std::shared_ptr<IRenderSystem> renderSystem;
    std::shared_ptr<IShader> colorProgram;
    std::shared_ptr<IShader> textureProgram;
    std::shared_ptr<IVertexBuffer> vertexBuffer;
    std::shared_ptr<IIndexBuffer> indexBuffer;
    RenderQueue queue;
};
} // namespace Tarnex
