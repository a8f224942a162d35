// Fuzz target: a behaviour's inline configuration as data and saves give it, read into the
// behaviour's parameters; and the same text as a configuration file name, which must either be a
// path inside the components folder or be refused.
// fuzz-link: game
#include "Source/Game/objects/GameBehaviour.h"
#include "core/PathUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameBehaviour behaviour;
    behaviour.SetConfigText(text.c_str());
    behaviour.LoadConfig();
    behaviour.LoadConfig();
    for (const String& value : behaviour.GetParams())
        (void)value.size();

    // A name taken as inside never starts at the root and never climbs out with its first part.
    if (PathUtils::IsRelativeInside(text) && (text.empty() || text[0] == '/' || text[0] == '\\' || text == ".." ||
                                              text.rfind("../", 0) == 0 || text.rfind("..\\", 0) == 0))
        std::abort();
    return 0;
}
