// Case-insensitive name matching on the disk. Engine paths are lower case while the disk keeps
// the letter case it was given, so a name that does not exist as written is matched against its
// folder's listing with each character folded the way engine paths fold them.
#pragma once

#include <string>

namespace Tarnex
{
// The entry of dir (native, "" the working folder) whose name folds to wantedFolded; empty when
// there is none. When several match, the smallest name wins, so the choice does not depend on
// the listing's order. Names that are not UTF-8 never match.
std::string FindFoldedEntry(const std::string& dir, const std::u16string& wantedFolded);
// The disk spelling of an absolute native path: each component as given when it exists so,
// otherwise the matching entry of its folder. From the first component that matches nothing on,
// the components stay as given. A relative path is returned unchanged.
std::string DiskSpelling(const std::string& native);
} // namespace Tarnex
