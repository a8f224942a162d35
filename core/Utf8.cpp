// UTF-8 and wide text conversions over the engine's portable converters.
#include "core/Utf8.h"

#include "Tarnex/portable/Portable.h"

std::string_view WithoutByteOrderMark(std::string_view text)
{
    // The casts matter where char is signed: the byte 0xEF would read as -17 there and never
    // match.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    return text;
}

size_t FirstInvalidUtf8(std::string_view text)
{
    // Reading past the end gives 0, which lies in no continuation range, so a sequence cut off by
    // the end of the text fails without a length check of its own.
    const auto at = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned lead = at(i);
        size_t length = 0;
        unsigned low = 0x80, high = 0xBF; // the range of the first continuation byte
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            // After E0, a second byte below A0 would encode a value under 0x800, which two bytes
            // can hold.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            // After ED, a second byte from A0 up would encode a surrogate: ED A0 80 is U+D800.
            high = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            // The same two limits for four bytes: F0 80 would start an overlong form, and F4 90
            // would start a value above U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return i;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned c = at(i + k);
            if (k == 1 ? c < low || c > high : c < 0x80 || c > 0xBF)
                return i;
        }
        i += length;
    }
    return std::string_view::npos;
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

void WideToUtf8Into(std::u16string_view text, String& out)
{
    out.clear();
    AppendWideAsUtf8(text, out);
}
