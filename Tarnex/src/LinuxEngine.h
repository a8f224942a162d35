// The engine of this platform: the SDL platform module, POSIX services, the command line from the
// program's arguments, the disk provider, the debug console on the terminal, and the process's
// engine singleton.
#pragma once

#include "Tarnex/src/AbstractEngine.h"

namespace Tarnex
{
class LinuxEngine : public AbstractEngine
{
public:
    // Builds the engine and runs its start-up (log, IO, graphics, audio, packs).
    LinuxEngine(int argc, const char* const* argv);

    // Creates the process's engine once; later calls do nothing.
    static void Create(int argc, const char* const* argv);
    // The process's engine, or null before Create.
    static LinuxEngine* Instance();

    // The command line as one text: the arguments joined by spaces, each that holds a space,
    // a tab or a quote (or is empty) in double quotes.
    static std::u16string JoinCommandLine(int argc, const char* const* argv);

    using AbstractEngine::GetState;
    using AbstractEngine::SetState;
    // Bool state ENG_CONSOLE opens and closes the debug console.
    void SetState(EngineBoolState id, bool value) override;
    // Integer state ENG_DEVICE_SUBCLASS reads 0 on this platform.
    int GetState(EngineIntState id) override;
};
} // namespace Tarnex
