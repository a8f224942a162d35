// Fuzz target: the tutorial list and its texts. The input up to the first zero byte is the text
// file (lines of ";" fields), the rest the list's XML document; the texts are read for a language
// the header may or may not name, then the list takes its texts from them. Every record read has
// an arrow type that names a pointer element.
// fuzz-link: game
#include "Source/Game/menus/TutorialDialog.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = std::min(input.find('\0'), input.size());
    TutorialDialog::Clear();
    TutorialDialog::ReadTexts(input.substr(0, split), "english");
    TutorialDialog::ReadTutorials(split < input.size() ? input.substr(split + 1) : std::string_view());
    for (const TutorialInfo& info : TutorialDialog::List())
    {
        Check(info.arrowType >= 0 && static_cast<size_t>(info.arrowType) < TutorialDialog::kPointers.size());
        Check(!info.done);
        TutorialDialog::VoicePath(info.sound);
    }
    TutorialDialog::Clear();
    CoreServices::SetLog(nullptr);
    return 0;
}
