// Parsing outside XML text: documents in other encodings made by iconv, internal DTD subsets,
// documents without a root element, and text that ends inside a UTF-8 sequence.
#include "core/XmlText.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The UTF-8 text converted by the iconv tool; empty with a test failure when the tool fails.
std::string Iconv(const std::string& utf8, const std::string& to)
{
    testsupport::TempDir dir;
    dir.Write("in.txt", utf8);
    const std::string command = "iconv -f UTF-8 -t " + to + " '" + (dir / "in.txt") + "' > '" + (dir / "out.txt") + "'";
    if (std::system(command.c_str()) != 0)
    {
        ADD_FAILURE() << "iconv failed: " << command;
        return {};
    }
    return dir.Read("out.txt");
}

bool HasIconv() { return std::system("iconv --version > /dev/null 2>&1") == 0; }

std::string Printed(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

const char* Encoding(const TiXmlDocument& document)
{
    const TiXmlNode* first = document.FirstChild();
    const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
    return declaration ? declaration->Encoding() : nullptr;
}
} // namespace

TEST(XmlText, DocumentsInOtherEncodingsAreReadAsUtf8)
{
    if (!HasIconv())
        GTEST_SKIP() << "iconv is not installed: the encoded fixtures cannot be made";
    // Accents, the euro sign and curly quotes of windows-1252, a character reference above
    // U+00FF, and Cyrillic and an astral character in UTF-16.
    const std::string latin = "caf\u00e9 \u00c0 &#x263A;";
    const std::string windows = "\u20acuro \u201cquoted\u201d";
    const std::string wide = "\u0424\u0430\u0439\u043b \U0001F600";
    const std::string bom = "\xEF\xBB\xBF";
    struct Case
    {
        const char* declared;
        std::string value;
        const char* tool;
        std::string expected;
    } cases[] = {
        {"ISO-8859-1", latin, "ISO-8859-1", "caf\u00e9 \u00c0 \u263a"},
        {"iso-8859-1", latin, "ISO-8859-1", "caf\u00e9 \u00c0 \u263a"},
        {"latin1", latin, "ISO-8859-1", "caf\u00e9 \u00c0 \u263a"},
        {"windows-1252", windows, "WINDOWS-1252", windows},
        {"CP1252", windows, "WINDOWS-1252", windows},
        // iconv writes its byte-order mark (little-endian here) for plain UTF-16.
        {"UTF-16", wide, "UTF-16", wide},
        {"", wide, "UTF-16", wide},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.declared) + " via " + c.tool);
        const std::string declaration =
            *c.declared ? std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\"?>\n" : "";
        const std::string bytes = Iconv(declaration + "<items>\n<item name=\"" + c.value + "\"/>\n</items>\n", c.tool);
        TiXmlDocument document;
        std::string error;
        ASSERT_TRUE(XmlText::Parse(document, bytes, error)) << error;
        const TiXmlElement* item = document.RootElement()->FirstChildElement("item");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::string(item->Attribute("name")), c.expected);
        if (*c.declared)
        {
            EXPECT_STREQ(Encoding(document), "UTF-8");
        }

        // Saved and read again, the document is the same.
        TiXmlDocument again;
        ASSERT_TRUE(XmlText::Parse(again, Printed(document), error)) << error;
        EXPECT_EQ(Printed(again), Printed(document));
    }

    // Big-endian UTF-16 with its byte-order mark (iconv turns the UTF-8 mark into it).
    const std::string big = Iconv(bom + "<r v=\"" + wide + "\"/>", "UTF-16BE");
    ASSERT_EQ(big.substr(0, 2), "\xFE\xFF");
    TiXmlDocument document;
    std::string error;
    ASSERT_TRUE(XmlText::Parse(document, big, error)) << error;
    EXPECT_EQ(std::string(document.RootElement()->Attribute("v")), wide);
}

TEST(XmlText, TextThatCannotBeConvertedIsRefusedWithItsPlace)
{
    const std::string declared = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r v=\"";
    const struct
    {
        std::string bytes;
        std::string says;
    } cases[] = {
        // 0x81 is not a windows-1252 character.
        {declared + "\x81\"/>", "the byte 0x81 at offset " + std::to_string(declared.size()) + " (row 1, col " +
                                    std::to_string(declared.size() + 1) +
                                    ") is not valid in the declared encoding \"windows-1252\""},
        // Three bytes of UTF-16: the last character is cut.
        {std::string("\xFF\xFE<\0a", 5),
         "the text ends inside a character at offset 4 (row 1, col 2) of UTF-16LE, which the byte-order mark declares"},
        // A low surrogate without its high half, its offset counted in the file.
        {std::string("\xFF\xFE<\0a\0/\0>\0\x00\xDC", 12),
         "the byte 0x00 at offset 10 (row 1, col 5) is not valid in UTF-16LE"},
    };
    for (const auto& c : cases)
    {
        TiXmlDocument document;
        std::string error;
        EXPECT_FALSE(XmlText::Parse(document, c.bytes, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(document.RootElement(), nullptr);
    }
}

TEST(XmlText, AByteNotValidInTheUtf8ThatIsDeclaredIsNamedWhenTheParseFails)
{
    // A file saved in Latin-1 under a UTF-8 declaration: the parser skips a whole sequence at the
    // lead byte 0xE9 and loses the end of the attribute behind it.
    const std::string body = "\n<resources>\n<r name=\"caf\xE9\"/>\n</resources>\n";
    const size_t offset = body.find('\xE9');
    const struct
    {
        const char* what;
        std::string bytes;
        TiXmlEncoding encoding;
        std::string says;
    } cases[] = {
        {"declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body, TIXML_DEFAULT_ENCODING,
         "is not valid in the declared encoding \"utf-8\""},
        {"a declaration naming none", "<?xml version=\"1.0\"?>" + body, TIXML_DEFAULT_ENCODING,
         "is not valid in UTF-8, the encoding of an XML declaration that names none"},
        {"a byte-order mark", "\xEF\xBB\xBF" + body, TIXML_DEFAULT_ENCODING,
         "is not valid in UTF-8, which the byte-order mark declares"},
        {"forced by the reader", body, TIXML_ENCODING_UTF8, "is not valid in UTF-8, the encoding the reader expects"},
    };
    for (const auto& c : cases)
    {
        TiXmlDocument document;
        std::string error;
        EXPECT_FALSE(XmlText::Parse(document, c.bytes, error, c.encoding)) << c.what;
        const size_t at = c.bytes.size() - body.size() + offset;
        EXPECT_NE(error.find("; the byte 0xE9 at offset " + std::to_string(at) + " (row 3, col 13) " + c.says),
                  std::string::npos)
            << c.what << ": " << error;
    }

    // What parsed before still parses: a stray byte the parser reads past, and a file without a
    // declaration, which is read byte by byte.
    for (const std::string& accepted :
         {std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>caf\xE9 au lait</a>"), body})
    {
        TiXmlDocument document;
        std::string error;
        EXPECT_TRUE(XmlText::Parse(document, accepted, error)) << error;
    }
    // A fault of its own before the stray byte is told without it.
    TiXmlDocument document;
    std::string error;
    EXPECT_FALSE(XmlText::Parse(document, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>\n<b></c>\n\xE9</a>", error));
    EXPECT_EQ(error, "Error reading end tag.");
}

TEST(XmlText, InternalDtdSubsetIsSkippedAndKept)
{
    const std::string doctype = "!DOCTYPE world [\n"
                                "  <!ENTITY author \"a > b ]\">\n"
                                "  <!-- a ] and a > in a comment -->\n"
                                "  <?pi ]> ?>\n"
                                "  <!ELEMENT world (param*)>\n"
                                "]";
    const std::string text =
        "<?xml version=\"1.0\"?>\n<" + doctype + ">\n<world>\n<param name=\"daytime\" value=\"600\"/>\n</world>\n";
    TiXmlDocument document;
    std::string error;
    ASSERT_TRUE(XmlText::Parse(document, text, error)) << error;
    const TiXmlElement* param = document.RootElement()->FirstChildElement("param");
    ASSERT_NE(param, nullptr);
    EXPECT_STREQ(param->Attribute("value"), "600");
    // Printed again, the subset is there as it was written.
    EXPECT_NE(Printed(document).find("<" + doctype + ">"), std::string::npos) << Printed(document);

    // An error after the subset is reported on its own line.
    ASSERT_FALSE(XmlText::Parse(document, "<!DOCTYPE a [\n<!ENTITY x \"y\">\n]>\n<a>\n<b>\n</a>", error));
    EXPECT_EQ(document.ErrorRow(), 6) << error;
}

TEST(XmlText, AnErrorNamesItsRowAndColumnByTheDocumentsTabSize)
{
    // The closing tag that does not match stands after a tab on the third row.
    const std::string broken = "<a>\n<b>\n\t</a>";
    for (const int tabSize : {4, 8})
    {
        SCOPED_TRACE(tabSize);
        TiXmlDocument document;
        document.SetTabSize(tabSize);
        std::string error;
        ASSERT_FALSE(XmlText::Parse(document, broken, error));
        EXPECT_EQ(document.ErrorRow(), 3) << error;
        EXPECT_EQ(document.ErrorCol(), tabSize + 1) << error;
        EXPECT_EQ(document.TabSize(), tabSize);
        // A text that parses keeps the tab size too.
        ASSERT_TRUE(XmlText::Parse(document, "<a>\n\t<b/>\n</a>", error)) << error;
        EXPECT_EQ(document.TabSize(), tabSize);
    }
}

TEST(XmlText, DocumentsWithoutARootElementFail)
{
    const struct
    {
        const char* text;
        const char* says;
    } cases[] = {
        {"<!DOCTYPE a [ <!ENTITY x \"y\"> <a/>", "the internal subset of the DOCTYPE at row 1, col 1 is not closed"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE a [ <!ENTITY x \"y\"> ] <a/>", "is not closed with \"]>\""},
        {"<?xml version=\"1.0\"?>\n  stray text", "no root element: the text at row 2, col 3 cannot be read"},
        {"<!DOCTYPE a", "no root element"},
        {"<?xml version=\"1.0\"?><!-- only a comment -->", "no root element"},
    };
    for (const auto& c : cases)
    {
        TiXmlDocument document;
        std::string error;
        EXPECT_FALSE(XmlText::Parse(document, c.text, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\n" << error;
        EXPECT_EQ(document.RootElement(), nullptr);
    }
}

TEST(XmlText, TextEndingInsideAUtf8SequenceIsNotReadPastItsTerminators)
{
    // TinyXML skips a whole sequence at a lead byte, past the end of text that stops inside one.
    // The text it was given, followed by the terminator bytes and then by a page that cannot be
    // read, parses without a fault.
    for (const char* tail : {"\xC3", "\xE2", "\xE2\x82", "\xF0", "\xF0\x9F\x98", "\xEF", "\xEF\xBB"})
    {
        for (const char* head : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"", "<a b=\"", "<a>", "<a", "<a><!--",
                                 "<a><![CDATA[", "<a>&", ""})
        {
            for (TiXmlEncoding encoding : {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8})
            {
                const std::string text = std::string(head) + tail;
                TiXmlDocument document;
                std::string error;
                std::string parsed;
                EXPECT_FALSE(XmlText::Parse(document, text, error, encoding, &parsed)) << text;
                EXPECT_EQ(parsed, text);
                const testsupport::GuardedBuffer guarded(parsed + std::string(XmlText::kTerminatorBytes, '\0'));
                ASSERT_NE(guarded.Data(), nullptr);
                TiXmlDocument again;
                again.Parse(guarded.Data(), nullptr, encoding);
                EXPECT_TRUE(again.Error()) << text;
            }
        }
    }
}

TEST(XmlText, DeepNestingIsRefusedBeforeTheParserRecursesIntoIt)
{
    const auto nested = [](int depth, const char* open, const char* close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // The column of the first refused start tag, or 0 when the text is accepted.
    const struct
    {
        std::string text;
        int refusedAt;
    } cases[] = {
        {nested(XmlText::kMaxDepth, "<a>", "</a>"), 0},
        {nested(XmlText::kMaxDepth + 1, "<a>", "</a>"), XmlText::kMaxDepth * 3 + 1},
        // Deep enough to overflow the stack inside TinyXML, were it parsed.
        {nested(100000, "<a x='>'>", "</a>"), XmlText::kMaxDepth * 9 + 1},
        // Self-closed elements, comments, CDATA and '<' that starts no element add no depth.
        {"<r>" + nested(1000, "<b/><!--<c>--><![CDATA[<d>]]><?p <e>?>", "") + "</r>", 0},
    };
    for (const auto& c : cases)
    {
        TiXmlDocument document;
        std::string error;
        EXPECT_EQ(XmlText::Parse(document, c.text, error), c.refusedAt == 0) << c.text.substr(0, 80) << "\n" << error;
        if (c.refusedAt)
        {
            EXPECT_EQ(error, "elements nested deeper than 256 levels at row 1, col " + std::to_string(c.refusedAt));
        }
    }
}
