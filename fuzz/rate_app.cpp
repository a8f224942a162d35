// Fuzz target: the rate-prompt settings "rateApp.xml" in the user folder. The input is the file,
// read as at the first language set-up; a reset for another version tries to save (writes fail
// in the fuzz engine, which the save must survive).
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "framework/engRateApp.h"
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
    s_engine->files.clear();
    s_engine->files[std::u16string(MemoryFileEngine::kUserFolder) + u"rateApp.xml"] =
        std::string(reinterpret_cast<const char*>(data), size);

    engRateApp rate;
    rate.Load();
    // A refusal for good hides the postponement.
    if (rate.IsNever() && rate.HasLaterDate())
        std::abort();
    (void)rate.Save();
    return 0;
}
