// Names of files that come from data, packs or mods: each must be one relative path inside the
// data folders, so that a description can never reach a file outside them.
#pragma once

#include <string_view>

namespace engDataPath
{
// False for an empty name, a name that starts with a separator or a drive ("c:"), and a name
// with a ".." part; both "/" and "\" separate parts.
bool IsRelative(std::u16string_view name);
bool IsRelative(std::string_view name);
} // namespace engDataPath
