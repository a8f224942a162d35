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
