// Wide text of fixed capacity that is built without allocating, so that a signal handler can
// format a report; what does not fit is cut, and nothing is appended after a cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class SignalSafeText
{
public:
    // Units of wide text, the report's limit.
    static constexpr size_t kCapacity = 10000;

    void Clear()
    {
        m_size = 0;
        m_cut = false;
    }
    // UTF-8 text; a byte that does not start a valid sequence becomes U+FFFD.
    void Append(std::string_view utf8);
    void Append(std::u16string_view text);
    // Upper-case hexadecimal, padded with zeros to at least minDigits digits.
    void AppendHex(uint64_t value, int minDigits);
    // Decimal, padded with zeros to at least minDigits digits.
    void AppendDecimal(uint64_t value, int minDigits = 1);

    const char16_t* Data() const { return m_units; }
    size_t Size() const { return m_size; }
    std::u16string_view View() const { return std::u16string_view(m_units, m_size); }

private:
    void Put(char16_t unit);
    void PutCodePoint(uint32_t codePoint);

    char16_t m_units[kCapacity];
    size_t m_size = 0;
    bool m_cut = false;
};

// Encodes wide text as UTF-8 into out (at most capacity - 1 bytes, a terminating NUL after them,
// never a sequence cut in two); returns the number of bytes before the NUL. An unpaired surrogate
// becomes U+FFFD.
size_t EncodeUtf8(std::u16string_view text, char* out, size_t capacity);
