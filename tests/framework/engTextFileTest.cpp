// Text files: line reading with carriage returns, limits and long lines, and text writing.
#include "framework/engTextFile.h"
#include "tests/framework/EngineFixture.h"

#include <string>
#include <vector>

using TextFileTest = EngineFixture;

// Checks reading text line by line, as bytes and as 16-bit units, and writing text that is then
// read back from disk. The type of string passed to ReadLine chooses between the two forms. Each
// call hands back one line without its line end and returns its length, so 0 can mean an empty
// line, the end of the file or a file that is not open, and IsEOF has to tell them apart. Several
// tests repeat the same input in both reading modes, which must agree.
TEST_F(TextFileTest, LinesWithAndWithoutLineEnds)
{
    dir.Write("lines.txt", "first\r\nsecond\n\nlast");
    for (int mode : {engFile::kRead, engFile::kReadAll})
    {
        engTextFile f(Path("lines.txt"), mode);
        std::string line;
        EXPECT_EQ(f.ReadLine(line, -1), 5);
        EXPECT_EQ(line, "first");
        EXPECT_EQ(f.ReadLine(line, -1), 6);
        EXPECT_EQ(line, "second");
        EXPECT_EQ(f.ReadLine(line, -1), 0);
        EXPECT_FALSE(f.IsEOF()) << "an empty line, not the end";
        // A limit of 0 means no limit, just like -1: all 4 characters of "last" come back.
        EXPECT_EQ(f.ReadLine(line, 0), 4);
        EXPECT_EQ(line, "last");
        EXPECT_TRUE(f.IsEOF());
        EXPECT_EQ(f.ReadLine(line, -1), 0);
    }
}

TEST_F(TextFileTest, AByteOrderMarkAndWindowsLineEndsReadAsThePlainForm)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Literals starting with a mark are split after it because the "a" that follows is a hex digit
    // and would be taken into the \xBF escape. A line feed at the very end adds no empty last
    // line, yet a file holding nothing but the mark still gives one empty line.
    const Case cases[] = {
        {"a;b\nc", {"a;b", "c"}},
        {"\xEF\xBB\xBF"
         "a;b\nc",
         {"a;b", "c"}},
        {"a;b\r\nc\r\n", {"a;b", "c"}},
        {"\xEF\xBB\xBF"
         "a;b\r\nc\r\n",
         {"a;b", "c"}},
        // Only a whole mark at the very start is one; other bytes stay text.
        {"\xEF\xBBx\n\xEF\xBB\xBF", {"\xEF\xBBx", "\xEF\xBB\xBF"}},
        {"\xEF", {"\xEF"}},
        {"\xEF\xBB\xBF", {""}},
    };
    for (const Case& c : cases)
        for (int mode : {engFile::kRead, engFile::kReadAll})
        {
            dir.Write("marked.txt", c.bytes);
            engTextFile f(Path("marked.txt"), mode);
            std::vector<std::string> lines;
            std::string line;
            // The end is asked for before each read, so the file with nothing but a mark must not
            // count as ended until one read has been made.
            while (!f.IsEOF())
            {
                f.ReadLine(line, -1);
                lines.push_back(line);
            }
            EXPECT_EQ(lines, c.lines) << c.bytes << " mode " << mode;
        }

    // Wide text: the mark is the unit FEFF.
    dir.Write("wide.txt", std::string("\xFF\xFE"
                                      "a\0\r\0\n\0b\0",
                                      10));
    engTextFile wide(Path("wide.txt"), engFile::kReadAll);
    std::u16string line;
    EXPECT_EQ(wide.ReadLine(line, -1), 1);
    EXPECT_EQ(line, u"a");
    EXPECT_EQ(wide.ReadLine(line, -1), 1);
    EXPECT_EQ(line, u"b");
}

TEST_F(TextFileTest, LimitAndLongLines)
{
    // With a limit of 4 the first line gives "abcd", loses the "e" that shows the line is too
    // long, and goes on with "f". In "abcd\r\n" the carriage return does not count towards the
    // limit, so the next read starts at "xy".
    dir.Write("limit.txt", "abcdef\nabcd\r\nxy");
    engTextFile f(Path("limit.txt"), engFile::kReadAll);
    std::string line;
    EXPECT_EQ(f.ReadLine(line, 4), 4);
    EXPECT_EQ(line, "abcd");
    EXPECT_EQ(f.ReadLine(line, 4), 1) << "the e was consumed";
    EXPECT_EQ(line, "f");
    EXPECT_EQ(f.ReadLine(line, 4), 4) << "a line of exactly the limit ends at its line feed";
    EXPECT_EQ(line, "abcd");
    EXPECT_EQ(f.ReadLine(line, 4), 2);
    EXPECT_EQ(line, "xy");

    std::string longLine(2000, 'q');
    dir.Write("long.txt", longLine + "\nnext");
    engTextFile g(Path("long.txt"), engFile::kRead);
    EXPECT_EQ(g.ReadLine(line, -1), 2000);
    EXPECT_EQ(line, longLine);
    EXPECT_EQ(g.ReadLine(line, -1), 4);
}

TEST_F(TextFileTest, WideLines)
{
    std::string bytes;
    for (char16_t c : std::u16string(u"\u00e9t\u00e9\r\nx"))
    {
        // Low byte first, the order in which wide text lies in the file. No mark is written, so
        // wide reading must work without one.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    dir.Write("wide.txt", bytes);
    engTextFile f(Path("wide.txt"), engFile::kReadAll);
    std::u16string line;
    // The length counts 16-bit units, not the bytes they take up in the file.
    EXPECT_EQ(f.ReadLine(line, -1), 3);
    EXPECT_EQ(line, u"\u00e9t\u00e9");
    EXPECT_EQ(f.ReadLine(line, -1), 1);
    EXPECT_EQ(line, u"x");
}

TEST_F(TextFileTest, Writing)
{
    {
        // The inner block closes the file before it is read back below.
        engTextFile f(Path("out.txt"), engFile::kWrite);
        EXPECT_TRUE(f.WriteWideString(u"\u00e9l\u00e8ve "));
        // WriteInt returns something further writes can be chained to, while the std::string
        // overload used next reports success.
        f.WriteInt(-42).WriteString(" done");
        EXPECT_TRUE(f.WriteString(std::string("\n")));
        EXPECT_TRUE(f.WriteWideString(std::u16string(600, u'\u20ac'))) << "longer than 511 bytes in UTF-8";
    }
    std::string expected = "\xC3\xA9l\xC3\xA8ve -42 done\n";
    // Each euro sign takes 3 bytes in UTF-8, so this part of the file is 1800 bytes long.
    for (int i = 0; i < 600; ++i)
        expected += "\xE2\x82\xAC";
    EXPECT_EQ(dir.Read("out.txt"), expected);

    engTextFile reader(Path("out.txt"), engFile::kRead);
    EXPECT_FALSE(reader.WriteString(std::string("x")));
    EXPECT_FALSE(reader.WriteWideString(u"x"));
    engTextFile closed;
    std::string line = "keep";
    // Reading from a file that was not opened returns 0 and leaves the caller's string as it was.
    EXPECT_EQ(closed.ReadLine(line, -1), 0);
    EXPECT_EQ(line, "keep");
}
