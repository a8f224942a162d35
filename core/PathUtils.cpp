// Building, joining and taking apart wide paths.
#include "core/PathUtils.h"

#include "core/CoreServices.h"

#include <unistd.h>

namespace PathUtils
{
namespace
{
// Builds wide paths from parts and takes them apart again. Joining functions go through Append,
// JoinNormalized or JoinParts, which rely on Normalize for the common form with '/' separators and
// no trailing one. The functions that take paths apart look only for '/', so they expect a path
// already in that form. Several of them return UTF-8 text instead of a wide path.
WString Normalized(WString path)
{
    Normalize(path);
    return path;
}

// path + '/' + operand, normalised, with the empty cases every join shares.
WString JoinNormalized(const WString& path, const WString& operand)
{
    if (path.empty())
        return Normalized(operand);
    // Path comes back exactly as passed in here, without being normalised.
    if (operand.empty())
        return path;
    WString out = path;
    out += u'/';
    out += operand;
    return Normalized(std::move(out));
}
} // namespace

// Works in place and returns the same string. Separators are converted first so that trailing
// backslashes are stripped too: "a\b\" becomes "a/b/" and then "a/b".
WString& Normalize(WString& path)
{
    for (char16_t& c : path)
        if (c == u'\\')
            c = u'/';
    while (!path.empty() && path.back() == u'/')
        path.pop_back();
    return path;
}

WString& Append(WString& path, const char16_t* text)
{
    if (!text || !*text)
        return path;
    // An empty path takes the text alone, since a separator put before it would turn a relative
    // text into an absolute path.
    if (path.empty())
        path = text;
    else
    {
        path += u'/';
        path += text;
    }
    return Normalize(path);
}

WString& AppendWide(WString& path, const std::u16string& text) { return Append(path, text.c_str()); }

WString JoinAll(const std::vector<WString>& parts)
{
    WString path;
    for (const WString& part : parts)
        Append(path, part.c_str());
    return Normalize(path);
}

WString JoinAll(std::initializer_list<std::u16string_view> parts)
{
    WString path;
    for (std::u16string_view part : parts)
        Append(path, std::u16string(part).c_str());
    return Normalize(path);
}

// A single-part join, used so that the text gets normalised; null reads as empty.
WString FromWideText(const char16_t* text) { return JoinAll(std::vector<WString>{WString(text ? text : u"")}); }
WString FromWide(const std::u16string& text) { return JoinAll(std::vector<WString>{WString(text)}); }

WString JoinUtf8Wide(std::initializer_list<std::string_view> parts)
{
    std::vector<WString> wide;
    for (std::string_view part : parts)
        wide.push_back(Utf8ToWide(part));
    return JoinAll(wide);
}

WString JoinParts(const std::vector<WString>& parts)
{
    WString path;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        // Normalising each part before the join keeps its trailing separators from doubling the
        // one added below: "a/", "" and "b\" give "a/b".
        WString part = Normalized(parts[i]);
        if (i == 0 || path.empty())
            path = part;
        else if (!part.empty())
        {
            path += u'/';
            path += part;
        }
    }
    return path;
}

WString Combine(const WString& path, const std::string& utf8) { return JoinNormalized(path, Utf8ToWide(utf8)); }
WString JoinWide(const WString& path, const char* utf8) { return JoinNormalized(path, Utf8ToWide(utf8 ? utf8 : "")); }
WString CombineWide(const WString& path, const std::u16string& operand)
{
    return JoinNormalized(path, WString(operand));
}

WString CombineWideText(const WString& path, const char16_t* operand)
{
    return JoinNormalized(path, WString(operand ? operand : u""));
}

WString CombineRaw(const WString& path, const std::u16string& operand)
{
    // Returns before JoinNormalized, which would normalise the operand; here its backslashes and
    // trailing separators survive.
    if (path.empty())
        return WString(operand);
    return JoinNormalized(path, WString(operand));
}

// "a/b/c.txt" gives "a/b", and a path without '/' gives the empty path.
WString Directory(const WString& path)
{
    size_t slash = path.rfind(u'/');
    if (slash == WString::npos)
        return WString();
    return Normalized(WString(path.substr(0, slash)));
}

String DirectoryUtf8(const WString& path)
{
    size_t slash = path.rfind(u'/');
    if (slash == WString::npos)
        return String();
    // Unlike Directory, the cut text is not normalised again, so "a//b" gives "a/" here and "a"
    // there.
    return WideToUtf8(std::u16string_view(path).substr(0, slash));
}

String FileNameUtf8(const WString& path)
{
    size_t slash = path.rfind(u'/');
    return WideToUtf8(slash == WString::npos ? std::u16string_view(path) : std::u16string_view(path).substr(slash + 1));
}

// The dot itself is left out and only the last one counts: "b.tar.gz" gives "gz", while
// WithoutExtensionUtf8 gives "b.tar".
String ExtensionUtf8(const WString& path)
{
    size_t dot = path.rfind(u'.');
    if (dot == WString::npos)
        return String();
    return WideToUtf8(std::u16string_view(path).substr(dot + 1));
}

String WithoutExtensionUtf8(const WString& path)
{
    size_t dot = path.rfind(u'.');
    return WideToUtf8(dot == WString::npos ? std::u16string_view(path) : std::u16string_view(path).substr(0, dot));
}

String WithSlashUtf8(const WString& path) { return WideToUtf8(path + u"/"); }

// Adds to path's own extension rather than replacing it: "a/b.txt" with other "x.png" gives
// "a/b.txt.png". An empty path stays empty, so it still means that there is no path.
WString AddExtension(const WString& path, const std::u16string& other)
{
    if (path.empty())
        return WString();
    size_t dot = other.rfind(u'.');
    WString out = path;
    out += u'.';
    if (dot != std::u16string::npos)
        out += other.substr(dot + 1);
    return Normalized(std::move(out));
}

std::vector<WString> Split(const WString& path)
{
    std::vector<WString> parts;
    path.Split(u'/', parts);
    return parts;
}

// Stops at the first differing part and never adds "..": "a/b/c" against "a/d" gives "b/c". Equal
// paths give the empty path.
WString RelativeTo(const WString& path, const WString& base)
{
    std::vector<WString> parts = Split(path);
    std::vector<WString> baseParts = Split(base);
    size_t common = 0;
    while (common < parts.size() && common < baseParts.size() &&
           EqualsIgnoringCase<char16_t>(parts[common], baseParts[common]))
        ++common;
    return JoinParts(std::vector<WString>(parts.begin() + static_cast<std::ptrdiff_t>(common), parts.end()));
}

bool IsRelativeInside(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    // Any second character ':' is refused, so the drive-relative form "C:x" fails as well as
    // "C:/x".
    if (path.size() >= 2 && path[1] == ':')
        return false;
    size_t start = 0;
    // The bound includes size() so that the empty part after a trailing separator is visited too;
    // substr accepts a start equal to the size.
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        // Only a whole part equal to ".." is refused: "a/../b" fails, while "a..b" passes.
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

WString ProgramFolder()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return WString();
    // readlink writes no terminating zero, so the text's length must come from n. Directory then
    // drops the program's own file name.
    WString path = Utf8ToWide(std::string_view(buffer, static_cast<size_t>(n)));
    return Directory(Normalize(path));
}

WString UserFolder() { return Normalized(WString(CoreServices::UserFolder())); }
} // namespace PathUtils
