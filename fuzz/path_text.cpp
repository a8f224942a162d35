// Fuzz target: path normalisation (engine paths and the path helpers) and the UTF-8 / UTF-16 /
// UTF-32 text conversions, fed with names as they arrive from packs, mods and saves. Beside the
// sanitizers it checks the invariants the file layer relies on.
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/Path.h"
#include "core/PathUtils.h"
#include "core/Utf8.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
using fuzzsupport::Check;

// A normalised engine path has no backslash, no empty, "." or ".." component and no trailing
// separator.
void CheckEnginePath(const Tarnex::Path& path)
{
    const std::u16string& text = path.Text();
    Check(text.find(u'\\') == std::u16string::npos);
    Check(text.find(u"//") == std::u16string::npos);
    Check(text.empty() || text.back() != u'/');
    Check(path.Hash() == Tarnex::Path::HashText(text));
    Check(!text.empty() || path.Hash() == 0);
    for (const std::u16string& component : Tarnex::Path::Components(path))
        Check(component != u"." && component != u"..");
    // Normalising again changes nothing.
    Check(Tarnex::Path(text).Text() == text);
}

void FuzzWide(std::u16string_view wide)
{
    const Tarnex::Path path(wide);
    CheckEnginePath(path);
    CheckEnginePath(Tarnex::Path::Parent(path));
    CheckEnginePath(Tarnex::Path::Join(path, wide));
    const Tarnex::Path::DirName split = Tarnex::Path::SplitDirName(path);
    CheckEnginePath(split.dir);
    (void)Tarnex::Path::Extension(path);
    (void)Tarnex::Path::FileName(path);

    WString helper(wide);
    PathUtils::Normalize(helper);
    Check(helper.find(u'\\') == std::u16string::npos);
    Check(helper.empty() || helper.back() != u'/');
    (void)PathUtils::Split(helper);
    (void)PathUtils::Directory(helper);
    (void)PathUtils::ExtensionUtf8(helper);
    (void)PathUtils::RelativeTo(helper, PathUtils::Directory(helper));

    // Wide text that converts to UTF-8 converts back unchanged.
    bool ok = false;
    const std::string narrow = WideToUtf8String(wide, &ok);
    if (ok)
    {
        bool back = false;
        Check(Utf8ToWideString(narrow, &back) == wide && back);
    }
    (void)WideToU32(wide, &ok);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as UTF-8 text, the way names come out of packs and data files.
    const std::string_view narrow(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    const std::u16string wide = Utf8ToWideString(narrow, &ok);
    if (ok)
    {
        bool back = false;
        Check(WideToUtf8String(wide, &back) == narrow && back);
        FuzzWide(wide);
    }
    const std::u32string points = Utf8ToU32(narrow, &ok);
    if (ok)
    {
        bool back = false;
        Check(U32ToUtf8(points, &back) == narrow && back);
    }
    (void)Utf8ToWide(narrow);

    // The same bytes as raw 16-bit units, the way wide names come out of saves.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    FuzzWide(units);
    (void)WideToUtf8(units);
    return 0;
}
