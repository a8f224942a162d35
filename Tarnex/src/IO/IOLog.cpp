// Text helpers of the file layer's log lines.
#include "Tarnex/src/IO/IOLog.h"

#include "Tarnex/src/Portable/Portable.h"

namespace Tarnex::IOLog
{
std::u16string Wide(std::string_view utf8)
{
    bool ok = false;
    std::u16string w = Utf8ToWideString(utf8, &ok);
    if (ok)
        return w;
    std::u16string raw;
    for (char c : utf8)
        raw.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return raw;
}

std::u16string Decimal(long long value)
{
    std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}
} // namespace Tarnex::IOLog
