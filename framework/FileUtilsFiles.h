// The whole-file and folder operations of FileUtils that the game, the mod tools and the editors
// share. They sit in the framework because they read and list files through its file services.
#pragma once

#include "core/BaseString.h"
#include "core/FileUtils.h"

#include <string>

namespace FileUtils
{
// The whole file as one narrow string, every byte kept; empty when it cannot be opened or read.
// opened, when given, tells whether the file opened (an empty or unreadable file did), so that a
// loader can tell a missing file from an empty one.
std::string ReadWholeFile(const std::string& path, bool* opened = nullptr);
// The whole file as text up to its first NUL; empty when it cannot be opened or read.
String ReadTextFile(const std::string& path);
// Creates one folder (the parent must exist); 0 on success, else the platform call's -1.
int MakeDir(const std::u16string& path);
// Creates every missing folder along destination, then copies the source tree breadth-first, each
// folder before its content. True when every file copy succeeded; a failed copy does not stop the
// walk.
bool CopyDirectory(const std::u16string& source, const std::u16string& destination);
// Deletes the files of path (with recursive: first its subfolders, the same way), then the folder
// itself, which stays when something is left in it. Symbolic links are removed as links and never
// followed, so nothing outside the tree is touched.
void RemoveDirectory(const std::u16string& path, bool recursive);
// The MD5 text of the whole 1024-byte pieces of the twelve core data files under root/data, in
// their fixed order; peers compare it to make sure that they play with the same data.
std::string DataDigest(const std::u16string& root);
} // namespace FileUtils
