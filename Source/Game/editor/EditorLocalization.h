// The mod localisation tools: every text of the open mod's language files (or of the game's own
// when no mod is open) exported into one ";"-separated file for translators, and such a file
// imported back, its translated cells merged into the mod's language files.
//
// The exported file, every line ended by CR LF: the header "key;russian;...;chinese_t", the line
// "mod: <open mod>", then per language file a line holding only its name followed by its data
// rows. A keyed file's row is its line without leading and trailing spaces; a row of the keyless
// "strings.csv" is the line's number (every line after the header counts, empty ones included),
// ";" and the line as stored.
#pragma once

#include "Source/Game/tools/KeyTable.h"

#include <string>
#include <vector>

namespace Editor
{
// The keyless language file: its rows are known by their line numbers.
constexpr const char* kKeylessLanguageFile = "strings.csv";
// The popup the import opens when the file names another mod.
constexpr const char* kModNameMismatchPopup = "Error!!!##mod_name_doest_match";

// The language file names of the mod (names only), in the fixed order: the five single files
// always, the numbered ones ("voduv_resources.csv", "voduv_resources_1.csv" ... "_9", the same for
// "local") only when the file exists in the mod's "lang" folder, on disk or in a pack.
std::vector<std::string> ListLocalizationFiles(const std::string& modName);
// Appends the data rows of one language file of the folder (see the header); a file that cannot
// be opened, or a keyed file whose extension is not "csv", gives none.
void ReadLocalizationRows(const std::string& folder, const std::string& fileName, std::vector<std::string>& rows);
// Whether the export keeps a row under the only-unlocalized filter: not a "service_item", German
// and Japanese (where present) equal to English, and at least one cell after the key not empty.
bool LooksUnlocalized(const std::string& row);
// Writes the export of the named language files of the open mod over the output file (through
// NAME.tmp); with onlyUnlocalized the rows that look translated are left out. False when the file
// could not be written.
bool ExportLocalization(const std::string& outputPath, const std::vector<std::string>& fileNames, bool onlyUnlocalized);

// An imported file as read: the column of each language (-1 when it has none, in the languages'
// order) and the rows of each section named like one of the known language files, in the order
// the sections first came (a section named twice gathers both places). Every line and cell is
// trimmed of ";", blanks and double quotes; rows before the first section line are passed over.
struct LocalizationSection
{
    std::string name;
    std::vector<std::vector<std::string>> rows;
};
struct LocalizationImportFile
{
    std::vector<int> columns;
    // The mod its second line names, without "mod:", ";", quotes and blanks.
    std::string modName;
    std::vector<LocalizationSection> sections;
};
LocalizationImportFile ParseLocalizationImport(const std::string& text, const std::vector<std::string>& known);
// Merges the section's rows into the table of its file: each row's cells stored as the values of
// its key's entry (made at the end when missing) in the languages' columns, an empty cell never
// overwriting, a value past the entry's last one padded into its own column. For the keyless
// "strings.csv" the row's number is the exported line number of keylessText (the file as stored),
// turned into the table's numbering.
void MergeLocalizationSection(KeyTable& table, const LocalizationSection& section, const std::vector<int>& columns,
                              const std::string& keylessText);

enum class ImportResult
{
    kImported,
    // The file could not be opened: nothing changed.
    kNotOpened,
    // Its mod line names another mod than the open one: nothing changed, and the mismatch popup
    // is opened when a GUI frame is running.
    kOtherMod,
};
// Merges the translated cells of the file into the open mod's language files: only the sections
// named like one of the mod's language files are written, each rewritten completely (through
// NAME.tmp) with its rows in table order; an empty imported cell never overwrites a text. The
// language columns of the file may come in any order and any subset.
ImportResult ImportLocalization(const std::string& path);
} // namespace Editor
