// Fuzz target: the colony's levels "data/char_levels.txt", the experience rules "data/exp.xml"
// and the levels' saved record. The input is cut at its first two zero bytes: the levels text,
// the rules document, then the record. Events and points are counted on what was read; a record
// that is refused changes nothing, and one that is read saves, reads back and saves again to the
// same bytes.
// fuzz-link: game
#include "Source/Game/dwarves/CharLevels.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
MemoryFileEngine* Engine()
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        return engine;
    }();
    return s_engine;
}

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine* engine = Engine();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string parts[2];
    for (std::string& part : parts)
    {
        const size_t cut = rest.find('\0');
        part = std::string(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    engine->files[u"data/char_levels.txt"] = parts[0];
    engine->files[u"data/exp.xml"] = parts[1];
    const std::vector<uint8_t> record(rest.begin(), rest.end());

    CharLevels* levels = new CharLevels();
    for (const char* command : {"kill_monster", "build_block", "crash_block", ""})
        for (int32_t value : {-1, 0, 3, 1000})
            levels->AddExperience(command, value, 1.5f);
    levels->AddPoints(7);
    (void)levels->GetBar();
    levels->ApplyNetMessage(record.data(), std::min<size_t>(record.size(), CharLevels::kNetMessageBytes));

    testsupport::MemoryByteStream before;
    Check(levels->SaveState(before));
    testsupport::MemoryByteStream in(record);
    if (!levels->LoadState(in))
    {
        testsupport::MemoryByteStream after;
        Check(levels->SaveState(after));
        Check(after.Bytes() == before.Bytes());
    }
    else
    {
        testsupport::MemoryByteStream first;
        Check(levels->SaveState(first));
        first.Rewind();
        Check(levels->LoadState(first));
        testsupport::MemoryByteStream second;
        Check(levels->SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    CharLevels::ReleaseInstance();
    return 0;
}
