// Path helpers for wide paths held as strings: '/' separators, backslashes turned into '/', no
// trailing '/'. The empty path means that there is no path.
#pragma once

#include "core/BaseString.h"
#include "core/Utf8.h"

#include <initializer_list>
#include <vector>

namespace PathUtils
{
// Every '\\' becomes '/', then trailing '/' are removed.
WString& Normalize(WString& path);
// Nothing for a null or empty text; else text (path empty) or path + '/' + text; then normalised.
WString& Append(WString& path, const char16_t* text);
WString& AppendWide(WString& path, const std::u16string& text);
WString JoinAll(const std::vector<WString>& parts);
WString JoinAll(std::initializer_list<std::u16string_view> parts);
WString FromWideText(const char16_t* text);
WString FromWide(const std::u16string& text);
WString JoinUtf8Wide(std::initializer_list<std::string_view> parts);
// Each part normalised, joined with '/'; empty parts add nothing.
WString JoinParts(const std::vector<WString>& parts);

// path + '/' + operand, normalised; see the header comment of each for the empty cases.
WString Combine(const WString& path, const std::string& utf8);
WString JoinWide(const WString& path, const char* utf8);
WString CombineWide(const WString& path, const std::u16string& operand);
WString CombineWideText(const WString& path, const char16_t* operand);
// As CombineWide, but an empty path gives the operand as it is, not normalised.
WString CombineRaw(const WString& path, const std::u16string& operand);

// Each of these searches the last '/' or '.' in the whole path.
WString Directory(const WString& path);
String DirectoryUtf8(const WString& path);
String FileNameUtf8(const WString& path);
String ExtensionUtf8(const WString& path);
String WithoutExtensionUtf8(const WString& path);
String WithSlashUtf8(const WString& path);
// path + '.' + the extension of other (the text after its last '.', empty when none), normalised.
WString AddExtension(const WString& path, const std::u16string& other);
std::vector<WString> Split(const WString& path);

// path without the leading parts it shares with base (compared without regard to letter case).
WString RelativeTo(const WString& path, const WString& base);
// True for a path that names something inside the folder it is joined to: not empty, not
// absolute (no leading '/' or '\\', no drive prefix "x:") and with no ".." part between '/' or
// '\\'. File names that come from data, mods, saves or the network must pass it.
bool IsRelativeInside(std::string_view path);

// The folder of the running program.
WString ProgramFolder();
// The engine's user folder, normalised; empty when none is known.
WString UserFolder();
} // namespace PathUtils
