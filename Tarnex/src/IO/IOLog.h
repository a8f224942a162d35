// Small text helpers of the file layer's log lines.
#pragma once

#include <string>
#include <string_view>

namespace Tarnex::IOLog
{
// UTF-8 as wide text; bytes that are not UTF-8 (a raw name from an archive) one unit each.
std::u16string Wide(std::string_view utf8);
std::u16string Decimal(long long value);
} // namespace Tarnex::IOLog
