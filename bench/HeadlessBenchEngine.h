// The real engine for benchmarks of drawing: headless (SDL's dummy drivers), running in a fresh
// temporary folder that is both its working folder and its user folder, with an 800 × 600 window
// and the framework pointed at it.
#pragma once

#include "Tarnex/src/LinuxEngine.h"
#include "framework/engBaseObject.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace benchsupport
{
// name becomes part of the folder's name: /tmp/qm_<name>_XXXXXX. beforeStart, when given, runs in
// the folder before the engine starts: the engine keeps the listings of the folders it has looked
// in, so folders and files made by others must be there first.
inline std::unique_ptr<Tarnex::LinuxEngine> StartHeadlessEngine(const std::string& name,
                                                                const std::function<void()>& beforeStart = {})
{
    static const char* const kArgs[] = {"bench"};
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string folder = "/tmp/qm_" + name + "_XXXXXX";
    if (mkdtemp(folder.data()) && chdir(folder.c_str()) == 0)
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    if (beforeStart)
        beforeStart();
    auto engine = std::make_unique<Tarnex::LinuxEngine>(1, kArgs);
    engSetEngine(engine.get());
    engine->Init();
    engine->SetVideoMode(800, 600, 800, 600, true);
    return engine;
}
} // namespace benchsupport
