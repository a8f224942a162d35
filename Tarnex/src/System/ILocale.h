// The user's language and the system's UTF-8 conversions.
#pragma once

#include <cstddef>
#include <string>

namespace Tarnex
{
class ILocale
{
public:
    virtual ~ILocale() = default;
    // The ISO 639 code of the user's language, e.g. "en".
    virtual std::string GetLanguageCode() = 0;
    // Zero-terminated UTF-8 into the target (capacity in wide units): the units written
    // including the terminator, or 0 for malformed text, a too small target or a null pointer.
    virtual int Utf8ToWide(const char* source, char16_t* target, size_t capacity) = 0;
    // Zero-terminated wide text into the target (capacity in bytes): the bytes written including
    // the terminator, or 0 on failure.
    virtual int WideToUtf8(const char16_t* source, char* target, size_t capacity) = 0;
};

class AbstractLocale : public ILocale
{
};
} // namespace Tarnex
