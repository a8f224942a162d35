// Texts by number with one column per language, from the semicolon-separated "lang/strings.csv".
#pragma once

#include "framework/engBaseObject.h"

#include <cstdint>
#include <string>
#include <vector>

class engStringTable : public engBaseObject
{
public:
    // Created on first use: reads "lang/strings.csv" and takes the column of the localisation's
    // language. Lives until the process ends.
    static engStringTable* Instance();

    engStringTable() = default;
    engStringTable(const engStringTable&) = delete;
    engStringTable& operator=(const engStringTable&) = delete;

    // Empties the table and reads the file: the first line names the languages (blanks around a
    // code dropped, lower-cased, empty cells skipped), every further line is one text per language,
    // numbered from 0. A file that cannot be opened leaves the table empty; false then. The lines
    // read other than written are told once, and a file without languages or texts is an error.
    bool Load(const std::string& path);
    // The column of the code (ignoring case) becomes current; the first column when none has it.
    void SetLanguage(const std::string& code);
    // The current column's text. Empty for an unknown id or an empty table. A text missing in the
    // current column falls back to the first column's, except for id 0, which is always the
    // current column's own.
    const std::u16string& GetText(int32_t id) const;
    // Replaces the current column's text of an id, in memory only.
    void SetText(int32_t id, const std::u16string& text);

    // The language codes in column order.
    const std::vector<std::string>& GetLanguages() const { return m_codes; }
    // The code of the current column; empty when there is none.
    std::string GetCurrentLanguage() const;
    int32_t Count() const { return static_cast<int32_t>(m_rows.size()); }

private:
    std::vector<std::string> m_codes;
    // One row per id, holding only the cells the file gave (at most one per language), so the
    // memory follows the file's size whatever its header says.
    std::vector<std::vector<std::u16string>> m_rows;
    // Index of the current column; -1 when there is none.
    int32_t m_current = -1;
};
