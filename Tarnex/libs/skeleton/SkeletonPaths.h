// Checks and joins of the file paths that skeleton and atlas files name.
#pragma once

#include <string>
#include <string_view>

namespace Skel
{
// A path that stays inside the folder it is relative to: not empty, not absolute (no leading
// slash or backslash, no drive letter), no ".." component, no control characters.
bool IsSafeRelativePath(std::string_view path);
// folder + "/" + name; name alone when folder is empty.
std::string JoinPath(std::string_view folder, std::string_view name);
// The part of path before its last slash or backslash; empty when it has none.
std::string FolderOf(std::string_view path);
} // namespace Skel
