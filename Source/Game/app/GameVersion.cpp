// The program's version text.
#include "Source/Game/app/GameVersion.h"

#include "Tarnex/portable/Portable.h"
#include "core/TextFormat.h"
#include "framework/engTextConv.h"

namespace
{
constexpr int kMajor = 1;
constexpr int kMinor = 8;
constexpr int kBuild = 3;

std::string BuildVersionText()
{
    std::string build = std::to_string(kBuild);
    if (build.size() < 3)
        build.insert(0, 3 - build.size(), '0');
    std::string text = "%1.%2.%3%4";
    ReplaceArgInt(text, kMajor);
    ReplaceArgInt(text, kMinor);
    ReplaceArg(text, build);
    ReplaceArg(text, std::string());
    return text;
}
} // namespace

const std::string& FormatVersionString()
{
    static const std::string s_text = BuildVersionText();
    return s_text;
}

std::u16string FormatVersionStringW()
{
    std::u16string wide = engTextConv::Instance()->ToWide(FormatVersionString());
    // The engine's converter answers nothing before the engine exists; the text is plain ASCII,
    // so the portable converter gives the same result.
    if (wide.empty())
        wide = Utf8ToWideString(FormatVersionString());
    return wide;
}
