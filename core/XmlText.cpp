// Parsing outside XML text: encoding conversion, the internal DTD subset, and a parser buffer
// that cannot be over-read.
#include "core/XmlText.h"

#include "core/Utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace
{
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool StartsWith(std::string_view text, size_t at, std::string_view prefix)
{
    return at <= text.size() && text.substr(at, prefix.size()) == prefix;
}

// "row R, col C" of a byte offset, both counted from 1.
std::string Where(std::string_view text, size_t offset)
{
    size_t row = 1, lineStart = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n')
        {
            ++row;
            lineStart = i + 1;
        }
    return "row " + std::to_string(row) + ", col " + std::to_string(offset - lineStart + 1);
}

// The row (from 1) of a byte offset.
size_t RowOf(std::string_view text, size_t offset)
{
    return 1 + static_cast<size_t>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size())), '\n'));
}

// The first of the characters stops at or after from that is not inside a quoted value; npos
// when there is none.
size_t FindUnquoted(std::string_view text, size_t from, std::string_view stops)
{
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quote)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (stops.find(c) != std::string_view::npos)
            return i;
    }
    return std::string_view::npos;
}

// What closes the comment or processing instruction that starts at at; null when none does.
const char* CommentOrInstructionClose(std::string_view text, size_t at)
{
    return StartsWith(text, at, "<!--") ? "-->" : StartsWith(text, at, "<?") ? "?>" : nullptr;
}

// The XML declaration at the start of the text, from "<?xml" up to its "?>"; empty when there is
// none.
std::string_view Declaration(std::string_view text)
{
    size_t p = 0;
    while (p < text.size() && IsBlank(text[p]))
        ++p;
    if (!StartsWith(text, p, "<?xml") || p + 5 >= text.size() || !IsBlank(text[p + 5]))
        return {};
    const size_t end = text.find("?>", p);
    return text.substr(p, end == std::string_view::npos ? end : end - p);
}

// The encoding the XML declaration at the start of the text names; empty when there is none.
std::string_view DeclaredEncoding(std::string_view text)
{
    const std::string_view declaration = Declaration(text);
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += 8;
    while (at < declaration.size() && IsBlank(declaration[at]))
        ++at;
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    while (at < declaration.size() && IsBlank(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos)
        return {};
    return declaration.substr(at + 1, close - at - 1);
}

std::string TheDeclaredEncoding(std::string_view declared)
{
    return "the declared encoding \"" + std::string(declared) + "\"";
}

// The encoding TinyXML reads unconverted text in, in words for an error, when it reads it as
// UTF-8 (skipping a whole sequence at every lead byte, so that a byte of another encoding can
// swallow the markup after it); empty when it reads the text byte by byte.
std::string Utf8ReadingOf(std::string_view text, TiXmlEncoding encoding)
{
    if (encoding == TIXML_ENCODING_UTF8)
        return "UTF-8, the encoding the reader expects";
    if (encoding == TIXML_ENCODING_LEGACY)
        return {};
    if (StartsWith(text, 0, "\xEF\xBB\xBF"))
        return "UTF-8, which the byte-order mark declares";
    if (Declaration(text).empty())
        return {};
    const std::string_view declared = DeclaredEncoding(text);
    if (declared.empty())
        return "UTF-8, the encoding of an XML declaration that names none";
    if (EqualNoCase(declared, "UTF-8") || EqualNoCase(declared, "UTF8"))
        return TheDeclaredEncoding(declared);
    return {};
}

// The row and column (from 1, in characters) at the end of UTF-8 text.
std::string WhereEnds(std::string_view text)
{
    size_t row = 1, column = 1;
    for (const char c : text)
    {
        if (c == '\n')
        {
            ++row;
            column = 1;
        }
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++column;
    }
    return "row " + std::to_string(row) + ", col " + std::to_string(column);
}

std::string ByteText(unsigned char byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

// The converter name of a declared single-byte encoding that is converted; null for the others,
// which TinyXML reads as it always has.
const char* SingleByteConverter(std::string_view declared)
{
    for (const char* name : {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "latin1", "latin-1"})
        if (EqualNoCase(declared, name))
            return "ISO-8859-1";
    for (const char* name : {"windows-1252", "cp1252"})
        if (EqualNoCase(declared, name))
            return "WINDOWS-1252";
    return nullptr;
}

// Converts bytes of the encoding from to UTF-8. A byte that is not valid there is named with its
// offset in the file (bytes the caller left out in front counted by skipped), its row and column,
// and the encoding in the caller's words (reading).
bool ConvertToUtf8(std::string_view bytes, const char* from, const std::string& reading, size_t skipped,
                   std::string& out, std::string& error)
{
    iconv_t converter = iconv_open("UTF-8", from);
    if (converter == reinterpret_cast<iconv_t>(-1))
    {
        error = std::string("no converter from ") + from + " to UTF-8";
        return false;
    }
    out.clear();
    out.reserve(bytes.size() * 2);
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    bool ok = true;
    while (inLeft > 0)
    {
        char buffer[4096];
        char* next = buffer;
        size_t room = sizeof buffer;
        const size_t result = iconv(converter, &in, &inLeft, &next, &room);
        out.append(buffer, static_cast<size_t>(next - buffer));
        if (result != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        const size_t offset = bytes.size() - inLeft;
        const std::string where = " at offset " + std::to_string(skipped + offset) + " (" + WhereEnds(out) + ")";
        error = errno == EINVAL ? "the text ends inside a character" + where + " of " + reading
                                : "the byte " + ByteText(static_cast<unsigned char>(bytes[offset])) + where +
                                      " is not valid in " + reading;
        ok = false;
        break;
    }
    iconv_close(converter);
    return ok;
}

// Blanks out an internal DTD subset of the prolog, which TinyXML cannot read (it ends the
// DOCTYPE at the first '>' inside the subset and then stops the document). Line breaks stay, so
// rows and columns of later errors are those of the original text. doctype receives the original
// DOCTYPE text between '<' and '>' when a subset was blanked. False when the subset is not closed.
bool BlankInternalSubset(std::string& text, std::string& doctype, std::string& error)
{
    size_t p = StartsWith(text, 0, "\xEF\xBB\xBF") ? 3 : 0;
    for (;;)
    {
        while (p < text.size() && IsBlank(text[p]))
            ++p;
        const char* close = CommentOrInstructionClose(text, p);
        if (!close)
            break;
        const size_t end = text.find(close, p + 2);
        if (end == std::string::npos)
            return true;
        p = end + std::strlen(close);
    }
    if (!StartsWith(text, p, "<!DOCTYPE"))
        return true;

    const size_t open = FindUnquoted(text, p + 9, "[>");
    if (open == std::string::npos || text[open] == '>')
        return true;
    // The subset ends at the first ']' outside quoted values, comments and processing
    // instructions.
    size_t q = open + 1;
    while ((q = FindUnquoted(text, q, "<]")) != std::string::npos && text[q] == '<')
    {
        const char* close = CommentOrInstructionClose(text, q);
        if (!close)
        {
            ++q;
            continue;
        }
        const size_t end = text.find(close, q + 2);
        q = end == std::string::npos ? end : end + std::strlen(close);
        if (q == std::string::npos)
            break;
    }
    size_t end = q == std::string::npos ? q : q + 1;
    while (end < text.size() && IsBlank(text[end]))
        ++end;
    if (end >= text.size() || text[end] != '>')
    {
        error = "the internal subset of the DOCTYPE at " + Where(text, p) + " is not closed with \"]>\"";
        return false;
    }
    doctype = text.substr(p + 1, end - p - 1);
    for (size_t i = open; i <= q; ++i)
        if (text[i] != '\n' && text[i] != '\r')
            text[i] = ' ';
    return true;
}

// The offset of the first start tag nested deeper than limit, npos when there is none. Markup is
// taken as TinyXML reads it: comments, CDATA sections, declarations and other "<!" or "<?"
// markup hold no elements, quoted attribute values hold no tags, and a '<' that does not start
// a name is not an element.
size_t FirstTooDeep(std::string_view text, int limit)
{
    int depth = 0;
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos)
    {
        // Markup that holds no element: what opens and closes it, and whether it ends one.
        struct Markup
        {
            const char* open;
            const char* close;
            bool endTag;
        };
        static constexpr Markup kMarkup[] = {{"<!--", "-->", false}, {"<![CDATA[", "]]>", false}, {"</", ">", true}};
        const Markup* markup = nullptr;
        for (const Markup& m : kMarkup)
            if (!markup && StartsWith(text, i, m.open))
                markup = &m;
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const bool startTag = !markup && (std::isalpha(next) || next == '_' || next >= 0x7F);
        if (!startTag)
        {
            if (markup && markup->endTag && depth > 0)
                --depth;
            const size_t from = i + (markup ? std::strlen(markup->open) : 1);
            const char* close = markup ? markup->close : ">";
            const size_t end = text.find(close, from);
            if (end == std::string_view::npos)
                return std::string_view::npos;
            i = end + std::strlen(close);
            continue;
        }
        const size_t j = FindUnquoted(text, i + 1, ">");
        if (j == std::string_view::npos)
            return std::string_view::npos;
        if (text[j - 1] != '/' && ++depth > limit)
            return i;
        i = j + 1;
    }
    return std::string_view::npos;
}

// Puts the DOCTYPE text back on the node TinyXML made of it, so that printing the document
// writes the subset again.
void RestoreDoctype(TiXmlDocument& document, const std::string& doctype)
{
    for (TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling())
    {
        if (TiXmlUnknown* unknown = node->ToUnknown(); unknown && std::strncmp(unknown->Value(), "!DOCTYPE", 8) == 0)
        {
            unknown->SetValue(doctype.c_str());
            return;
        }
    }
}

// A converted document is UTF-8 now: its declaration says so, or saving it would write UTF-8
// bytes under the old name.
void DeclareUtf8(TiXmlDocument& document)
{
    TiXmlNode* first = document.FirstChild();
    const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
    if (!declaration || !*declaration->Encoding())
        return;
    const TiXmlDeclaration utf8(declaration->Version(), "UTF-8", declaration->Standalone());
    document.ReplaceChild(first, utf8);
}
} // namespace

bool XmlText::Parse(TiXmlDocument& document, std::string_view bytes, std::string& error, TiXmlEncoding encoding,
                    std::string* parsedText)
{
    document.Clear();
    document.ClearError();
    error.clear();

    std::string text;
    bool converted = false;
    const auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const char* from = nullptr;
    std::string reading;
    size_t skipped = 0;
    if (byte(0) == 0xFF && byte(1) == 0xFE)
        from = "UTF-16LE";
    else if (byte(0) == 0xFE && byte(1) == 0xFF)
        from = "UTF-16BE";
    if (from)
    {
        bytes.remove_prefix(2);
        skipped = 2;
        reading = std::string(from) + ", which the byte-order mark declares";
    }
    else if (!(byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF))
    {
        const std::string_view declared = DeclaredEncoding(bytes);
        from = SingleByteConverter(declared);
        reading = TheDeclaredEncoding(declared);
    }
    if (from)
    {
        if (!ConvertToUtf8(bytes, from, reading, skipped, text, error))
            return false;
        converted = true;
        encoding = TIXML_ENCODING_UTF8;
    }
    else
    {
        text.assign(bytes);
    }

    std::string doctype;
    if (!BlankInternalSubset(text, doctype, error))
    {
        if (parsedText)
            *parsedText = text;
        return false;
    }

    if (const size_t deep = FirstTooDeep(text, kMaxDepth); deep != std::string::npos)
    {
        error = "elements nested deeper than " + std::to_string(kMaxDepth) + " levels at " + Where(text, deep);
        if (parsedText)
            *parsedText = text;
        return false;
    }

    // TinyXML skips a whole UTF-8 sequence at a lead byte, also past the terminator when the text
    // ends inside one; the zero bytes after the text stop it there.
    const size_t length = text.size();
    text.append(kTerminatorBytes, '\0');
    // The rows and columns of the nodes are counted only where an error needs them: a tab size of
    // 0 has TinyXML skip that count, which takes a good share of its parse, and a text that fails
    // is parsed again with the document's tab size, so that the error names its row and column.
    const int tabSize = document.TabSize();
    document.SetTabSize(0);
    const char* stop = document.Parse(text.c_str(), nullptr, encoding);
    document.SetTabSize(tabSize);
    if (document.Error())
    {
        document.Clear();
        document.ClearError();
        stop = document.Parse(text.c_str(), nullptr, encoding);
    }
    const size_t stopOffset = stop ? static_cast<size_t>(stop - text.c_str()) : length;
    text.resize(length);
    if (parsedText)
        *parsedText = text;

    // Where the text was read as UTF-8, a byte not valid there on or before the row where the
    // parser stopped is the likely cause: a file saved in another encoding than it declares.
    const std::string utf8Reading = converted ? std::string() : Utf8ReadingOf(text, encoding);
    const auto invalidByte = [&](size_t stopRow) {
        const size_t bad = utf8Reading.empty() ? std::string::npos : FirstInvalidUtf8(text);
        if (bad == std::string::npos || RowOf(text, bad) > stopRow)
            return std::string();
        return "; the byte " + ByteText(static_cast<unsigned char>(text[bad])) + " at offset " + std::to_string(bad) +
               " (" + Where(text, bad) + ") is not valid in " + utf8Reading;
    };
    if (document.Error())
    {
        const int row = document.ErrorRow();
        error = document.ErrorDesc() + invalidByte(row > 0 ? static_cast<size_t>(row) : std::string::npos);
        return false;
    }
    if (!document.RootElement())
    {
        size_t at = stopOffset;
        while (at < length && IsBlank(text[at]))
            ++at;
        error = at < length ? "no root element: the text at " + Where(text, at) + " cannot be read"
                            : std::string("no root element");
        error += invalidByte(RowOf(text, at));
        document.Clear();
        return false;
    }
    if (!doctype.empty())
        RestoreDoctype(document, doctype);
    if (converted)
        DeclareUtf8(document);
    return true;
}
