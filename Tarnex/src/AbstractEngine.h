// The engine with its file system, asset cache and platform module (looper, timer, platform),
// and the render and audio systems the module makes.
#pragma once

#include "Tarnex/src/EngineImpl.h"

#include <functional>
#include <memory>

namespace Tarnex
{
class IModule;

class AbstractEngine : public EngineImpl
{
public:
    // Makes the platform module of the platform the engine runs on, given the root logger.
    using ModuleMaker = std::function<std::shared_ptr<IModule>(const std::shared_ptr<ILogger>& rootLogger)>;

    explicit AbstractEngine(const ModuleMaker& makeModule);
    // The window and the render system go first, then the platform module (which stops the
    // platform library), then the members of the engine.
    ~AbstractEngine() override;

protected:
    // The module's render system for the window, handed to the graphics.
    bool CreateRender() override;
    // The module's audio system, handed to the sound service.
    void CreateAudioSystem() override;

    std::shared_ptr<IModule> m_module;
};
} // namespace Tarnex
