// The user's language from the POSIX locale environment; strict UTF-8 conversions.
#pragma once

#include "Tarnex/src/System/ILocale.h"

#include <string_view>

namespace Tarnex
{
class PosixLocale : public AbstractLocale
{
public:
    // LC_ALL, then LC_MESSAGES, then LANG, the first that is set and not empty; "en" when none
    // names a language (unset, "C", "POSIX").
    std::string GetLanguageCode() override;
    int Utf8ToWide(const char* source, char16_t* target, size_t capacity) override;
    int WideToUtf8(const char16_t* source, char* target, size_t capacity) override;

    // The language part of a locale name ("pt_BR.UTF-8" gives "pt"), lower case; empty when the
    // name does not start with a two or three letter code.
    static std::string LanguageOfLocaleName(std::string_view name);
};
} // namespace Tarnex
