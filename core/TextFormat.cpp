// Placeholder filling, number texts, durations and wide formatting.
#include "core/TextFormat.h"

#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/Utf8.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
// Turns numbers and durations into text and fills numbered placeholders in narrow and wide texts.
// The ReplaceArg functions turn their argument into text where needed and pass it to this one
// template, which fills the lowest number present and stops, so successive calls work through the
// arguments. FormatThousands builds its result with the same functions, and the wide number texts
// are widened from the narrow ones.
template <class S>
S& ReplaceLowest(S& text, const S& value)
{
    using C = typename S::value_type;
    for (int n = 1; n <= 19; ++n)
    {
        S placeholder;
        placeholder.push_back(C('%'));
        if (n >= 10)
            placeholder.push_back(C('0' + n / 10));
        placeholder.push_back(C('0' + n % 10));
        bool replaced = false;
        size_t pos = 0;
        while ((pos = text.find(placeholder, pos)) != S::npos)
        {
            text.replace(pos, placeholder.size(), value);
            // Continue after the inserted value, so a value holding the placeholder stays.
            pos += value.size();
            replaced = true;
        }
        if (replaced)
            break;
    }
    return text;
}

String UnsignedToString(uint64_t value, int radix)
{
    if (radix < 2 || radix > 36)
        return String();
    char buffer[72];
    size_t n = 0;
    // The loop body runs at least once, so 0 gives "0". Digits come out lowest first and are
    // reversed below: 26 in radix 16 yields 'a', then '1', and becomes "1a".
    do
    {
        unsigned d = static_cast<unsigned>(value % static_cast<unsigned>(radix));
        buffer[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= static_cast<unsigned>(radix);
    } while (value);
    String out;
    while (n)
        out.push_back(buffer[--n]);
    return out;
}

// Each byte becomes one 16-bit unit without UTF-8 decoding, so only ASCII text may be passed.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string TwoDigits(int32_t v)
{
    std::u16string s = Widen(IntToString(v, 10));
    if (v < 10)
        s.insert(s.begin(), u'0');
    return s;
}
} // namespace

std::string& ReplaceArg(std::string& text, const std::string& value) { return ReplaceLowest(text, value); }
std::string& ReplaceArgInt(std::string& text, int32_t number) { return ReplaceArg(text, IntToString(number, 10)); }
std::string& ReplaceArgFloat(std::string& text, float number) { return ReplaceArg(text, FloatToText(number)); }
std::u16string& ReplaceArgW(std::u16string& text, const std::u16string& value) { return ReplaceLowest(text, value); }

std::u16string& ReplaceArgIntW(std::u16string& text, int32_t number)
{
    return ReplaceArgW(text, IntToWString(number, 10));
}

String IntToString(int32_t value, int radix)
{
    // Radix 2 needs the most room: 32 digits and the terminating NUL.
    char buffer[40];
    if (!EngIntToStr(value, buffer, sizeof buffer, radix))
        return String();
    return String(buffer);
}

WString IntToWString(int32_t value, int radix) { return WString(Widen(IntToString(value, radix))); }
String UInt32ToString(uint32_t value, int radix) { return UnsignedToString(value, radix); }
String UInt64ToString(uint64_t value, int radix) { return UnsignedToString(value, radix); }

String FloatToText(float value)
{
    char buffer[64];
    // Infinities pass this test too and are printed by "%.0f" below; a NaN fails it and goes to
    // "%f".
    if (std::floor(value) == std::ceil(value))
    {
        // Whole values beyond the 32-bit range are written without a fraction as well.
        if (std::fabs(value) < 2147483648.0f)
            return IntToString(static_cast<int32_t>(value), 10);
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
        return String(buffer);
    }
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return String(buffer);
}

String FormatThousands(int32_t value)
{
    // Negative values also take this path and are written in full, -5000 as "-5000".
    if (value < 1000)
        return IntToString(value, 10);
    int32_t q = value / 1000;
    int32_t h = value % 1000 / 100;
    // The first call fills %1 and leaves %2 as the lowest for the second: 12345 gives q 12 and h
    // 3, so "12.%2k" and then "12.3k". For 1050 h is 0, and the text is "1k".
    std::string text = h == 0 ? "%1k" : "%1.%2k";
    ReplaceArgInt(text, q);
    if (h != 0)
        ReplaceArgInt(text, h);
    return String(text);
}

WString TimeString(int32_t seconds)
{
    std::u16string units[3] = {u"h ", u"m ", u"s"};
    bool found = false;
    WString localized(CoreServices::Localize("TimeString", &found));
    std::vector<WString> parts;
    localized.Split(u',', parts);
    // The localised suffixes are taken only as a full set; with fewer than three parts all the
    // defaults stay.
    if (parts.size() >= 3)
        for (int i = 0; i < 3; ++i)
            units[i] = parts[static_cast<size_t>(i)];

    // With the default suffixes 3725 splits into 1, 2 and 5 and gives "01h 02m ", trailing space
    // included; 65 gives "01m 05s" and 0 gives "00s".
    int32_t h = seconds / 3600;
    int32_t m = seconds % 3600 / 60;
    int32_t s = seconds % 60;
    WString out;
    if (h > 0)
        out += TwoDigits(h) + units[0];
    if (h > 0 || m > 0)
        out += TwoDigits(m) + units[1];
    if (h == 0)
        out += TwoDigits(s) + units[2];
    return out;
}

WString FormatWide(const char16_t* format, ...)
{
    char16_t buffer[4096];
    va_list args;
    va_start(args, format);
    int n = EngVswprintf(buffer, 4096, format, args);
    va_end(args);
    // The buffer's contents are not used after a failure, so callers get the empty text and never
    // a cut one.
    if (n < 0)
    {
        CoreServices::Log(CoreServices::kError, "FormatWide: the formatted text does not fit in 4095 characters");
        return WString();
    }
    return WString(buffer);
}
