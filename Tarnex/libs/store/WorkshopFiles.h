// Copying a workshop item's folder tree: what the offline store does when an item update is
// submitted and what the game does when a downloaded item is installed into its mods folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Store
{
// Copies the tree of the folder from into the folder to, replacing it: the copy is made in a
// temporary folder beside to and renamed into place only when every file was copied, so that an
// interrupted copy never leaves a half tree. Folders and regular files are copied; symbolic links
// (and anything else) are skipped, never followed. False with a reason in error when from is not a
// folder or a step failed (to is then unchanged). bytes, when given, receives the bytes copied.
bool CopyTreeReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error,
                       uint64_t* bytes = nullptr);
// The total size of the regular files of a tree, not following symbolic links.
uint64_t TreeSize(const std::filesystem::path& folder);
} // namespace Store
