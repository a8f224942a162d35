// Fuzz target: a dwarf's skill record at any save version the first two bytes pick, through a
// stream with a read window, among them the layouts that name skills by a 4-byte or an 8-byte hash.
// Every loaded entry points at a definition; what was read is saved in the newest layout, which
// reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/dwarves/Skills.h"
#include "fuzz/support/QuietFileEngine.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

namespace
{
constexpr const char* kDefinitions = R"(<skills>
    <skill name="logger" title="Logger" properties="logger=1"/>
    <skill name="miner" title="Miner" properties="miner=1"/>
    <skill name="Miner" title="Upper miner" properties="miner=2"/>
    <skill name="cook" title="Cook" properties="cook=1"/>
    <skill name="" title="Nameless"/>
</skills>)";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    static const bool s_loaded = [] {
        fuzzsupport::QuietFileEngine()->files[u"data/skills.xml"] = kDefinitions;
        Skills::LoadDefinitions();
        return true;
    }();
    (void)s_loaded;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Skills>(Skills::kDwarfMaximum); },
        [](const Skills& skills) {
            for (const SkillEntry& entry : skills.GetEntries())
                Check(entry.definition != nullptr);
        },
        [](const Skills& skills, const Skills& again) {
            Check(again.GetEntries().size() == skills.GetEntries().size());
        });
    return 0;
}
