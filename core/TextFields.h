// The fields of a one-line list in data: "a;b;;c" as a data file writes it, or "pick, axe" as an
// attribute names several things.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Every field between the separators, as it stands: empty ones are kept, so a text of n
// separators gives n + 1 fields (an empty text gives one empty field).
std::vector<std::string> SplitFields(std::string_view text, char separator);
// The named entries of a list: each field without its leading and trailing spaces and tabs,
// the empty ones left out.
std::vector<std::string> SplitTrimmed(std::string_view text, char separator);

// Whether a field that data matches exactly is written bare: no space, tab or double quote at
// either end, which a spreadsheet's quoting or a tab after the separator leaves. An empty field is
// bare.
bool IsBareField(std::string_view field);
// Whether the whole field, spaces and tabs around it aside, is one decimal number: a sign, digits
// and, unless integer is set, a fraction and an exponent ("-2", "0.75", ".5", "1e3"). "1,5",
// "2kg" and an empty field are not, although a reader of the leading number takes them.
bool IsNumberField(std::string_view field, bool integer = false);

// Removes from both ends of the text every character of the set: the last character first while
// it is one, then the first, until neither is. An empty set leaves the text as it is.
void TrimChars(std::string& text, std::string_view set);
// The pieces of a wide text between the separators, in order: an empty piece between two adjacent
// separators is kept, a separator at the end adds no empty last piece, an empty text gives none.
std::vector<std::u16string> SplitWideString(std::u16string_view text, char16_t separator);
// The lines of a text file's contents, each without its carriage returns: a line feed at the
// end adds no empty last line, an empty text gives none.
std::vector<std::string> SplitTextLines(std::string_view text);
