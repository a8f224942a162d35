// The engine with its file system, asset cache and platform module (looper, timer, platform).
#include "Tarnex/src/AbstractEngine.h"

#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/FileSystem.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Platform/SDL2/SDL2Module.h"
#include "Tarnex/src/Resource/AssetCache.h"

namespace Tarnex
{
AbstractEngine::AbstractEngine()
{
    m_fileSystem = std::make_shared<FileSystem>();
    m_assetCache = std::make_shared<AssetCache>(m_fileSystem, std::make_shared<ProxyLogger>(u"[Cache] ", m_rootLogger));
    m_fileOps = std::make_shared<EngineFileOps>(m_fileSystem, m_assetCache, m_resources, m_rootLogger);
    m_module = std::make_shared<SDL2Module>(std::make_shared<ProxyLogger>(u"[SDL] ", m_rootLogger));
    m_looper = m_module->CreateLooper(m_eventQueue);
    m_timer = m_module->CreateTimer();
    m_platform = m_module->CreatePlatform();
}

AbstractEngine::~AbstractEngine()
{
    // SDL objects must not outlive SDL itself.
    ReleaseRender();
    m_window.reset();
    m_sound.reset();
    m_module.reset();
}
} // namespace Tarnex
