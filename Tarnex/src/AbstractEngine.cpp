// The engine with its file system, asset cache and platform module.
#include "Tarnex/src/AbstractEngine.h"

#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/FileSystem.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Platform/IModule.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Resource/AssetCache.h"
#include "Tarnex/src/Sound/EngineSound.h"

namespace Tarnex
{
AbstractEngine::AbstractEngine(const ModuleMaker& makeModule)
{
    // The order matters: the cache is built on the file system, and the file operations take both.
    m_fileSystem = std::make_shared<FileSystem>();
    m_assetCache = std::make_shared<AssetCache>(m_fileSystem, std::make_shared<ProxyLogger>(u"[Cache] ", m_rootLogger));
    m_fileOps = std::make_shared<EngineFileOps>(m_fileSystem, m_assetCache, m_resources, m_rootLogger);
    // An empty maker would throw if called, so it counts as having no module. The engine then
    // keeps its file services, but looper, timer and platform are not created here.
    m_module = makeModule ? makeModule(m_rootLogger) : nullptr;
    if (!m_module)
        return;
    m_looper = m_module->CreateLooper(m_eventQueue);
    m_timer = m_module->CreateTimer();
    m_platform = m_module->CreatePlatform();
}

AbstractEngine::~AbstractEngine()
{
    // Objects of the platform library must not outlive the library itself.
    ReleaseRender();
    m_window.reset();
    m_sound.reset();
    m_module.reset();
}

// Fails at once without graphics or a module. Without a window it still calls AttachRenderSystem,
// passing a null system, and that call decides the result.
bool AbstractEngine::CreateRender()
{
    if (!m_graphics || !m_module)
        return false;
    m_graphics->LogSupportedRenderers(m_module->GetSupportedRenderers());
    std::shared_ptr<IRenderSystem> system;
    if (m_window)
    {
        RenderOptions options;
        options.backBufferCount = 2;
        options.headlessPixels = m_headlessPixels ? 1 : 0;
        // The mask keeps the low 8 bits of the video flags, so 0x1234 is passed as 0x34 and higher
        // flags do not reach the module.
        system = m_module->CreateRenderSystem(*m_window, uint8_t(m_graphics->Video().VideoFlags() & 0xFF), m_rendererId,
                                              options, m_profiler,
                                              std::make_shared<ProxyLogger>(u"[Render] ", m_rootLogger));
    }
    return m_graphics->AttachRenderSystem(std::move(system));
}

void AbstractEngine::CreateAudioSystem()
{
    if (!m_sound || !m_module)
        return;
    // The sound service's own logger is passed here, not a new proxy of the root logger as for
    // rendering.
    std::shared_ptr<IAudioSystem> system = m_module->CreateAudioSystem(m_sound->Logger());
    // The line above says why, in the audio system's terms; this one says what it means.
    if (!system && m_sound->Logger())
        m_sound->Logger()->Info(u"No sound output: the game runs without sound");
    // A null system is handed over too, so the sound service gets the outcome either way. The move
    // leaves the local pointer empty, which is why the check for null comes first.
    m_sound->SetAudioSystem(std::move(system));
}
} // namespace Tarnex
