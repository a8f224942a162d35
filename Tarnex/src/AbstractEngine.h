// The engine with its file system, asset cache and platform module (looper, timer, platform).
#pragma once

#include "Tarnex/src/EngineImpl.h"

#include <memory>

namespace Tarnex
{
class SDL2Module;

class AbstractEngine : public EngineImpl
{
public:
    AbstractEngine();
    // The window and the render system go first, then the platform module (which stops SDL),
    // then the members of the engine.
    ~AbstractEngine() override;

protected:
    std::shared_ptr<SDL2Module> m_module;
};
} // namespace Tarnex
