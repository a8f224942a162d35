// Engine paths: normalisation, hashing and the text operations the file layer relies on.
#include "Tarnex/src/IO/Path.h"

#include <gtest/gtest.h>

#include <map>

using Tarnex::Path;

// Checks that Path turns text into one form, with lower-case letters, forward slashes and no empty
// or dot parts, and that hashing, comparison and the split and join helpers work on that form. Two
// spellings of one file must give equal paths with equal hashes, as lookups depend on it. The
// editors change a path in place, so their results are also compared with the hash of a freshly
// built path.
TEST(Path, NormalisesText)
{
    struct Case
    {
        std::u16string in, out;
    };
    // A leading slash is kept when something follows it, but slashes alone give an empty path.
    // Climbing back exactly to the start, as in "a/b/../..", is allowed and also gives an empty
    // path.
    const Case cases[] = {
        {u"Data\\Blocks.XML", u"data/blocks.xml"},
        {u"a//b/", u"a/b"},
        {u"/", u""},
        {u"", u""},
        {u"\\\\//", u""},
        {u"data\\sub\\..\\x.xml", u"data/x.xml"},
        {u"./lang.txt", u"lang.txt"},
        {u"a/./b/.", u"a/b"},
        {u"/Home/User/Game", u"/home/user/game"},
        {u"C:\\Games\\X.txt", u"c:/games/x.txt"},
        {u"a/b/../..", u""},
        // Letters beyond ASCII fold too: Cyrillic, Latin-1, Greek.
        {u"\u0410\u042F\u0401/\u00C9\u0391", u"\u0430\u044F\u0451/\u00E9\u03B1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Path(c.in).Text(), c.out) << std::string(c.in.begin(), c.in.end());
}

TEST(Path, RefusesClimbingAboveItsStart)
{
    for (const char16_t* text : {u"..", u"../x", u"a/../../x", u"/../etc/passwd", u"c:/../x", u"..\\lang"})
    {
        Path p(text);
        // A refused path ends up just like an empty one. The drive counts as the start, so
        // "c:/../x" is refused too.
        EXPECT_TRUE(p.IsEmpty());
        EXPECT_EQ(p.Hash(), 0u);
    }
}

TEST(Path, HashIsFnv1aOverLittleEndianUnits)
{
    // Each 16-bit unit is hashed low byte first, so "a" goes in as 0x61 and then 0x00. The empty
    // path gives 0, not the FNV starting value.
    EXPECT_EQ(Path(u"abc").Hash(), 0xAE1E997Du);
    EXPECT_EQ(Path(u"a").Hash(), 0x2B24D044u);
    EXPECT_EQ(Path(u"").Hash(), 0u);
    EXPECT_EQ(Path(u"Data/X").Hash(), Path(u"data\\x").Hash());
    EXPECT_TRUE(Path(u"Data/X") == Path(u"data\\x"));
}

TEST(Path, JoinAndSplit)
{
    EXPECT_EQ(Path::Join(Path(), u"lang.txt").Text(), u"lang.txt");
    EXPECT_EQ(Path::Join(Path(u"lang/english"), u"").Text(), u"lang/english");
    EXPECT_EQ(Path::Join(Path(u"a"), Path(u"B/c")).Text(), u"a/b/c");
    EXPECT_EQ(Path::Join(Path(), Path(u"b")).Text(), u"b");
    EXPECT_EQ(Path::JoinText(u"Lang", u"English").Text(), u"lang/english");

    auto s = Path::SplitDirName(Path(u"blocks.xml"));
    EXPECT_TRUE(s.dir.IsEmpty());
    EXPECT_EQ(s.name, u"blocks.xml");
    s = Path::SplitDirName(Path(u"data/levels/a.map"));
    EXPECT_EQ(s.dir.Text(), u"data/levels");
    EXPECT_EQ(s.name, u"a.map");

    EXPECT_EQ(Path::Parent(Path(u"a/b/c")).Text(), u"a/b");
    EXPECT_TRUE(Path::Parent(Path(u"c")).IsEmpty());
    EXPECT_EQ(Path::FileName(Path(u"a/b/c.x")), u"c.x");
    // A dot in a folder name counts too, so the result can contain a slash.
    EXPECT_EQ(Path::Extension(Path(u"dir.old/readme")), u".old/readme");
    EXPECT_EQ(Path::Extension(Path(u"data/blocks")), u"");
    EXPECT_EQ(Path::Components(Path(u"/a/b")), (std::vector<std::u16string>{u"a", u"b"}));
    // An empty path still gives one component, an empty string, so the list is not empty. The
    // leading slash above leaves no component of its own.
    EXPECT_EQ(Path::Components(Path()), (std::vector<std::u16string>{u""}));
    EXPECT_TRUE(Path::HasDrive(Path(u"c:/x.txt")));
    EXPECT_FALSE(Path::HasDrive(Path(u"x.txt")));
}

TEST(Path, Editors)
{
    Path p(u"atlas/ui.xml");
    Path::ReplaceExtension(p, u".png");
    EXPECT_EQ(p.Text(), u"atlas/ui.png");
    // The hash must follow the edited text, or the path would no longer match one built from the
    // same name.
    EXPECT_EQ(p.Hash(), Path(u"atlas/ui.png").Hash());

    Path r(u"readme");
    Path::ReplaceExtension(r, u"");
    EXPECT_EQ(r.Text(), u"readme");
    // With no extension to replace, the new one is added to the end.
    Path::ReplaceExtension(r, u".txt");
    EXPECT_EQ(r.Text(), u"readme.txt");

    Path f(u"a/b.png");
    Path::ReplaceFileName(f, u"_b.png");
    EXPECT_EQ(f.Text(), u"a/_b.png");
    Path g(u"b.png");
    Path::ReplaceFileName(g, u"c.png");
    EXPECT_EQ(g.Text(), u"c.png");

    Path s(u"music/theme.ogg");
    // The result shows that ".ogg" is the suffix taken. Taking "theme.ogg" instead would have
    // removed the whole file name.
    Path::StripSuffix(s, {u".wav", u".ogg", u"theme.ogg"});
    EXPECT_EQ(s.Text(), u"music/theme");
    EXPECT_EQ(s.Hash(), Path(u"music/theme").Hash());
}

TEST(Path, OrderKeepsDistinctTextsApart)
{
    std::map<Path, int, Tarnex::PathLess> index;
    index[Path(u"A.txt")] = 1;
    // Folds to the same text as the key before it, so this overwrites the 1 and adds no entry.
    index[Path(u"a.TXT")] = 2;
    index[Path(u"b.txt")] = 3;
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index[Path(u"a.txt")], 2);
}
