// Fuzz target: keyed-text files. The input is read as "data/local.xml" and, a second time, as a
// file of "data/local/", through the loading the game runs at start and on a language change;
// then a few lookups. A missing key must give the key itself.
#include "framework/engBaseObject.h"
#include "framework/engLocal.h"
#include "framework/engLog.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        // The log swallows every line while no application runs: the fuzzer's output stays clean.
        engLog::Instance();
        return engine;
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    s_engine->files.clear();
    s_engine->files[u"data/local.xml"] = bytes;
    s_engine->files[u"data/local/more.xml"] = bytes;

    engLocal local;
    local.LoadAll();
    bool found = true;
    const std::u16string missing = local.Localize("NoSuchKeyInAnyFile_9f3", &found);
    if (!found && missing != u"NoSuchKeyInAnyFile_9f3")
        std::abort();
    local.Localize("RateTitle", &found);
    local.Localize("ratetitle", &found);
    return 0;
}
