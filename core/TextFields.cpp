// Splitting the lists of data texts.
#include "core/TextFields.h"

// Cuts data texts into fields, pieces or lines, and checks or trims single fields. The splitters
// differ mainly in what they do with empty parts: SplitFields keeps them all, SplitTrimmed drops
// them, and the wide and line splitters drop only the one after a final separator. All of them
// work on their arguments alone and share no state.
std::vector<std::string> SplitFields(std::string_view text, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find(separator, start);
        fields.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return fields;
        // With a separator at the very end, start equals the text's size; the next pass adds the
        // empty last field and returns.
        start = end + 1;
    }
}

std::vector<std::string> SplitTrimmed(std::string_view text, char separator)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view field = text.substr(start, end - start);
        const size_t first = field.find_first_not_of(" \t");
        // A field of nothing but blanks is dropped, while blanks inside an entry stay: " pick axe,
        // ,saw" gives "pick axe" and "saw".
        if (first != std::string_view::npos)
            entries.emplace_back(field.substr(first, field.find_last_not_of(" \t") - first + 1));
        start = end + 1;
    }
    return entries;
}

bool IsBareField(std::string_view field)
{
    // Only the two ends are tested, so a space or quote in the middle leaves a field bare.
    const auto loose = [](char c) { return c == ' ' || c == '\t' || c == '"'; };
    return field.empty() || (!loose(field.front()) && !loose(field.back()));
}

bool IsNumberField(std::string_view field, bool integer)
{
    const size_t first = field.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return false;
    field = field.substr(first, field.find_last_not_of(" \t") - first + 1);
    size_t i = 0;
    const auto digits = [&]() {
        const size_t start = i;
        while (i < field.size() && field[i] >= '0' && field[i] <= '9')
            ++i;
        return i - start;
    };
    if (field[i] == '+' || field[i] == '-')
        ++i;
    size_t count = digits();
    if (!integer && i < field.size() && field[i] == '.')
    {
        ++i;
        count += digits();
    }
    // At least one digit is needed on either side of the point: "5." and ".5" pass, "." does not.
    if (count == 0)
        return false;
    if (!integer && i < field.size() && (field[i] == 'e' || field[i] == 'E'))
    {
        ++i;
        if (i < field.size() && (field[i] == '+' || field[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Anything left over fails the field: "1,5" stops at the comma with i at 1 of 3, as "1.5" does
    // at the point when integer is set.
    return i == field.size();
}

void TrimChars(std::string& text, std::string_view set)
{
    if (set.empty())
        return;
    size_t first = 0;
    size_t last = text.size();
    while (first < last)
    {
        // Only the bounds move here; a text made wholly of set characters ends with first equal to
        // last and becomes empty.
        if (set.find(text[last - 1]) != std::string_view::npos)
            --last;
        else if (set.find(text[first]) != std::string_view::npos)
            ++first;
        else
            break;
    }
    text = text.substr(first, last - first);
}

std::vector<std::u16string> SplitWideString(std::u16string_view text, char16_t separator)
{
    std::vector<std::u16string> pieces;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> SplitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line;
        line.reserve(end - start);
        // Carriage returns are dropped anywhere in the line, and one alone does not end it: "a\rb"
        // gives "ab".
        for (size_t i = start; i < end; ++i)
            if (text[i] != '\r')
                line.push_back(text[i]);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}
