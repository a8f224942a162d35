// The local workshop's item manifest.
#include "Tarnex/libs/store/WorkshopManifest.h"

#include "core/PathUtils.h"

#include <charconv>

namespace Store
{
namespace
{
// Turns manifest text into a WorkshopManifest and back. The parser cuts each row at its first '=',
// unescapes the value and checks it before storing it, and the first bad row ends the parse
// through Fail. The formatter writes the fields in a fixed order with the matching escapes,
// leaving out a preview or owner that is not set.
std::string Unescape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
    {
        const char next = i + 1 < value.size() ? value[i + 1] : 0;
        // Only these three pairs are escapes. A backslash before another character, or at the very
        // end (where next is 0), is kept as it stands.
        if (value[i] == '\\' && (next == 'n' || next == 'r' || next == '\\'))
        {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
            ++i;
            continue;
        }
        out += value[i];
    }
    return out;
}

// The backslash is doubled as well, since a literal backslash followed by the letter n would
// otherwise come back from Unescape as a line break.
std::string Escape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Accepts the text only when the number takes up all of it and fits the type: "12x", "+5" and, for
// an unsigned type, "-1" are refused, as is 4294967296 for the 32-bit owner.
template <class Number>
bool ReadNumber(std::string_view text, Number& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool Fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}
} // namespace

bool ParseWorkshopManifest(std::string_view text, WorkshopManifest& out, std::string& error)
{
    // Fields are stored as their rows are read, so after a false return out holds the rows before
    // the bad one and not its former content.
    out = WorkshopManifest();
    size_t start = 0;
    int line = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view row = text.substr(start, end - start);
        // After a last row without a line break this lies past the end of the text, which ends the
        // loop.
        start = end + 1;
        ++line;
        if (!row.empty() && row.back() == '\r')
            row.remove_suffix(1);
        if (row.empty() || row.front() == '#')
            continue;
        // Only the first '=' separates, so "title=a=b" gives the title "a=b".
        const size_t equals = row.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return Fail(error, "line " + std::to_string(line) + " is not a key=value line");
        const std::string_view key = row.substr(0, equals);
        const std::string value = Unescape(row.substr(equals + 1));
        // A repeated key overwrites the earlier value, except "tag", which adds an entry each
        // time.
        if (key == "id")
        {
            if (!ReadNumber(std::string_view(value), out.id) || out.id == 0)
                return Fail(error, "the id is not a number above 0");
        }
        else if (key == "title")
        {
            // The limits count bytes of the unescaped value, so an escaped line break counts once.
            if (value.size() > WorkshopManifest::kMaxTitle)
                return Fail(error, "the title is too long");
            out.title = value;
        }
        else if (key == "description")
        {
            if (value.size() > WorkshopManifest::kMaxDescription)
                return Fail(error, "the description is too long");
            out.description = value;
        }
        else if (key == "tag")
        {
            // For "tag=mode=coop" the value here is "mode=coop", split again at its first '='. The
            // tag's value may be empty, its key may not.
            const size_t split = value.find('=');
            if (split == std::string::npos || split == 0)
                return Fail(error, "line " + std::to_string(line) + " is not a tag=key=value line");
            if (out.tags.size() >= WorkshopManifest::kMaxTags)
                return Fail(error, "too many tags");
            std::string tagKey = value.substr(0, split);
            std::string tagValue = value.substr(split + 1);
            if (tagKey.size() > WorkshopManifest::kMaxTagText || tagValue.size() > WorkshopManifest::kMaxTagText)
                return Fail(error, "a tag is too long");
            out.tags.emplace_back(std::move(tagKey), std::move(tagValue));
        }
        else if (key == "preview" || key == "content")
        {
            // Both name something inside the item's folder.
            if (value.size() > WorkshopManifest::kMaxPath || (!value.empty() && !PathUtils::IsRelativeInside(value)))
                return Fail(error, "the " + std::string(key) + " path is not inside the item's folder");
            (key == "preview" ? out.preview : out.content) = value;
        }
        else if (key == "subscribed")
        {
            if (value != "0" && value != "1")
                return Fail(error, "subscribed is neither 0 nor 1");
            out.subscribed = value == "1";
        }
        else if (key == "owner")
        {
            if (!ReadNumber(std::string_view(value), out.owner))
                return Fail(error, "the owner is not a number");
        }
    }
    // An id row of 0 was refused above, so 0 here means that there was no id row.
    if (out.id == 0)
        return Fail(error, "the manifest has no id");
    // An empty "content=" row has replaced the default, which is put back here. An empty preview
    // stays empty.
    if (out.content.empty())
        out.content = "content";
    return true;
}

// The limits are not checked here, so a manifest beyond them gives a text that
// ParseWorkshopManifest refuses.
std::string FormatWorkshopManifest(const WorkshopManifest& manifest)
{
    std::string text;
    text += "id=" + std::to_string(manifest.id) + "\n";
    text += "title=" + Escape(manifest.title) + "\n";
    text += "description=" + Escape(manifest.description) + "\n";
    for (const auto& [key, value] : manifest.tags)
        text += "tag=" + Escape(key) + "=" + Escape(value) + "\n";
    if (!manifest.preview.empty())
        text += "preview=" + Escape(manifest.preview) + "\n";
    text += "content=" + Escape(manifest.content) + "\n";
    text += std::string("subscribed=") + (manifest.subscribed ? "1" : "0") + "\n";
    if (manifest.owner != 0)
        text += "owner=" + std::to_string(manifest.owner) + "\n";
    return text;
}
} // namespace Store
