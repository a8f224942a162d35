// UTF-8 and wide text conversions over the engine's portable converters.
#include "core/Utf8.h"

#include "Tarnex/portable/Portable.h"

std::string_view WithoutByteOrderMark(std::string_view text)
{
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    return text;
}

WString Utf8ToWide(std::string_view text)
{
    bool ok = false;
    std::u16string wide = Utf8ToWideString(WithoutByteOrderMark(text), &ok);
    return ok ? WString(std::move(wide)) : WString();
}

String WideToUtf8(std::u16string_view text)
{
    bool ok = false;
    std::string narrow = WideToUtf8String(text, &ok);
    return ok ? String(std::move(narrow)) : String();
}
