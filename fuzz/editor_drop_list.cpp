// Fuzz target: a block's drop list as the world editor reads it from the block's "resource"
// attribute and from its clipboard. Every entry has a name; writing the list and reading it back
// settles on the same text.
// fuzz-link: game
#include "Source/Game/editor/EditorQueries.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using fuzzsupport::Check;

std::string Settle(const std::string& text)
{
    std::vector<EditorBlockResource> drops;
    EditorQueries::ParseDropList(drops, text, true);
    return EditorQueries::FormatDropList(drops);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<EditorBlockResource> drops(1);
    EditorQueries::ParseDropList(drops, text, false);
    Check(text.empty() || !drops.empty());
    for (size_t i = 1; i < drops.size(); ++i)
        Check(!drops[i].name.empty() && drops[i].name.find_first_of(",-") == std::string::npos);
    const std::string once = Settle(Settle(text));
    Check(Settle(once) == once);
    return 0;
}
