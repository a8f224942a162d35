// Fuzz target: the command line as the game receives it: arguments (split at zero bytes) joined
// into the engine's command-line text, then split into options by the application base.
#include "Tarnex/src/LinuxEngine.h"
#include "framework/engGameApp.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using fuzzsupport::Check;

void CheckOptions(const std::u16string& line)
{
    const std::vector<engGameApp::CommandLineOption> options = engGameApp::ParseCommandLine(line);
    size_t pieces = 0;
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] != u' ' && (i == 0 || line[i - 1] == u' '))
            ++pieces;
    // Every piece but the program path is one option; no option holds a blank, no name a colon.
    Check(options.size() == (pieces > 0 ? pieces - 1 : 0));
    for (const engGameApp::CommandLineOption& option : options)
    {
        Check(option.name.find(u' ') == std::u16string::npos && option.value.find(u' ') == std::u16string::npos);
        Check(option.name.find(u':') == std::u16string::npos);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[i]));
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    CheckOptions(Tarnex::LinuxEngine::JoinCommandLine(static_cast<int>(arguments.size()), argv.data()));
    // The same bytes taken as 16-bit units: the engine state may hold any text.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    CheckOptions(units);
    return 0;
}
