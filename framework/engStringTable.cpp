// The numbered string table: reading the csv file and choosing the language column.
#include "framework/engStringTable.h"

#include "Tarnex/portable/Portable.h"
#include "core/BaseString.h"
#include "core/DataFileReport.h"
#include "core/TextFields.h"
#include "framework/engLocal.h"
#include "framework/engTextConv.h"
#include "framework/engTextFile.h"

#include <algorithm>

namespace
{
// Reads a semicolon-separated file into rows numbered by text id and answers lookups from one
// current column. Load fills the codes, then the rows, and selects column 0, so SetLanguage has to
// follow it, as Instance does. Lookups and replacements share the same bounds test on the current
// column and the row count.
constexpr char kTableFile[] = "lang/strings.csv";
constexpr std::string_view kBlanks = " \t";

engStringTable* s_instance = nullptr;

// GetText returns a reference, so a missing text needs a string that outlives the call.
const std::u16string& EmptyText()
{
    static const std::u16string s_empty;
    return s_empty;
}

// Blanks inside the text stay: " en us " gives "en us".
std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A cell in the double quotes a spreadsheet puts around a text when it exports it.
bool IsQuoted(std::string_view cell) { return cell.size() >= 2 && cell.front() == '"' && cell.back() == '"'; }
} // namespace

engStringTable* engStringTable::Instance()
{
    if (!s_instance)
    {
        s_instance = new engStringTable();
        // The result is not needed: after a failed open the table is empty and GetText gives the
        // empty text.
        s_instance->Load(kTableFile);
        s_instance->SetLanguage(engLocal::Instance()->GetLanguage());
    }
    return s_instance;
}

bool engStringTable::Load(const std::string& path)
{
    m_codes.clear();
    m_rows.clear();
    // Reset before the file is opened, so that a failed open leaves no column pointing into the
    // emptied codes.
    m_current = -1;
    // Read whole: the lines are taken a byte at a time.
    engTextFile file(path, engFile::kReadAll);
    if (!file.IsOpen())
        return false;

    // The line reader leaves out the byte-order mark that spreadsheet programs put in front.
    DataFileReport report(path);
    std::string line;
    file.ReadLine(line, 0);
    std::vector<String> cells;
    String(line).Split(';', cells, 0, true);
    bool loose = false;
    for (const String& cell : cells)
    {
        String code(Trimmed(cell));
        const std::string_view text(code.c_str());
        // A header written "en,de" arrives as one cell. The flag only leads to a single report
        // after the loop; the code is stored all the same.
        loose = loose || !IsBareField(text) || text.find(',') != std::string_view::npos;
        if (!code.empty())
            m_codes.push_back(code.ToLower());
    }
    if (loose)
        report.Skip(1, "language codes separated by ';'");

    engTextConv* conv = engTextConv::Instance();
    int lineNumber = 1;
    while (!file.IsEOF())
    {
        file.ReadLine(line, 0);
        ++lineNumber;
        cells.clear();
        String(line).Split(';', cells, 0, true);
        // A text cannot hold ';', and a spreadsheet's quotes would be shown with the text.
        if (cells.size() > m_codes.size())
            report.Skip(lineNumber,
                        "one text per language, " + std::to_string(m_codes.size()) + " at most, separated by ';'");
        else if (std::any_of(cells.begin(), cells.end(), [](const String& cell) { return IsQuoted(cell.c_str()); }))
            report.Skip(lineNumber, "texts without quotes around them");
        // With two languages, "a;b;c" is reported and kept as a and b. Quoted cells are reported
        // but stored as they are.
        if (cells.size() > m_codes.size())
            cells.resize(m_codes.size());
        // Added for each line read, even an empty or reported one, because ids are line positions
        // and a skipped row would renumber all later texts.
        std::vector<std::u16string>& row = m_rows.emplace_back();
        row.reserve(cells.size());
        for (const String& cell : cells)
            row.push_back(cell.empty() ? std::u16string() : conv->ToWide(cell));
    }
    if (!m_codes.empty())
        m_current = 0;
    // Missing codes are named before missing texts.
    report.Finish(m_codes.empty() ? "language code" : m_rows.empty() ? "text" : "");
    return true;
}

void engStringTable::SetLanguage(const std::string& code)
{
    // Set before the search, so an unknown code ends on the first column and an empty table on -1.
    m_current = m_codes.empty() ? -1 : 0;
    for (size_t i = 0; i < m_codes.size(); ++i)
        if (EngStrCmp(m_codes[i].c_str(), code.c_str(), false) == 0)
        {
            m_current = static_cast<int32_t>(i);
            break;
        }
}

std::string engStringTable::GetCurrentLanguage() const
{
    return m_current >= 0 ? m_codes[static_cast<size_t>(m_current)] : std::string();
}

const std::u16string& engStringTable::GetText(int32_t id) const
{
    if (m_current < 0 || id < 0 || id >= Count())
        return EmptyText();
    const std::vector<std::u16string>& row = m_rows[static_cast<size_t>(id)];
    const size_t column = static_cast<size_t>(m_current);
    // Rows can be shorter than the header: with column 1 and a row holding only "Yes", this gives
    // the empty text and the last line returns "Yes".
    const std::u16string& text = column < row.size() ? row[column] : EmptyText();
    if (id == 0 || !text.empty())
        return text;
    return row.empty() ? EmptyText() : row[0];
}

void engStringTable::SetText(int32_t id, const std::u16string& text)
{
    if (m_current < 0 || id < 0 || id >= Count())
        return;
    std::vector<std::u16string>& row = m_rows[static_cast<size_t>(id)];
    const size_t column = static_cast<size_t>(m_current);
    // Column 2 on a one-cell row grows it to three; cell 1 stays empty, so GetText still falls
    // back there.
    if (row.size() <= column)
        row.resize(column + 1);
    row[column] = text;
}
