// Whole-file reads, folder trees and the data digest on a temporary folder.
#include "framework/FileUtilsFiles.h"
#include "framework/MD5.h"
#include "tests/framework/EngineFixture.h"

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

using FolderTest = EngineFixture;

namespace
{
// The digest of no input at all, which is what DataDigest is expected to give when it found
// nothing to hash.
std::string EmptyDigest()
{
    MD5 md5;
    md5.Final();
    return md5.HexDigest();
}
} // namespace

TEST_F(FolderTest, ReadTextFile)
{
    // The length is passed because the constructor would otherwise stop at the zero byte: 4 + 1 +
    // 4 + 1 + 6 makes 16. The expected text ends at that byte.
    dir.Write("t.txt", std::string("line\nmore\0hidden", 16));
    EXPECT_EQ(FileUtils::ReadTextFile(Path("t.txt")), "line\nmore");
    // A missing file and an empty one look the same here; ReadWholeFile is the call that can tell
    // them apart.
    EXPECT_EQ(FileUtils::ReadTextFile(Path("missing.txt")), "");
    dir.Write("empty.txt", "");
    EXPECT_EQ(FileUtils::ReadTextFile(Path("empty.txt")), "");
}

TEST_F(FolderTest, ReadWholeFileKeepsEveryByteAndTellsAMissingFileFromAnEmptyOne)
{
    // Holds what a text read might alter: a UTF-8 byte order mark, a carriage return and a zero
    // byte, 20 bytes together.
    const std::string bytes("\xEF\xBB\xBFline\r\nmore\0hidden", 20);
    dir.Write("t.txt", bytes);
    dir.Write("empty.txt", "");
    struct Case
    {
        const char* name;
        std::string text;
        bool opened;
    };
    const Case cases[] = {{"t.txt", bytes, true}, {"empty.txt", "", true}, {"missing.txt", "", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so the check passes only if the call
        // really writes the flag.
        bool opened = !c.opened;
        EXPECT_EQ(FileUtils::ReadWholeFile(Path(c.name), &opened), c.text);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(FileUtils::ReadWholeFile(Path(c.name)), c.text);
    }
}

TEST_F(FolderTest, MakeDir)
{
    EXPECT_EQ(FileUtils::MakeDir(WPath("one")), 0);
    EXPECT_TRUE(fs::is_directory(Path("one")));
    EXPECT_NE(FileUtils::MakeDir(WPath("two/three")), 0) << "the parent must exist";
}

TEST_F(FolderTest, CopyEmptySourceCreatesDestinationAndParents)
{
    fs::create_directories(Path("src"));
    // Covers two things at once: the trailing backslash must not become part of the name, and the
    // missing parents are made, which MakeDir alone refuses to do.
    EXPECT_TRUE(FileUtils::CopyDirectory(WPath("src"), WPath("deep/er/dst\\")));
    EXPECT_TRUE(fs::is_directory(Path("deep/er/dst")));
}

TEST_F(FolderTest, CopyTreeOfTwoLevels)
{
    dir.Write("src/top.txt", "top");
    // A name without a dot must still be copied as a file and not be taken for a folder.
    dir.Write("src/README", "no dot");
    dir.Write("src/a/mid.txt", "mid");
    dir.Write("src/a/b/low.txt", "low");
    fs::create_directories(Path("src/empty"));
    engine.listDots = true; // a listing that reports the folder itself and its parent

    EXPECT_TRUE(FileUtils::CopyDirectory(WPath("src"), WPath("dst")));
    EXPECT_EQ(dir.Read("dst/top.txt"), "top");
    EXPECT_EQ(dir.Read("dst/README"), "no dot");
    EXPECT_EQ(dir.Read("dst/a/mid.txt"), "mid");
    EXPECT_EQ(dir.Read("dst/a/b/low.txt"), "low");
    EXPECT_TRUE(fs::is_directory(Path("dst/empty")));
}

TEST_F(FolderTest, FailedCopyIsReportedAndTheRestIsCopied)
{
    dir.Write("src/keep1.txt", "1");
    dir.Write("src/locked.txt", "new");
    dir.Write("src/sub/keep2.txt", "2");
    // An older file at the destination shows that a refused copy leaves the previous content in
    // place.
    dir.Write("dst/locked.txt", "old");
    engine.failCopyTo.insert("locked.txt");

    EXPECT_FALSE(FileUtils::CopyDirectory(WPath("src"), WPath("dst")));
    EXPECT_EQ(dir.Read("dst/keep1.txt"), "1");
    EXPECT_EQ(dir.Read("dst/sub/keep2.txt"), "2");
    EXPECT_EQ(dir.Read("dst/locked.txt"), "old");
}

TEST_F(FolderTest, CopyDoesNotWalkIntoLinkedFolders)
{
    dir.Write("src/f.txt", "f");
    // The link points back to its own parent, so a copy that followed it would descend through
    // src/loop/loop without end.
    fs::create_directory_symlink(Path("src"), Path("src/loop"));
    EXPECT_TRUE(FileUtils::CopyDirectory(WPath("src"), WPath("dst")));
    EXPECT_EQ(dir.Read("dst/f.txt"), "f");
    EXPECT_FALSE(fs::exists(Path("dst/loop/f.txt")));
}

TEST_F(FolderTest, RemoveDirectory)
{
    dir.Write("tree/a.txt", "");
    dir.Write("tree/sub/b.txt", "");
    dir.Write("tree/sub/deeper/c.txt", "");

    // Without recursion the files directly inside go, but the subfolder and its content stay, and
    // so the folder itself cannot go either.
    FileUtils::RemoveDirectory(WPath("tree"), false);
    EXPECT_FALSE(fs::exists(Path("tree/a.txt")));
    EXPECT_TRUE(fs::exists(Path("tree/sub/b.txt")));
    EXPECT_TRUE(fs::is_directory(Path("tree"))) << "a folder with subfolders stays without recursive";

    // The listing now reports the folder and its parent as entries; a recursive removal that
    // entered them would leave the tree or never finish.
    engine.listDots = true;
    FileUtils::RemoveDirectory(WPath("tree"), true);
    EXPECT_FALSE(fs::exists(Path("tree")));
}

TEST_F(FolderTest, RemoveNeverFollowsLinksOutOfTheTree)
{
    dir.Write("outside/precious.txt", "keep");
    dir.Write("tree/a.txt", "");
    fs::create_directory_symlink(Path("outside"), Path("tree/link"));
    fs::create_directory_symlink(Path("outside"), Path("rootlink"));

    // The tree can only vanish whole if the link inside it is removed too, while the folder it
    // points to keeps its file.
    FileUtils::RemoveDirectory(WPath("tree"), true);
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_EQ(dir.Read("outside/precious.txt"), "keep");

    // A link given as the folder itself goes as a link.
    FileUtils::RemoveDirectory(WPath("rootlink"), true);
    EXPECT_FALSE(fs::is_symlink(Path("rootlink")));
    EXPECT_EQ(dir.Read("outside/precious.txt"), "keep");
}

TEST_F(FolderTest, DataDigest)
{
    EXPECT_EQ(FileUtils::DataDigest(WPath("")), EmptyDigest()) << "no data folder";

    dir.Write("data/blocks.xml", "short");
    // One byte short of a 1024-byte piece. Only whole pieces are hashed, so neither file adds
    // anything yet.
    dir.Write("data/world.xml", std::string(1023, 'w'));
    EXPECT_EQ(FileUtils::DataDigest(Utf8ToWideString(dir.Path())), EmptyDigest()) << "no whole piece";

    // 2500 bytes are two whole pieces, 2048 bytes, and a rest of 452 that is left out of the
    // digest.
    std::string big(2500, 'b');
    dir.Write("data/items.xml", big);
    // Four whole pieces, so the digest below would differ if a file outside the fixed list were
    // hashed.
    dir.Write("data/unlisted.xml", std::string(4096, 'u'));
    std::string digest = FileUtils::DataDigest(Utf8ToWideString(dir.Path()));
    MD5 expected;
    expected.Update(big.data(), 2048);
    expected.Final();
    EXPECT_EQ(digest, expected.HexDigest());

    std::string lastChanged = big;
    // The last byte is at offset 2499, in the unhashed rest, so the digest must not change.
    lastChanged.back() = 'X';
    dir.Write("data/items.xml", lastChanged);
    EXPECT_EQ(FileUtils::DataDigest(Utf8ToWideString(dir.Path())), digest);

    std::string firstChanged = big;
    // Offset 0 lies in the first whole piece, so this change must show.
    firstChanged.front() = 'X';
    dir.Write("data/items.xml", firstChanged);
    EXPECT_NE(FileUtils::DataDigest(Utf8ToWideString(dir.Path())), digest);

    // Order matters: the fixed list decides, not the folder listing.
    dir.Write("data/items.xml", big);
    // Now exactly one whole piece, so this file counts for the first time and goes ahead of
    // items.xml; world.xml, still at 1023 bytes, adds nothing.
    dir.Write("data/blocks.xml", std::string(1024, 'k'));
    MD5 ordered;
    // The temporary string lives until the end of the statement, so its data is valid throughout
    // Update.
    ordered.Update(std::string(1024, 'k').data(), 1024);
    ordered.Update(big.data(), 2048);
    ordered.Final();
    EXPECT_EQ(FileUtils::DataDigest(Utf8ToWideString(dir.Path())), ordered.HexDigest());
}
