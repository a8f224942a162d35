// Collecting and telling the lines of a data file that a loader could not use.
#include "core/DataFileReport.h"

#include "core/CoreServices.h"

// Groups the noted lines by the text of what was expected and turns the groups into one log line.
// Skip collects while the loader runs, Text formats without changing anything, and Finish logs the
// result. The total is kept apart from the stored line numbers, because a fault keeps only its
// first few.
void DataFileReport::Skip(int line, std::string_view expected)
{
    ++m_count;
    Fault* fault = nullptr;
    for (Fault& each : m_faults)
        if (each.expected == expected)
            fault = &each;
    if (!fault)
        fault = &m_faults.emplace_back(Fault{std::string(expected), {}, 0});
    if (fault->lines.size() < kListedLines)
        fault->lines.push_back(line);
    ++fault->count;
}

std::string DataFileReport::Text(std::string_view missing) const
{
    if (missing.empty() && m_count == 0)
        return std::string();
    std::string text = "Data file '" + m_file + "'";
    if (!missing.empty())
        text += " gives no " + std::string(missing);
    if (m_count == 0)
        return text;
    text += missing.empty() ? ": " : "; ";
    text += std::to_string(m_count) + (m_count == 1 ? " line" : " lines") + " not used as written: ";
    for (size_t f = 0; f < m_faults.size(); ++f)
    {
        const Fault& fault = m_faults[f];
        if (f > 0)
            text += "; ";
        text += fault.count == 1 ? "line " : "lines ";
        for (size_t i = 0; i < fault.lines.size(); ++i)
            text += (i > 0 ? ", " : "") + std::to_string(fault.lines[i]);
        // With 7 lines of one kind, 5 numbers are listed and " and 2 more" follows.
        if (fault.count > static_cast<int>(fault.lines.size()))
            text += " and " + std::to_string(fault.count - static_cast<int>(fault.lines.size())) + " more";
        text += " (expected " + fault.expected + ")";
    }
    return text;
}

void DataFileReport::Finish(std::string_view missing)
{
    if (m_finished)
        return;
    // Set before the text is built, so a call that finds nothing to log also uses up the one
    // report.
    m_finished = true;
    const std::string text = Text(missing);
    if (!text.empty())
        CoreServices::Log(missing.empty() ? CoreServices::kInfo : CoreServices::kError, text);
}
