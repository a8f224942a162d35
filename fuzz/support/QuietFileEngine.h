// The engine of the targets that read game files from memory: made once per program, installed
// as the engine, with the core log quiet. Each run puts its input into the files it reads.
#pragma once

#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

namespace fuzzsupport
{
inline MemoryFileEngine* QuietFileEngine()
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietLog);
        return engine;
    }();
    return s_engine;
}
} // namespace fuzzsupport
