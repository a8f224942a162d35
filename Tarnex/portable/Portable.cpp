// The engine's portable runtime layer.
#include "Tarnex/portable/Portable.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

// Supplies the engine's runtime helpers: memory, number parsing, text comparison and copying,
// bounded formatting, time, a random state and conversions between UTF-8, UTF-16 and UTF-32. The
// narrow and wide text functions share templates. Wide formatting gathers its result in a string,
// takes numbers from the C library and narrow text from the UTF-8 conversion, and copies to the
// caller's buffer only when all of it fits. The conversions rest on DecodeUtf8At and AppendUtf8
// and refuse malformed input as a whole instead of replacing parts of it.
void* EngMalloc(size_t size) { return std::malloc(size); }
void EngMemCopy(void* target, const void* source, size_t size)
{
    // memcpy requires valid pointers even for 0 bytes, so an empty copy skips the call and may
    // pass null.
    if (size)
        std::memcpy(target, source, size);
}
void EngFree(void* block) { std::free(block); }
// The mask keeps the range at 0 to 32767 on platforms whose RAND_MAX is larger.
int EngRand() { return std::rand() & 0x7FFF; }
void EngSrand(unsigned seed) { std::srand(seed); }

// Null and text without a leading number both give 0. The decimal point that strtod accepts
// follows the current C locale.
float EngStrToFloat(const char* text) { return text ? static_cast<float>(std::strtod(text, nullptr)) : 0.0f; }
float EngStrToFloatAlt(const char* text) { return text ? static_cast<float>(std::strtold(text, nullptr)) : 0.0f; }
long EngStrToInt(const char* text, int base) { return text ? std::strtol(text, nullptr, base) : 0; }

long EngWcsToInt(const char16_t* text, int base)
{
    if (!text)
        return 0;
    // Only ASCII can be part of a number; anything else ends the parse as wcstol would.
    std::string narrow;
    for (; *text && *text < 0x80; ++text)
        narrow.push_back(static_cast<char>(*text));
    return std::strtol(narrow.c_str(), nullptr, base);
}

namespace
{
// The cast to the unsigned type keeps a byte such as 0xE9 at 233 where char is signed. Only A to Z
// are folded, so the result does not depend on the locale.
template <class C>
unsigned FoldUnit(C c)
{
    unsigned u = static_cast<std::make_unsigned_t<C>>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

// Null sorts before any text and equals only null. An exact comparison gives -1, 0 or 1, a folded
// one the difference of the first differing units: "a" against "C" gives 97 - 99 = -2. Callers
// should rely on the sign alone.
template <class C>
int CompareText(const C* a, const C* b, bool exact)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b)
    {
        unsigned ua = exact ? static_cast<std::make_unsigned_t<C>>(*a) : FoldUnit(*a);
        unsigned ub = exact ? static_cast<std::make_unsigned_t<C>>(*b) : FoldUnit(*b);
        if (ua != ub)
            return exact ? (ua < ub ? -1 : 1) : static_cast<int>(ua) - static_cast<int>(ub);
        if (ua == 0)
            return 0;
    }
}

// Copies up to count units, stopping at the source's terminator or at the end of the room. The
// result is true in each case, also for cut text or a null target, so it does not tell whether
// everything was copied.
template <class C>
bool CopyBounded(C* target, size_t capacity, const C* source, size_t count)
{
    if (!target || capacity == 0)
        return true;
    size_t i = 0;
    // One unit is kept for the terminator: with capacity 4, "abcdef" becomes "abc". A null source
    // gives an empty text.
    if (source)
        for (; i + 1 < capacity && i < count && source[i]; ++i)
            target[i] = source[i];
    target[i] = 0;
    // This writes the buffer's last unit even after a short text, so capacity must not exceed the
    // buffer's real size.
    target[capacity - 1] = 0;
    return true;
}

template <class C>
size_t TextLength(const C* s)
{
    size_t n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

// Malformed UTF-8 converts to an empty string and so leaves an empty target. Text that is too long
// is cut.
void NarrowToWide(const char* s, char16_t* target, size_t capacity)
{
    std::u16string w = Utf8ToWideString(s);
    CopyBounded(target, capacity, w.c_str(), w.size());
}
} // namespace

int EngStrCmp(const char* a, const char* b, bool exact) { return CompareText(a, b, exact); }
int EngWcsCmp(const char16_t* a, const char16_t* b, bool exact) { return CompareText(a, b, exact); }

bool EngStrCopy(char* target, size_t capacity, const char* source)
{
    // SIZE_MAX as the count leaves the capacity and the source's terminator as the only limits.
    return CopyBounded(target, capacity, source, SIZE_MAX);
}
bool EngWcsCopy(char16_t* target, size_t capacity, const char16_t* source)
{
    return CopyBounded(target, capacity, source, SIZE_MAX);
}
bool EngStrCopyN(char* target, size_t capacity, const char* source, size_t count)
{
    // Unlike strncpy, this always terminates a target that has room, and it does not fill the rest
    // with zeros.
    return CopyBounded(target, capacity, source, count);
}
bool EngWcsCopyN(char16_t* target, size_t capacity, const char16_t* source, size_t count)
{
    return CopyBounded(target, capacity, source, count);
}

// The copy comes from malloc and belongs to the caller, who releases it with EngFree. Null is
// returned for null text and when the allocation fails.
char16_t* EngWcsDup(const char16_t* text)
{
    if (!text)
        return nullptr;
    // The added unit is the terminator, which the memcpy below copies along with the text.
    size_t n = TextLength(text) + 1;
    auto* copy = static_cast<char16_t*>(std::malloc(n * sizeof(char16_t)));
    if (copy)
        std::memcpy(copy, text, n * sizeof(char16_t));
    return copy;
}
size_t EngWcsLen(const char16_t* text) { return TextLength(text); }

// All or nothing: a result that does not fit leaves an empty target and -1, not a cut text.
int EngVsprintf(char* target, size_t capacity, const char* format, va_list args)
{
    if (!target || capacity == 0 || !format)
        return -1;
    int n = std::vsnprintf(target, capacity, format, args);
    // vsnprintf returns the length the whole text needs without its terminator, so n equal to
    // capacity is already too long: "abcd" needs a capacity of 5.
    if (n < 0 || static_cast<size_t>(n) >= capacity)
    {
        target[0] = 0;
        return -1;
    }
    return n;
}

int EngSprintf(char* target, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = EngVsprintf(target, capacity, format, args);
    va_end(args);
    return n;
}

namespace
{
// The length modifiers of a conversion.
enum class ArgSize
{
    kDefault,
    kChar,     // hh
    kShort,    // h: also marks narrow text and characters
    kLong,     // l
    kLongLong, // ll
    kMax,      // j
    kSize,     // z
    kDiff,     // t
    kLongDouble,
};
// The C spelling of each size for the integer conversions, in the order above.
constexpr const char* kIntegerModifiers[] = {"", "hh", "h", "l", "ll", "j", "z", "t", ""};

// One number through the C library's formatting, appended to out (its digits, signs, "inf" and
// the like are ASCII).
template <class T>
bool AppendFormatted(std::u16string& out, const std::string& spec, T value)
{
    // The first call only measures and the second writes. The string has one extra char for the
    // terminator, which resize then drops. T must be the type that the conversion in spec expects,
    // since the value passes through variable arguments.
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n < 0)
        return false;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec.c_str(), value);
    text.resize(static_cast<size_t>(n));
    for (char c : text)
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return true;
}

// Text of a "%s" or "%c": cut to precision units (when one is given), padded with blanks to width.
void AppendPadded(std::u16string& out, std::u16string_view text, int width, int precision, bool leftAlign)
{
    // Precision cuts first and the padding is computed from what is left: "abcdef" with precision
    // 3 and width 5 gives "abc" and two blanks.
    if (precision >= 0 && text.size() > static_cast<size_t>(precision))
        text = text.substr(0, static_cast<size_t>(precision));
    const size_t pad =
        width > 0 && static_cast<size_t>(width) > text.size() ? static_cast<size_t>(width) - text.size() : 0;
    if (!leftAlign)
        out.append(pad, u' ');
    out.append(text);
    if (leftAlign)
        out.append(pad, u' ');
}

// A non-negative decimal number of the format; false when it would not fit an int.
bool ReadDecimal(const char16_t*& p, int& value)
{
    // No digits at all count as 0, so "%.s" has precision 0 and prints nothing.
    value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
    {
        // The bound leaves room for any next digit: 214748363 may still take a 9, giving
        // 2147483639, while a further digit after 214748364 is refused.
        if (value > (0x7FFFFFFF - 9) / 10)
            return false;
        value = value * 10 + (*p - u'0');
    }
    return true;
}

// The wide printf of the original platform: "%s" (and "%ls") take 16-bit wide text, "%hs" and
// "%S" narrow UTF-8 text; "%c" a wide unit, "%hc" and "%C" a narrow one; numbers follow the C
// rules. "%n" and unknown conversions are refused, as the platform's bounded formatting does.
// Nothing longer than limit units is produced.
bool FormatWideArgs(std::u16string& out, size_t limit, const char16_t* format, va_list args)
{
    for (const char16_t* p = format; *p;)
    {
        // Stopping at the limit keeps a long format from growing the string when the result can no
        // longer fit with its terminator.
        if (out.size() >= limit)
            return false;
        if (*p != u'%')
        {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == u'%')
        {
            out += u'%';
            ++p;
            continue;
        }
        // The conversion is rebuilt as a narrow C format with each '*' already replaced by its
        // number: "%-*ld" with the argument 5 becomes "%-5ld".
        std::string spec = "%";
        bool leftAlign = false;
        for (; *p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0'; ++p)
        {
            leftAlign = leftAlign || *p == u'-';
            spec += static_cast<char>(*p);
        }
        int width = -1;
        if (*p == u'*')
        {
            ++p;
            width = va_arg(args, int);
            // By the C rules a negative '*' width means left alignment in the positive width. The
            // smallest int has no positive counterpart and is refused before the negation.
            if (width < 0)
            {
                if (width == std::numeric_limits<int>::min())
                    return false;
                leftAlign = true;
                spec += '-';
                width = -width;
            }
        }
        else if (*p >= u'1' && *p <= u'9' && !ReadDecimal(p, width))
            return false;
        int precision = -1;
        if (*p == u'.')
        {
            ++p;
            if (*p == u'*')
            {
                ++p;
                precision = va_arg(args, int); // a negative one counts as none
            }
            else if (!ReadDecimal(p, precision))
                return false;
        }
        // A width or precision beyond the room left could never fit.
        if ((width > 0 && static_cast<size_t>(width) > limit) ||
            (precision > 0 && static_cast<size_t>(precision) > limit))
            return false;
        // A width of 0, which '*' can supply, is left out because a "0" at this place would be
        // read as the zero-padding flag.
        if (width > 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec += "." + std::to_string(precision);

        ArgSize size = ArgSize::kDefault;
        // The doubled letters are tested before the single ones, or the second letter would be
        // taken for the conversion. p[1] is read only after p[0] matched, so the format's
        // terminator is never passed.
        if (p[0] == u'h' && p[1] == u'h')
            size = ArgSize::kChar, p += 2;
        else if (p[0] == u'h')
            size = ArgSize::kShort, ++p;
        else if (p[0] == u'l' && p[1] == u'l')
            size = ArgSize::kLongLong, p += 2;
        else if (p[0] == u'l')
            size = ArgSize::kLong, ++p;
        else if (p[0] == u'j')
            size = ArgSize::kMax, ++p;
        else if (p[0] == u'z')
            size = ArgSize::kSize, ++p;
        else if (p[0] == u't')
            size = ArgSize::kDiff, ++p;
        else if (p[0] == u'L')
            size = ArgSize::kLongDouble, ++p;

        const char16_t conversion = *p;
        // A format that ends inside a conversion is refused here. Units from 0x80 up would not
        // survive the cast to char below.
        if (conversion == 0 || conversion >= 0x80)
            return false;
        ++p;
        bool ok = true;
        switch (conversion)
        {
        case u'd':
        case u'i':
        {
            // The enum value indexes the modifier table, so a change to the order of ArgSize must
            // be made in both places.
            const std::string full = spec + kIntegerModifiers[static_cast<int>(size)] + static_cast<char>(conversion);
            // Each va_arg must read the type the caller passed, or the arguments after it are
            // misread. Char and short values arrive promoted to int, so the default case reads
            // them, and the modifier in the spec narrows them again.
            switch (size)
            {
            case ArgSize::kLong: ok = AppendFormatted(out, full, va_arg(args, long)); break;
            case ArgSize::kLongLong: ok = AppendFormatted(out, full, va_arg(args, long long)); break;
            case ArgSize::kMax: ok = AppendFormatted(out, full, va_arg(args, intmax_t)); break;
            case ArgSize::kSize:
            case ArgSize::kDiff: ok = AppendFormatted(out, full, va_arg(args, ptrdiff_t)); break;
            default: ok = AppendFormatted(out, full, va_arg(args, int)); break;
            }
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X':
        {
            const std::string full = spec + kIntegerModifiers[static_cast<int>(size)] + static_cast<char>(conversion);
            switch (size)
            {
            case ArgSize::kLong: ok = AppendFormatted(out, full, va_arg(args, unsigned long)); break;
            case ArgSize::kLongLong: ok = AppendFormatted(out, full, va_arg(args, unsigned long long)); break;
            case ArgSize::kMax: ok = AppendFormatted(out, full, va_arg(args, uintmax_t)); break;
            case ArgSize::kSize:
            case ArgSize::kDiff: ok = AppendFormatted(out, full, va_arg(args, size_t)); break;
            default: ok = AppendFormatted(out, full, va_arg(args, unsigned)); break;
            }
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // A float argument arrives promoted to double. Only "L" changes the type read, so
            // "%lf" prints the same as "%f".
            if (size == ArgSize::kLongDouble)
                ok = AppendFormatted(out, spec + "L" + static_cast<char>(conversion), va_arg(args, long double));
            else
                ok = AppendFormatted(out, spec + static_cast<char>(conversion), va_arg(args, double));
            break;
        case u'p': ok = AppendFormatted(out, spec + "p", va_arg(args, void*)); break;
        case u'c':
        case u'C':
        {
            const int value = va_arg(args, int);
            const bool narrow = conversion == u'C' || size == ArgSize::kShort;
            // A narrow character is one byte of UTF-8: only ASCII stands alone.
            if (narrow && (value & 0xFF) >= 0x80)
                return false;
            const char16_t unit = narrow ? static_cast<char16_t>(value & 0x7F) : static_cast<char16_t>(value);
            // The precision is passed as -1, so one given with "%c" has no effect. Only the width
            // and the alignment count.
            AppendPadded(out, std::u16string_view(&unit, 1), width, -1, leftAlign);
            break;
        }
        case u's':
        case u'S':
            if (conversion == u'S' || size == ArgSize::kShort)
            {
                const char* text = va_arg(args, const char*);
                bool converted = false;
                // Malformed UTF-8 fails the whole call, while a null pointer prints as "(null)".
                const std::u16string wide = Utf8ToWideString(text ? text : "(null)", &converted);
                if (!converted)
                    return false;
                AppendPadded(out, wide, width, precision, leftAlign);
            }
            else
            {
                const char16_t* text = va_arg(args, const char16_t*);
                // The view runs to the text's terminator before the precision cuts it, so the
                // argument must be terminated even for "%.3s".
                AppendPadded(out, text ? std::u16string_view(text) : std::u16string_view(u"(null)"), width, precision,
                             leftAlign);
            }
            break;
        default: return false;
        }
        if (!ok)
            return false;
    }
    // Strictly less than the limit, so that the terminator fits as well.
    return out.size() < limit;
}
} // namespace

int EngVswprintf(char16_t* target, size_t capacity, const char16_t* format, va_list args)
{
    if (!target || capacity == 0 || !format)
        return -1;
    std::u16string wide;
    va_list copy;
    // The formatting consumes the copy, so the caller's own list stays at its place.
    va_copy(copy, args);
    const bool ok = FormatWideArgs(wide, capacity, format, copy);
    va_end(copy);
    if (!ok || wide.size() >= capacity)
    {
        target[0] = 0;
        return -1;
    }
    // The length plus 1 takes the terminator along. Until here the target has not been written, so
    // a failure leaves no half text.
    std::memcpy(target, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return static_cast<int>(wide.size());
}

int EngSwprintf(char16_t* target, size_t capacity, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = EngVswprintf(target, capacity, format, args);
    va_end(args);
    return n;
}

bool EngFloatToStr(float value, char* target, size_t capacity)
{
    EngSprintf(target, capacity, "%f", static_cast<double>(value));
    return true;
}

bool EngFloatToWcs(float value, char16_t* target, size_t capacity)
{
    // "%f" writes six decimals, so the largest float takes a sign, 39 digits, a point and 6 more
    // digits, 47 chars in all, and fits.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
    NarrowToWide(buf, target, capacity);
    return true;
}

// Writes the number in a radix from 2 to 36, with lower-case letters for digits above 9. A wrong
// radix or too little room gives false and an empty target.
bool EngIntToStr(long value, char* target, size_t capacity, int radix)
{
    if (!target || capacity == 0)
        return false;
    if (radix < 2 || radix > 36)
    {
        target[0] = 0;
        return false;
    }
    // A negative value is signed in radix 10 and its two's complement bit pattern elsewhere.
    char buf[80];
    size_t n = 0;
    bool negative = radix == 10 && value < 0;
    // Subtracting from 0 in unsigned arithmetic gives the magnitude even of the smallest long,
    // whose negation would overflow. Outside radix 10 only the low 32 bits are written, so -1 in
    // radix 16 gives "ffffffff".
    unsigned long u =
        negative ? 0ul - static_cast<unsigned long>(value)
                 : static_cast<unsigned long>(radix == 10 ? value : static_cast<long>(static_cast<uint32_t>(value)));
    // The body runs at least once so that 0 gives "0". Digits come out lowest first (26 in radix
    // 16 gives 'a', then '1') and are reversed when copied to the target.
    do
    {
        unsigned d = static_cast<unsigned>(u % static_cast<unsigned>(radix));
        buf[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        u /= static_cast<unsigned>(radix);
    } while (u);
    if (negative)
        buf[n++] = '-';
    if (n + 1 > capacity)
    {
        target[0] = 0;
        return false;
    }
    for (size_t i = 0; i < n; ++i)
        target[i] = buf[n - 1 - i];
    target[n] = 0;
    return true;
}

bool EngIntToWcs(long value, char16_t* target, size_t capacity, int radix)
{
    char buf[80];
    // The local buffer holds the longest result in each radix, so only a bad radix fails here.
    if (!EngIntToStr(value, buf, sizeof buf, radix))
    {
        if (target && capacity)
            target[0] = 0;
        return false;
    }
    // The room is checked before the copy because NarrowToWide would cut the number and leave a
    // wrong value.
    if (std::strlen(buf) + 1 > capacity)
    {
        if (target && capacity)
            target[0] = 0;
        return false;
    }
    NarrowToWide(buf, target, capacity);
    return true;
}

// Fills out with local time under the conventions of struct tm: months from 0, years from 1900. A
// time that cannot be converted leaves the freshly reset value.
void EngLocalTime(EngCalendar& out, int64_t time)
{
    out = EngCalendar{};
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return;
    out.sec = tm.tm_sec;
    out.min = tm.tm_min;
    out.hour = tm.tm_hour;
    out.mday = tm.tm_mday;
    out.mon = tm.tm_mon;
    out.year = tm.tm_year;
    out.wday = tm.tm_wday;
    out.yday = tm.tm_yday;
    out.isdst = tm.tm_isdst;
}

int64_t EngTime() { return static_cast<int64_t>(std::time(nullptr)); }

// Wall-clock time, which can jump when the system clock is set, so a difference of two calls is
// not a dependable duration.
int64_t EngMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace
{
// One state for the whole process, starting from the same value in each run. EngRandomSetState
// writes it without locking, so callers on several threads must order their calls themselves.
uint32_t s_engRandomState = 305419896u;
}

float EngRandomFloat() { return EngRandomFloatFrom(s_engRandomState); }

uint32_t EngRandomGetState() { return s_engRandomState; }

void EngRandomSetState(uint32_t state) { s_engRandomState = state; }

// --- text conversions --------------------------------------------------------------------------

namespace
{
// This range is reserved for the halves of UTF-16 pairs, so its values are not characters of their
// own in UTF-8 or UTF-32.
bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Clearing out keeps a caller that ignores ok from using half a conversion. The flag is optional
// and may be null.
template <class Out>
bool Fail(bool* ok, Out& out)
{
    out.clear();
    if (ok)
        *ok = false;
    return false;
}

template <class Out>
Out Done(bool* ok, Out&& out)
{
    if (ok)
        *ok = true;
    return std::move(out);
}

// The caller has checked that c is a valid code point. The lead byte carries the length and the
// top bits, each further byte six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point that begins at text[i], i moved past it; false for a malformed sequence.
bool DecodeUtf8At(std::string_view text, size_t& i, char32_t& c)
{
    unsigned char b = static_cast<unsigned char>(text[i]);
    size_t extra;
    // The smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes
    // to 0, which is below 0x80 and is refused.
    char32_t minimum;
    if (b < 0x80)
    {
        c = b;
        extra = 0;
        minimum = 0;
    }
    else if ((b & 0xE0) == 0xC0)
    {
        c = b & 0x1F;
        extra = 1;
        minimum = 0x80;
    }
    else if ((b & 0xF0) == 0xE0)
    {
        c = b & 0x0F;
        extra = 2;
        minimum = 0x800;
    }
    else if ((b & 0xF8) == 0xF0)
    {
        c = b & 0x07;
        extra = 3;
        minimum = 0x10000;
    }
    else
        return false;
    // The sequence would run past the end of the text.
    if (i + extra >= text.size())
        return false;
    for (size_t k = 1; k <= extra; ++k)
    {
        unsigned char cb = static_cast<unsigned char>(text[i + k]);
        // Each byte after the first must have the form 10xxxxxx. Its low six bits are appended to
        // c.
        if ((cb & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (cb & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || IsSurrogate(c))
        return false;
    // The position moves only on success, so after a failure i still points at the malformed
    // sequence.
    i += extra + 1;
    return true;
}

// The 16-bit units of the valid UTF-8 text (a code point above U+FFFF takes two); false for
// malformed text.
bool WideLengthOfUtf8(std::string_view text, size_t& units)
{
    units = 0;
    size_t i = 0;
    char32_t c = 0;
    while (i < text.size())
    {
        if (!DecodeUtf8At(text, i, c))
            return false;
        units += c >= 0x10000 ? 2 : 1;
    }
    return true;
}

// Writes the units of valid UTF-8 text (checked by WideLengthOfUtf8) to target.
void WriteWideOfUtf8(std::string_view text, char16_t* target)
{
    // The target must have room for the units that WideLengthOfUtf8 counted. No terminator is
    // written.
    size_t i = 0;
    char32_t c = 0;
    while (i < text.size())
    {
        DecodeUtf8At(text, i, c);
        if (c >= 0x10000)
        {
            // The 20 bits left after the subtraction are split between two units: U+1F600 leaves
            // 0xF600 and gives D83D DE00.
            c -= 0x10000;
            *target++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *target++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            *target++ = static_cast<char16_t>(c);
    }
}
} // namespace

std::u32string Utf8ToU32(std::string_view text, bool* ok)
{
    std::u32string out;
    // A code point takes at least one byte, so this room is enough for the whole result.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        char32_t c = 0;
        if (!DecodeUtf8At(text, i, c))
        {
            Fail(ok, out);
            return out;
        }
        out.push_back(c);
    }
    return Done(ok, std::move(out));
}

bool AppendUtf8AsWide(std::string_view text, std::u16string& out)
{
    size_t units = 0;
    // The text is checked and measured before out grows, so malformed input leaves out as it was.
    if (!WideLengthOfUtf8(text, units))
        return false;
    const size_t start = out.size();
    out.resize(start + units);
    WriteWideOfUtf8(text, out.data() + start);
    return true;
}

// Returns the units written with the terminator counted, so empty text gives 1 and 0 is left to
// mean failure: malformed text or too little room, with the target untouched.
size_t Utf8ToWideBuffer(std::string_view text, char16_t* target, size_t capacity)
{
    size_t units = 0;
    if (!WideLengthOfUtf8(text, units) || units + 1 > capacity)
        return 0;
    WriteWideOfUtf8(text, target);
    target[units] = 0;
    return units + 1;
}

bool AppendWideAsUtf8(std::u16string_view text, std::string& out)
{
    // Remembered so that a failure can cut out back to its former content.
    const size_t start = out.size();
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // A high surrogate must be followed at once by a low one. The low one is consumed
            // here, so one met on its own below is an error.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
            {
                out.resize(start);
                return false;
            }
            // Each half gives ten bits: D83D DE00 yields 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
        {
            out.resize(start);
            return false;
        }
        AppendUtf8(out, c);
    }
    return true;
}

std::string U32ToUtf8(std::u32string_view text, bool* ok)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
    {
        // UTF-32 can hold values that are no code points. They must be stopped here because
        // AppendUtf8 would encode them unchecked.
        if (c > 0x10FFFF || IsSurrogate(c))
        {
            Fail(ok, out);
            return out;
        }
        AppendUtf8(out, c);
    }
    return Done(ok, std::move(out));
}

std::string WideToUtf8String(std::u16string_view text, bool* ok)
{
    std::string out;
    out.reserve(text.size());
    if (!AppendWideAsUtf8(text, out))
    {
        Fail(ok, out);
        return out;
    }
    return Done(ok, std::move(out));
}

std::u16string Utf8ToWideString(std::string_view text, bool* ok)
{
    std::u16string out;
    Utf8ToWideInto(text, out, ok);
    return out;
}

// Replaces the content of out, so a caller converting repeatedly can pass the same string again.
// After malformed text out is empty.
bool Utf8ToWideInto(std::string_view text, std::u16string& out, bool* ok)
{
    out.clear();
    if (!AppendUtf8AsWide(text, out))
        return Fail(ok, out);
    if (ok)
        *ok = true;
    return true;
}

// Goes through UTF-8 so that the surrogate checks exist once. A failure of the first step is
// reported here, otherwise the second step sets ok.
std::u32string WideToU32(std::u16string_view text, bool* ok)
{
    bool step = false;
    std::string utf8 = WideToUtf8String(text, &step);
    if (!step)
    {
        std::u32string out;
        Fail(ok, out);
        return out;
    }
    return Utf8ToU32(utf8, ok);
}

// Invalid code points are refused by the step to UTF-8, and the step to UTF-16 makes the surrogate
// pairs.
std::u16string U32ToWide(std::u32string_view text, bool* ok)
{
    bool step = false;
    std::string utf8 = U32ToUtf8(text, &step);
    if (!step)
    {
        std::u16string out;
        Fail(ok, out);
        return out;
    }
    return Utf8ToWideString(utf8, ok);
}

std::u16string CStrToWide(const char* text, bool* ok)
{
    // Null counts as valid empty text, so ok becomes true. A string view must not be made from a
    // null pointer.
    if (!text)
    {
        if (ok)
            *ok = true;
        return {};
    }
    return Utf8ToWideString(text, ok);
}
