// Wide path helpers: normalising, joining, taking apart and relating paths.
#include "core/PathUtils.h"
#include "core/CoreServices.h"

#include <gtest/gtest.h>

using namespace PathUtils;

// Backslashes become forward slashes and slashes at the end go, so a path of slashes alone ends up
// empty. A double slash inside the path stays, as in "a//b".
TEST(PathUtils, Normalize)
{
    struct Case
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"C:\\games\\data\\", u"C:/games/data"},
                 {u"/", u""},
                 {u"//\\", u""},
                 {u"C:/", u"C:"},
                 {u"a//b/", u"a//b"},
                 {u"", u""}};
    for (const Case& c : cases)
    {
        WString p(c.in);
        EXPECT_EQ(Normalize(p), c.out);
    }
}

TEST(PathUtils, Building)
{
    EXPECT_EQ(JoinAll({u"data", u"components", u"x.xml"}), u"data/components/x.xml");
    // An empty part adds no slash of its own, so there is no "data//x.xml".
    EXPECT_EQ(JoinAll({u"data", u"", u"x.xml"}), u"data/x.xml");
    EXPECT_EQ(JoinAll(std::vector<WString>{WString(u"a\\"), WString(u"b\\")}), u"a/b");
    // The bytes C3 A9 and C3 A0 are UTF-8 for the two accented letters. Each pair must become one
    // wide character, not two.
    EXPECT_EQ(JoinUtf8Wide({"d\xC3\xA9j\xC3\xA0", "x"}), u"d\u00e9j\u00e0/x");
    EXPECT_EQ(FromWideText(nullptr), u"");
    EXPECT_EQ(FromWide(u"x\\"), u"x");
    EXPECT_EQ(JoinParts({WString(u"a/"), WString(u""), WString(u"b\\c")}), u"a/b/c");
    EXPECT_EQ(JoinParts({WString(u""), WString(u"b")}), u"b");
    EXPECT_EQ(JoinParts({}), u"");

    WString p;
    // Appending null leaves the path as it was. The first real part then gets no slash before it,
    // because the path is still empty.
    Append(p, nullptr);
    EXPECT_EQ(p, u"");
    Append(p, u"a");
    AppendWide(p, u"b/");
    EXPECT_EQ(p, u"a/b");
}

TEST(PathUtils, Joining)
{
    EXPECT_EQ(Combine(WString(), "dir\\"), u"dir");
    // With an empty path CombineRaw gives the part back untouched, trailing backslash included,
    // where Combine normalises it. With a path in front CombineRaw normalises too, as "x/y" below
    // shows.
    EXPECT_EQ(CombineRaw(WString(), u"dir\\"), u"dir\\");
    EXPECT_EQ(Combine(WString(u"a"), ""), u"a");
    EXPECT_EQ(Combine(WString(u"a\\"), ""), u"a\\") << "the path is copied without normalising";
    // The part's own leading slash is kept next to the one that joins, so callers that want a
    // single slash must pass the part without it.
    EXPECT_EQ(Combine(WString(u"a"), "/b"), u"a//b");
    EXPECT_EQ(JoinWide(WString(u"a"), nullptr), u"a");
    EXPECT_EQ(JoinWide(WString(u"a"), "b\\"), u"a/b");
    EXPECT_EQ(CombineWide(WString(u"a"), u"b"), u"a/b");
    EXPECT_EQ(CombineWideText(WString(), nullptr), u"");
    EXPECT_EQ(CombineWideText(WString(u"x"), u"y\\z"), u"x/y/z");
    EXPECT_EQ(CombineRaw(WString(u"x"), u"y\\"), u"x/y");
    EXPECT_EQ(CombineRaw(WString(u"x"), u""), u"x");
}

TEST(PathUtils, TakingApart)
{
    EXPECT_EQ(ExtensionUtf8(WString(u"file.tar.gz")), "gz");
    EXPECT_EQ(ExtensionUtf8(WString(u"README")), "");
    // The last dot of the whole path counts, even one in a folder name. The extension therefore
    // runs over the slash, and WithoutExtensionUtf8 cuts at the same dot.
    EXPECT_EQ(ExtensionUtf8(WString(u"a/b.c/d")), "c/d");
    EXPECT_EQ(WithoutExtensionUtf8(WString(u"a/b.c/d")), "a/b");
    EXPECT_EQ(WithoutExtensionUtf8(WString(u"plain")), "plain");
    EXPECT_EQ(FileNameUtf8(WString(u"a/b/c.txt")), "c.txt");
    EXPECT_EQ(FileNameUtf8(WString(u"c.txt")), "c.txt");
    EXPECT_EQ(Directory(WString(u"name")), u"");
    EXPECT_EQ(Directory(WString(u"a/b/c")), u"a/b");
    EXPECT_EQ(DirectoryUtf8(WString(u"\u00e9/x")), "\xC3\xA9");
    EXPECT_EQ(WithSlashUtf8(WString(u"a")), "a/");
    EXPECT_EQ(AddExtension(WString(u"save"), u".bak"), u"save.bak");
    EXPECT_EQ(AddExtension(WString(u"save"), u"bak"), u"save.");
    EXPECT_EQ(AddExtension(WString(), u".bak"), u"");
    // Empty parts are dropped, so the slashes at both ends and the double one inside leave just
    // "a" and "b".
    std::vector<WString> parts = Split(WString(u"/a//b/"));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1], u"b");
}

TEST(PathUtils, Relating)
{
    // The base matches without regard to letter case, while the result keeps the letters of the
    // path itself.
    EXPECT_EQ(RelativeTo(WString(u"C:/Game/Data/x.xml"), WString(u"c:/game")), u"Data/x.xml");
    EXPECT_EQ(RelativeTo(WString(u"a/b"), WString(u"a/b")), u"");
    // A path that does not lie under the base comes back whole.
    EXPECT_EQ(RelativeTo(WString(u"a/b"), WString(u"x")), u"a/b");

    WString program = ProgramFolder();
    EXPECT_FALSE(program.empty());
    EXPECT_NE(program.back(), u'/');

    EXPECT_EQ(UserFolder(), u"");
    CoreServices::SetUserFolder([] { return std::u16string(u"/home/u/.local/share/Tolvarin/App/"); });
    EXPECT_EQ(UserFolder(), u"/home/u/.local/share/Tolvarin/App");
    // Takes the provider away again, because it would otherwise stay set for tests that run later
    // in this process.
    CoreServices::SetUserFolder(nullptr);
}

TEST(PathUtils, Utf8Conversions)
{
    EXPECT_EQ(Utf8ToWide("\xEF\xBB\xBFok"), u"ok");
    // One invalid byte empties the whole result; the readable "bad" before it is not kept.
    EXPECT_EQ(Utf8ToWide("bad\xFF"), u"");
    EXPECT_EQ(WideToUtf8(u"\u20ac"), "\xE2\x82\xAC");
    // 0xD800 is half of a surrogate pair and has no UTF-8 form on its own, so the result is empty.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "");
}

// Refused are the empty path, a leading slash of either kind, a drive letter with or without a
// slash after it, and a ".." standing as a whole segment. The last holds even for "a/..", which
// would lead no higher than the starting folder.
TEST(PathUtils, RelativeInside)
{
    struct Case
    {
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"speed.xml", true},    {"monsters/rat.xml", true},
        {"a\\b.xml", true},     {"..x/y", true}, // a name that only begins with two dots
        {"x../y", true},        {"", false},
        {"/etc/passwd", false}, {"\\share\\x", false},
        {"c:/x", false},        {"C:x", false},
        {"..", false},          {"../x", false},
        {"a/../../x", false},   {"a\\..\\x", false},
        {"a/..", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRelativeInside(c.path), c.inside) << c.path;
}
