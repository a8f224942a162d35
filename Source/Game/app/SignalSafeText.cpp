// Wide text built without allocating.
#include "Source/Game/app/SignalSafeText.h"

namespace
{
// One UTF-16 unit, so Put can write it directly; in UTF-8 it takes three bytes.
constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
} // namespace

void SignalSafeText::Put(char16_t unit)
{
    // The first refused unit sets m_cut, and from then on every unit is dropped until Clear, so
    // the text is always an unbroken beginning of what was appended.
    if (m_cut || m_size >= kCapacity)
        m_cut = true;
    else
        m_units[m_size++] = unit;
}

// Checks neither for surrogates nor for values above 0x10FFFF; Append has rejected both before it
// calls.
void SignalSafeText::PutCodePoint(uint32_t codePoint)
{
    if (codePoint < 0x10000)
    {
        Put(static_cast<char16_t>(codePoint));
        return;
    }
    // A pair is written whole or not at all.
    if (m_size + 2 > kCapacity)
    {
        // With 9999 units held, one is still free. Without the flag a later single unit would fill
        // it and hide the gap.
        m_cut = true;
        return;
    }
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give
    // 0xDE00.
    codePoint -= 0x10000;
    Put(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    Put(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void SignalSafeText::Append(std::string_view utf8)
{
    size_t i = 0;
    while (i < utf8.size() && !m_cut)
    {
        const uint8_t lead = static_cast<uint8_t>(utf8[i]);
        int extra = 0;
        uint32_t codePoint = 0;
        uint32_t minimum = 0;
        if (lead < 0x80)
        {
            Put(lead);
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and above would pass 0x10FFFF,
        // so they fall to the last branch along with stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, codePoint = lead & 0x1F, minimum = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, codePoint = lead & 0x0F, minimum = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, codePoint = lead & 0x07, minimum = 0x10000;
        else
        {
            Put(kReplacement);
            ++i;
            continue;
        }
        // The index of the last byte needed must lie inside the view, so a sequence broken off at
        // the end is never read past it.
        bool valid = i + extra < utf8.size();
        for (int k = 1; valid && k <= extra; ++k)
        {
            const uint8_t next = static_cast<uint8_t>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // The minimum catches overlong forms: E0 80 80 decodes to 0, which is below 0x800.
        if (!valid || codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        {
            Put(kReplacement);
            // Only the lead is skipped, so a good character after a broken sequence survives: E2
            // 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        PutCodePoint(codePoint);
        i += static_cast<size_t>(extra) + 1;
    }
}

void SignalSafeText::Append(std::u16string_view text)
{
    for (size_t i = 0; i < text.size() && !m_cut; ++i)
    {
        // A pair that does not fit whole is left out.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            if (m_size + 2 > kCapacity)
            {
                m_cut = true;
                return;
            }
            Put(text[i]);
            Put(text[++i]);
            continue;
        }
        // An unpaired surrogate is copied unchanged here; EncodeUtf8 replaces it later.
        Put(text[i]);
    }
}

void SignalSafeText::AppendHex(uint64_t value, int minDigits)
{
    // Sixteen digits hold any 64-bit value, and padding stops there too, whatever minDigits asks.
    char16_t digits[16];
    int n = 0;
    do
    {
        // Digits come out lowest first and are put in reverse. 0x1F with minDigits 4 stores F and
        // 1, pads two zeros and gives 001F.
        digits[n++] = u"0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int pad = n; pad < minDigits && pad < 16; ++pad)
        Put(u'0');
    while (n > 0)
        Put(digits[--n]);
}

void SignalSafeText::AppendDecimal(uint64_t value, int minDigits)
{
    // The largest 64-bit value has 20 decimal digits.
    char16_t digits[20];
    int n = 0;
    do
    {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = n; pad < minDigits && pad < 20; ++pad)
        Put(u'0');
    while (n > 0)
        Put(digits[--n]);
}

size_t EncodeUtf8(std::u16string_view text, char* out, size_t capacity)
{
    // There is no room even for the NUL, so out is left untouched.
    if (capacity == 0)
        return 0;
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t codePoint = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            codePoint = kReplacement;
        char bytes[4];
        size_t length = 0;
        if (codePoint < 0x80)
            bytes[length++] = static_cast<char>(codePoint);
        else if (codePoint < 0x800)
        {
            bytes[length++] = static_cast<char>(0xC0 | (codePoint >> 6));
            bytes[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint < 0x10000)
        {
            bytes[length++] = static_cast<char>(0xE0 | (codePoint >> 12));
            bytes[length++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        else
        {
            bytes[length++] = static_cast<char>(0xF0 | (codePoint >> 18));
            bytes[length++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            bytes[length++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        // n never passes capacity - 1, which keeps a byte for the NUL. Encoding ends at the first
        // character that does not fit, even if a shorter one follows.
        if (n + length > capacity - 1)
            break;
        for (size_t k = 0; k < length; ++k)
            out[n++] = bytes[k];
    }
    out[n] = 0;
    return n;
}
