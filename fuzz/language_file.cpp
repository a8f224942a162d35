// Fuzz target: the text of "lang.txt" as the options window reads it: the result is either the
// current language or a plain code (letters, digits, "_") that the string tables may open files by.
#include "Source/Game/menus/OptionsDialog.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    const std::string current = "english";
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string code = OptionsDialog::ParseLanguageFile(text, current);
    Check(code == current || OptionsDialog::IsPlainLanguageCode(code));
    Check(code == current || code.size() <= size);
    Check(text != "chinese_t" || code == "chinese");
    return 0;
}
