// XML documents and element handles: attribute forms, structure edits, parse errors with their
// dumps, and saving that replaces files safely.
#include "framework/engXml.h"
#include "core/ParamMap.h"
#include "core/XmlParam.h"
#include "framework/engFile.h"
#include "tests/framework/EngineFixture.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TextForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Checks an XML document and the light handles to its elements, first on parsed strings and then
// on files. The handle tests need no fixture; the file tests use this class, which adds a user
// folder for the dumps of failed parses and captures the log. LoadFile goes through parsing, turns
// to the ".bak" file when the document is damaged, and logs its own line with the path after the
// parser's reason. SaveFile keeps the former file as that backup and must leave the file as it was
// when writing or closing fails. Handles point into the document's tree, so the document has to
// outlive them.
class engXmlTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // A failed parse writes its dump into _temp below this folder, so the engine must know the
        // folder before a test parses anything.
        engine.texts[ENG_USER_FOLDER] = WPath("user/");
        std::filesystem::create_directories(dir / "user");
    }
    // The _temp folder does not exist until something has been dumped, and iterating over a
    // missing folder would throw, hence the check. Sorting is needed because a directory is listed
    // in no particular order; as names of one run differ in the counter at their end, it also puts
    // the dumps in the order they were written.
    std::vector<std::string> Dumps() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(dir / "user/_temp"))
            for (const auto& e : std::filesystem::directory_iterator(dir / "user/_temp"))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::CoreLogCapture m_log;
};

// Uses EXPECT because the ASSERT macros need a function that returns nothing. The handle returned
// belongs to the caller's document and is of no use after that is gone.
engXmlNode Root(engXml& xml, const char* text)
{
    EXPECT_TRUE(xml.Parse(text)) << text;
    return xml.GetRoot();
}
} // namespace

TEST(engXmlNode, ListAttributes)
{
    engXml xml;
    engXmlNode n =
        Root(xml, R"(<e c3="10|20|30" c2="1|2" c4="1|2|3|4" p3="7|8|9" p2sep="5||6" f="-0|2.5" t="x|y|z"/>)");
    Color4i color;
    // Three parts are enough for a colour, and the missing alpha becomes 255. Two parts are
    // refused below and leave the output alone.
    ASSERT_TRUE(n.GetAttributeColor("c3", color));
    EXPECT_EQ(color, Color4i(10, 20, 30, 255));
    ASSERT_TRUE(n.GetAttributeColor("c4", color));
    EXPECT_EQ(color, Color4i(1, 2, 3, 4));
    EXPECT_FALSE(n.GetAttributeColor("c2", color));
    EXPECT_EQ(color, Color4i(1, 2, 3, 4)); // untouched

    int32_t x = -1, y = -1, z = -1, w = -1;
    // The pair reader wants exactly two parts and refuses three, without touching x or y.
    EXPECT_FALSE(n.GetAttribute2i("p3", x, y));
    EXPECT_EQ(x, -1);
    // The empty part between the two bars is skipped, so "5||6" counts as two values.
    EXPECT_TRUE(n.GetAttribute2i("p2sep", x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    // Unlike the pair reader, this one accepts a longer list and takes the first three of its four
    // values.
    EXPECT_TRUE(n.GetAttribute3i("c4", x, y, z));
    EXPECT_EQ(z, 3);
    EXPECT_FALSE(n.GetAttribute4i("p3", x, y, z, w));
    EXPECT_TRUE(n.GetAttribute4i("c4", x, y, z, w));
    EXPECT_EQ(w, 4);
    float fx = 1, fy = 1;
    ASSERT_TRUE(n.GetAttribute2f("f", fx, fy));
    // "-0" is read as plain zero. The sign bit has to be looked at because -0.0 == 0.0 holds, so
    // comparing the values would not show the difference.
    EXPECT_FALSE(std::signbit(fx));
    EXPECT_FLOAT_EQ(fy, 2.5f);
    std::vector<String> list;
    ASSERT_TRUE(n.GetAttributeList("t", list));
    EXPECT_EQ(list, (std::vector<String>{"x", "y", "z"}));
    EXPECT_FALSE(n.GetAttributeList("none", list));
}

TEST(engXmlNode, ScalarAttributesAndSetters)
{
    engXml xml;
    engXmlNode n = Root(xml, R"(<e i="42abc" bad="abc" big="300" s="70000" f="0.25" align="Left"/>)");
    int32_t i = 9;
    // The number at the start counts and the rest of the text is ignored, so "42abc" gives 42.
    EXPECT_TRUE(n.GetAttributeInt("i", i));
    EXPECT_EQ(i, 42);
    // A text that does not start with a number is no number: the value stays.
    EXPECT_FALSE(n.GetAttributeInt("bad", i));
    EXPECT_EQ(i, 42);
    bool yes = true;
    EXPECT_FALSE(n.GetAttributeBool("bad", yes));
    EXPECT_TRUE(yes);
    EXPECT_FALSE(n.GetAttributeInt("none", i));
    uint8_t b = 0;
    EXPECT_TRUE(n.GetAttributeByte("big", b));
    // Values too large for the type keep their low bits and are not refused: 300 becomes 44 here,
    // and 70000 becomes 4464 as a 16-bit value below.
    EXPECT_EQ(b, 300 & 0xFF);
    uint16_t s = 0;
    EXPECT_TRUE(n.GetAttributeShort("s", s));
    EXPECT_EQ(s, 70000 & 0xFFFF);
    bool flag = false;
    // A number other than 0 reads as true, here the 300 that was cut down to a byte above.
    EXPECT_TRUE(n.GetAttributeBool("big", flag));
    EXPECT_TRUE(flag);
    float f = 0;
    EXPECT_TRUE(n.GetAttributeFloat("f", f));
    EXPECT_FLOAT_EQ(f, 0.25f);
    const char* const kAlign[] = {"right", "left", "center"};
    // Names are compared without regard to case, so "Left" finds "left" at index 1. A text that is
    // not in the list gives the last argument back.
    EXPECT_EQ(n.GetAttributeEnum("align", kAlign, 3, -1), 1);
    EXPECT_EQ(n.GetAttributeEnum("f", kAlign, 3, -1), -1);

    // A whole number is written without decimals and others with six, also inside a list: 1.5 and
    // 2 become "1.500000|2".
    n.SetAttributeFloat("a", 2.0f);
    n.SetAttributeFloat("b", 0.5f);
    // An alpha of 255 is left out of the text. Nothing is lost, as the colour reader fills in 255
    // when it finds three parts.
    n.SetAttributeColor("opaque", Color4i(1, 2, 3, 255));
    n.SetAttributeColor("seeThrough", Color4i(1, 2, 3, 128));
    n.SetAttribute2i("p", 4, -5);
    n.SetAttribute2f("q", 1.5f, 2.0f);
    n.SetAttribute4i("r", 1, 2, 3, 4);
    n.SetAttributeByte("u8", 200);
    n.SetAttributeW("wide", u"K\u00f6nig");
    EXPECT_STREQ(n.GetAttributeText("a"), "2");
    EXPECT_STREQ(n.GetAttributeText("b"), "0.500000");
    EXPECT_STREQ(n.GetAttributeText("opaque"), "1|2|3");
    EXPECT_STREQ(n.GetAttributeText("seeThrough"), "1|2|3|128");
    EXPECT_STREQ(n.GetAttributeText("p"), "4|-5");
    EXPECT_STREQ(n.GetAttributeText("q"), "1.500000|2");
    EXPECT_STREQ(n.GetAttributeText("r"), "1|2|3|4");
    EXPECT_STREQ(n.GetAttributeText("u8"), "200");
    std::u16string wide;
    EXPECT_TRUE(n.GetAttributeW("wide", wide));
    EXPECT_EQ(wide, u"K\u00f6nig");
    n.RemoveAttribute("wide");
    EXPECT_FALSE(n.GetAttributeW("wide", wide));
    std::vector<String> names;
    engXmlNode(xml.GetRoot()).GetAttributeNames(names);
    // Names come in document order, so the attribute from the parsed text stands before those set
    // afterwards.
    EXPECT_EQ(names.front(), "i");
}

TEST(engXmlNode, NavigationAndStructure)
{
    engXml xml;
    engXmlNode root = Root(xml, "<r><a><b><c v=\"1\"/></b></a><x/><a id=\"2\">text</a></r>");
    // Both slashes separate path steps and lead to the same element.
    EXPECT_EQ(root.FindByPath("a\\b\\c").Element(), root.FindByPath("a/b/c").Element());
    EXPECT_TRUE(root.FindByPath("a/b/c").IsValid());
    // The element x is a sibling of a, not its child; a path goes down one level per step and does
    // not search sideways.
    EXPECT_TRUE(root.FindByPath("a/x").IsNull());
    EXPECT_EQ(root.FindByPath("").Element(), root.Element());
    // Passes over the x that lies between the two elements of this name.
    engXmlNode second = root.GetChild("a").GetNextNamed("a");
    EXPECT_STREQ(second.GetText(), "text");
    EXPECT_STREQ(root.GetFirstChild().GetNext().GetName(), "x");
    EXPECT_EQ(second.GetParent().Element(), root.Element());
    EXPECT_TRUE(root.GetParent().IsNull());
    std::vector<engXmlNode> kids;
    root.GetChildren(kids);
    EXPECT_EQ(kids.size(), 3u);

    engXmlNode added = root.AddChild("z");
    added.SetText("one");
    // Setting the text again replaces the first one; appending would give "onetwo".
    added.SetText("two");
    EXPECT_STREQ(added.GetText(), "two");
    engXmlNode inserted = root.InsertBefore(root.GetChild("x"), added);
    EXPECT_STREQ(inserted.GetText(), "two");
    // The place to insert at must be a direct child of the node the call is made on. Here a/b is a
    // grandchild, so a null handle comes back.
    EXPECT_TRUE(root.InsertBefore(root.FindByPath("a/b"), added).IsNull());
    root.RemoveChild("x");
    EXPECT_TRUE(root.GetChild("x").IsNull());
    root.RemoveChild(root.FindByPath("a/b")); // not a direct child: nothing happens
    EXPECT_TRUE(root.FindByPath("a/b").IsValid());

    engXmlNode target = root.GetChild("z");
    // The copy takes over the whole element, name included: what was z is an a afterwards.
    second.CopyTo(target);
    EXPECT_STREQ(target.GetName(), "a");
    EXPECT_STREQ(target.GetAttributeText("id"), "2");
    engXmlNode detached;
    // With an empty handle as its target, CopyTo makes a new element and points the handle at it.
    // It hangs in no document, so nothing else frees it and the test deletes it itself.
    second.CopyTo(detached);
    ASSERT_TRUE(detached.IsValid());
    EXPECT_TRUE(detached.GetParent().IsNull());
    delete detached.Element();

    std::string text;
    root.GetChild("a").ToString(text);
    EXPECT_EQ(text, "<a>\n    <b>\n        <c v=\"1\" />\n    </b>\n</a>\n");
    engXmlNode none;
    // A null handle empties the string, which still holds the text of the call before. Other calls
    // on it give null results too, so lookups can be chained and checked once at the end.
    none.ToString(text);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(none.GetChild("a").IsNull());
    EXPECT_EQ(none.GetName(), nullptr);
}

TEST_F(engXmlTest, SavedDocumentsReloadIdentically)
{
    engXml xml;
    // Gives an empty document its declaration and a root of this name. Called again on a document
    // that has a root, it renames that root and keeps its children.
    engXmlNode root = xml.AddDeclaration("layout");
    ASSERT_TRUE(xml.IsLoaded());
    root.AddChild("image").SetAttribute2i("pos", 10, 20);
    // The ampersand and angle brackets have to be escaped on saving, or the file would not parse
    // again.
    root.AddChild("text").SetText("Hello & <goodbye>");
    root.AddChild("label").SetAttributeW("caption", u"\u041f\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(xml.AddDeclaration("screen").Element(), root.Element());

    const std::string path = Path("saved.xml");
    ASSERT_TRUE(xml.SaveFile(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    engXml again;
    ASSERT_TRUE(again.LoadFile(path));
    EXPECT_EQ(again.ToString(), xml.ToString());
    EXPECT_STREQ(again.GetRoot().GetName(), "screen");

    // Saving again keeps the former file as the backup.
    root.AddChild("extra");
    ASSERT_TRUE(xml.SaveFile(path));
    engXml backup;
    ASSERT_TRUE(backup.LoadFile(path + ".bak"));
    // The document in "again" was loaded before the extra child was added, so it stands for the
    // former contents of the file.
    EXPECT_EQ(backup.ToString(), again.ToString());

    // A save that cannot be written leaves nothing behind.
    EXPECT_FALSE(xml.SaveFile(Path("missing/folder/x.xml")));

    // A save whose writes fail part-way keeps the former file.
    const std::string before = dir.Read("saved.xml");
    // Changes the document in memory, so that a save which reached the file in spite of its
    // failure would show as a difference.
    root.AddChild("lost");
    engine.failWritesAfter = 5;
    EXPECT_FALSE(xml.SaveFile(path));
    // -1 switches the simulated failure off, so the next case fails at closing alone.
    engine.failWritesAfter = -1;
    EXPECT_EQ(dir.Read("saved.xml"), before);

    // So does one whose writes were taken but could not be finished when the file was closed.
    engine.failCloses = true;
    EXPECT_FALSE(xml.SaveFile(path));
    engine.failCloses = false;
    EXPECT_EQ(dir.Read("saved.xml"), before);
    // The temporary file must be gone after a failed save as well, not just after a good one.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(engXmlTest, LoadFailuresAreLoggedAndLeaveNoRoot)
{
    dir.Write("empty.xml", "");
    engXml xml;
    // Gives the document a root first, so the checks below show that a failed load drops the
    // former contents.
    xml.Parse("<ok/>");
    EXPECT_FALSE(xml.LoadFile(Path("empty.xml")));
    EXPECT_FALSE(xml.IsLoaded());
    EXPECT_TRUE(xml.GetRoot().IsNull());
    ASSERT_EQ(m_log.lines.size(), 1u);
    EXPECT_EQ(m_log.lines[0], "engXml::Load() File is empty '" + Path("empty.xml") + "'");

    m_log.lines.clear();
    // An absent file is reported through the return value alone, while an empty one is logged.
    EXPECT_FALSE(xml.LoadFile(Path("absent.xml")));
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(engXmlTest, ADocumentLeftEmptyOrCutShortIsReadFromItsBackup)
{
    // An earlier way of saving emptied the file or cut it short when the program died mid-save.
    for (const char* damaged : {"", "<settings count=\"3\"><a"})
    {
        SCOPED_TRACE(damaged);
        dir.Write("prompt.xml", damaged);
        dir.Write("prompt.xml.bak", "<settings count=\"2\"/>");
        m_log.lines.clear();
        engXml xml;
        ASSERT_TRUE(xml.LoadFile(Path("prompt.xml")));
        int count = 0;
        EXPECT_TRUE(xml.GetRoot().GetAttributeInt("count", count));
        // The damaged text says 3 and the backup says 2, so the value shows which file was read.
        EXPECT_EQ(count, 2);
        ASSERT_FALSE(m_log.lines.empty());
        // Just the last line is compared, since messages about the damaged file itself may come
        // before it.
        EXPECT_EQ(m_log.lines.back(), "engXml::Load(): '" + Path("prompt.xml") +
                                          "' is missing or damaged, loading its backup '" + Path("prompt.xml") +
                                          ".bak'");
    }
}

TEST_F(engXmlTest, ParseErrorsAreLoggedWithTheirRowAndDumped)
{
    engine.SetClock(2031, 4, 9, 7, 5, 3);
    dir.Write("bad.xml", "<root>\n  <a/>\n\n  <b>\n</root>\n");
    engXml xml;
    EXPECT_FALSE(xml.LoadFile(Path("bad.xml")));
    EXPECT_FALSE(xml.IsLoaded());
    // Two lines per failed load: the first from the parser with the reason and row, the second
    // from the loader with the path, which the parser does not know.
    ASSERT_EQ(m_log.lines.size(), 2u);
    EXPECT_EQ(m_log.lines[0].rfind("engXml::Parse() Parse error '", 0), 0u) << m_log.lines[0];
    // The unclosed <b> is noticed at </root>, the fifth line of the file; the blank third line
    // counts.
    EXPECT_NE(m_log.lines[0].find("', row 5, col"), std::string::npos) << m_log.lines[0];
    EXPECT_EQ(m_log.lines[1], "engXml::Load() Error parse from file '" + Path("bad.xml") + "'");

    // Text parsed without a file is dumped too, which makes this the second dump.
    EXPECT_FALSE(xml.Parse("<x>"));
    std::vector<std::string> dumps = Dumps();
    ASSERT_EQ(dumps.size(), 2u);
    // One timestamp per run (the first dump's, which may come from an earlier test), counted on.
    EXPECT_EQ(dumps[0].substr(0, dumps[0].size() - 3), dumps[1].substr(0, dumps[1].size() - 3));
    // The last three characters of a dump's name are its counter. Compared with each other and not
    // with fixed numbers, they hold whatever ran before in the same process.
    EXPECT_EQ(std::stoi(dumps[1].substr(dumps[1].size() - 3)), std::stoi(dumps[0].substr(dumps[0].size() - 3)) + 1);
    std::string first = dir.Read("user/_temp/" + dumps[0]);
    EXPECT_EQ(first.rfind("Parse error '", 0), 0u);
    EXPECT_NE(first.find("', row 5, col"), std::string::npos);
    // The dump leaves out the blank line and numbers what remains, so </root> is 004 here although
    // the error message, which counts the file's own lines, says row 5.
    EXPECT_NE(
        first.find(
            "----------------- text begin ----------------------\n001: <root>\n002:   <a/>\n003:   <b>\n004: </root>\n"
            "------------------ text end -----------------------\n"),
        std::string::npos)
        << first;
}

TEST_F(engXmlTest, EveryFormOfAFileGivesTheSameDocumentAndTheSameErrorRow)
{
    for (const testsupport::TextForm& form : testsupport::TextForms(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root a=\"1\">\n  <b>two\nlines</b>\n</root>\n"))
    {
        // The same name is written over in each round, so a form's result comes from its own bytes
        // and form.name tells which one failed.
        dir.Write("forms.xml", form.bytes);
        engXml xml;
        ASSERT_TRUE(xml.LoadFile(Path("forms.xml"))) << form.name;
        EXPECT_STREQ(xml.GetRoot().GetAttributeText("a"), "1") << form.name;
        // The reader condenses white space, the line end among it.
        EXPECT_STREQ(xml.GetRoot().GetChild("b").GetText(), "two lines") << form.name;
    }
    for (const testsupport::TextForm& form : testsupport::TextForms("<root>\n  <a/>\n\n  <b>\n</root>\n"))
    {
        m_log.lines.clear();
        dir.Write("forms.xml", form.bytes);
        engXml xml;
        EXPECT_FALSE(xml.LoadFile(Path("forms.xml")));
        ASSERT_FALSE(m_log.lines.empty()) << form.name;
        // The blank third line must be counted once in each form, whatever its line ends are, or
        // the row would drift away from 5.
        EXPECT_NE(m_log.lines[0].find("', row 5, col"), std::string::npos) << form.name << ": " << m_log.lines[0];
    }
}

TEST_F(engXmlTest, FilesInOtherEncodingsLoadAndSaveAsUtf8)
{
    if (std::system("iconv --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "iconv is not installed: the encoded fixtures cannot be made";
    // Made by iconv the way a modder's editor writes them: ISO-8859-1 and UTF-16 with its mark.
    dir.Write("utf8.txt", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r name=\"caf\u00e9\"/>\n");
    dir.Write("wide.txt", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r name=\"caf\u00e9 \u0424\"/>\n");
    // The order matches the table below: the first command makes latin.xml, the second wide.xml,
    // and "&&" lets a failure of either reach the assertion.
    const std::string make = "iconv -f UTF-8 -t ISO-8859-1 '" + Path("utf8.txt") + "' > '" + Path("latin.xml") +
                             "' && iconv -f UTF-8 -t UTF-16 '" + Path("wide.txt") + "' > '" + Path("wide.xml") + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const struct
    {
        const char* file;
        const char* name;
    } cases[] = {{"latin.xml", "caf\u00e9"}, {"wide.xml", "caf\u00e9 \u0424"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        engXml xml;
        ASSERT_TRUE(xml.LoadFile(Path(c.file)));
        EXPECT_STREQ(xml.GetRoot().GetAttributeText("name"), c.name);
        // Saved, the file is UTF-8 and says so, and reads back the same.
        ASSERT_TRUE(xml.SaveFile(Path(c.file)));
        // The declaration must be rewritten on saving. With the old encoding still named over
        // UTF-8 bytes, the next load would decode the name wrongly.
        EXPECT_NE(dir.Read(c.file).find("encoding=\"UTF-8\""), std::string::npos) << dir.Read(c.file);
        engXml again;
        ASSERT_TRUE(again.LoadFile(Path(c.file)));
        EXPECT_STREQ(again.GetRoot().GetAttributeText("name"), c.name);
    }
    // Reading a declared foreign encoding is a normal case and leaves no warning.
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(engXmlTest, ALatin1FileUnderAUtf8DeclarationNamesItsFirstForeignByte)
{
    // A resource file saved in Latin-1 by an editor that kept the UTF-8 declaration.
    dir.Write("resources.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n<r name=\"caf\xE9\"/>\n"
                               "<r name=\"tea\"/>\n</resources>\n");
    engXml xml;
    EXPECT_FALSE(xml.LoadFile(Path("resources.xml")));
    // The two lines before the damaged one take 39 and 12 bytes, and 12 more stand before 0xE9,
    // which gives offset 63 counted from 0, while row 3, col 13 count from 1. In UTF-8 that byte
    // opens a sequence of three, so the closing quote after it is swallowed.
    ASSERT_EQ(m_log.lines.size(), 2u);
    // The parser stops a row later, where the swallowed quote leaves it.
    EXPECT_EQ(m_log.lines[0], "engXml::Parse() Parse error 'Error reading Attributes.; the byte 0xE9 at offset 63 (row "
                              "3, col 13) is not valid in the declared encoding \"utf-8\"', row 4, col 13");
    EXPECT_EQ(m_log.lines[1], "engXml::Load() Error parse from file '" + Path("resources.xml") + "'");
}

TEST_F(engXmlTest, DocumentsWithoutARootAreParseErrors)
{
    // TinyXML alone stops at the first '>' of an internal DTD subset and reports success with no
    // root; the subset is skipped, and a document that still has no root fails with its reason.
    dir.Write("dtd.xml", "<!DOCTYPE r [ <!ENTITY e \"a > b\"> ]>\n<r v=\"1\"/>\n");
    // The subset is opened with "[", but no "]>" follows anywhere in the file, so there is no
    // point from which reading could go on.
    dir.Write("open.xml", "<!DOCTYPE r [ <!ENTITY e \"x\">\n<r/>\n");
    engXml xml;
    ASSERT_TRUE(xml.LoadFile(Path("dtd.xml")));
    EXPECT_STREQ(xml.GetRoot().GetAttributeText("v"), "1");
    EXPECT_TRUE(m_log.lines.empty());

    EXPECT_FALSE(xml.LoadFile(Path("open.xml")));
    EXPECT_TRUE(xml.GetRoot().IsNull());
    ASSERT_EQ(m_log.lines.size(), 2u);
    EXPECT_EQ(m_log.lines[0], "engXml::Parse() Parse error 'the internal subset of the DOCTYPE at row 1, col 1 is "
                              "not closed with \"]>\"'");
    // A declaration and a comment are well formed but hold no element, so this must fail although
    // the syntax has no error.
    EXPECT_FALSE(xml.Parse("<?xml version=\"1.0\"?>\n<!-- nothing else -->"));
    EXPECT_EQ(m_log.lines.back(), "engXml::Parse() Parse error 'no root element'");
}

TEST(engXmlNode, CoreReadersTakeHandles)
{
    engXml xml;
    engXmlNode root =
        Root(xml, R"(<c><params><speed value="2.5"/><size value="1-3"/></params><map><a v="x"/></map></c>)");
    // The path leads to the element, and the number is taken from its "value" attribute.
    EXPECT_FLOAT_EQ(XmlParam::ReadFloat(root, "params/speed", 0.0f), 2.5f);
    // The hyphen separates the two parts and is no minus sign: "1-3" gives (1, 3).
    EXPECT_EQ(XmlParam::ReadVec2(root.GetChild("params"), "size", vec2f()), vec2f(1, 3));
    engXmlNode found = XmlParam::FindByPath(root, "params/size");
    EXPECT_STREQ(found.GetName(), "size");
    ParamMap map;
    // Each child's name becomes a key, and the attribute named by the last argument gives the
    // value, so <a v="x"/> is stored as "a" with "x".
    map.ReadMap(root.GetChild("map"), true, "v");
    EXPECT_EQ(map.Get("a"), "x");
    // A null handle is accepted, and the default passed as the last argument comes back.
    EXPECT_EQ(XmlParam::ReadInt(engXmlNode(), "params/speed", 4), 4);
}
