// The package's resource texts file ("lang/voduv_resources%s.csv"): a ";"-separated table whose
// header row "key" names the language columns and whose other rows are a text key and its texts.
// The items editor reads the English column into its records' titles and descriptions and writes
// them back, keeping the other languages' cells of the rows it keeps.
#pragma once

#include "Source/Game/editor/EditorRecords.h"

#include <string>
#include <vector>

namespace EditorResourceTexts
{
// The header of a new file, after "key", in column order.
constexpr const char* kLanguages[] = {"russian", "english",  "polish", "german",  "french",   "italian",
                                      "spanish", "japanese", "korean", "chinese", "chinese_t"};

// Each row whose English cell exists gives its text to the records: the title of every record
// whose title key it is, else the description of every record whose description key it is. A
// file that cannot be opened, or whose header has no "english" cell, gives nothing.
void ReadTexts(const std::string& path, std::vector<EditorResourceData>& records);
// The same for the file's text.
void ApplyTexts(const std::string& text, std::vector<EditorResourceData>& records);
// The records' titles and descriptions written into the English cells of their keys' rows (a row
// appended for a new key, a short row widened to the eleven columns first); the rows no record
// names any more are dropped, except the first and the header; the file is replaced through
// path + ".tmp" (its folder made when it exists only in a pack). A table whose header has no
// "english" cell is logged and left as it is. Failures are not reported.
void WriteTexts(const std::string& path, const std::vector<EditorResourceData>& records);
} // namespace EditorResourceTexts
