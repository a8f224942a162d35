// POSIX locale service.
#include "Tarnex/src/System/PosixLocale.h"

#include "Tarnex/portable/Portable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Tarnex
{
namespace
{
constexpr const char* kDefaultLanguage = "en";
}

std::string PosixLocale::LanguageOfLocaleName(std::string_view name)
{
    // Without any of these separators find_first_of gives npos and substr keeps the whole name, so
    // "de" stays "de".
    size_t end = name.find_first_of("_.@-");
    std::string_view code = name.substr(0, end);
    // "C" has one letter and "POSIX" has five, so both end here and GetLanguageCode falls back to
    // "en".
    if (code.size() < 2 || code.size() > 3)
        return {};
    std::string out;
    for (char c : code)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z')
            return {};
        out.push_back(c);
    }
    return out;
}

std::string PosixLocale::GetLanguageCode()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value && *value)
        {
            std::string code = LanguageOfLocaleName(value);
            // The first variable with a value decides, even when it names no language: LC_ALL=C
            // gives "en" although LANG may hold "de_DE.UTF-8".
            return code.empty() ? kDefaultLanguage : code;
        }
    }
    return kDefaultLanguage;
}

int PosixLocale::Utf8ToWide(const char* source, char16_t* target, size_t capacity)
{
    if (!source || !target)
        return 0;
    // Straight into the target: the log converts every line it is given through here.
    const size_t limit = std::min(capacity, static_cast<size_t>(std::numeric_limits<int>::max()));
    return static_cast<int>(Utf8ToWideBuffer(source, target, limit));
}

int PosixLocale::WideToUtf8(const char16_t* source, char* target, size_t capacity)
{
    if (!source || !target)
        return 0;
    bool ok = false;
    std::string narrow = WideToUtf8String(source, &ok);
    // The terminating zero counts on both sides: "abc" needs a capacity of 4 and returns 4. A text
    // that does not fit is refused whole, with the target left untouched, so it is not cut inside
    // a character.
    if (!ok || narrow.size() + 1 > capacity || narrow.size() + 1 > static_cast<size_t>(std::numeric_limits<int>::max()))
        return 0;
    std::memcpy(target, narrow.data(), narrow.size());
    target[narrow.size()] = 0;
    return static_cast<int>(narrow.size() + 1);
}
} // namespace Tarnex
