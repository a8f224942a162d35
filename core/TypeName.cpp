// Class names from run-time type information.
#include "core/TypeName.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

// Erases the keyword wherever it stands, even inside a longer word, then trims spaces and only
// then drops digits, so "class 12Foo" gives "Foo". A null text gives an empty result.
String StripClassKeyword(const char* text)
{
    std::string s = text ? text : "";
    static constexpr std::string_view kClass = "class";
    size_t pos = 0;
    // The search resumes where the erased text stood, so a "class" that closes up across the gap
    // stays: "clclassass" ends as "class".
    while ((pos = s.find(kClass, pos)) != std::string::npos)
        s.erase(pos, kClass.size());
    for (;;)
    {
        if (!s.empty() && s.back() == ' ')
            s.pop_back();
        else if (!s.empty() && s.front() == ' ')
            s.erase(0, 1);
        else
            break;
    }
    size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9')
        ++digits;
    s.erase(0, digits);
    return String(std::move(s));
}

String TypeNameOf(const std::type_info& type)
{
    // g++ gives the mangled name; the readable form is the demangled one.
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && readable) ? readable : type.name();
    // The demangler allocates its result with malloc, and name already holds a copy. Freeing null
    // after a failure does nothing.
    std::free(readable);
    static constexpr std::string_view kAnon = "(anonymous namespace)::";
    size_t pos;
    while ((pos = name.find(kAnon)) != std::string::npos)
        name.erase(pos, kAnon.size());
    return StripClassKeyword(name.c_str());
}
