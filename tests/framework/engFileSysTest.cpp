// File-system helpers: copy and move safety, saves that replace files and their backups,
// searches, folders; date and time; base objects.
#include "framework/engFileSys.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "framework/engColoredItem.h"
#include "framework/engCoreServices.h"
#include "framework/engDateTime.h"
#include "framework/engFile.h"
#include "framework/engNamedItem.h"
#include "framework/engString.h"
#include "framework/engTextConv.h"
#include "tests/framework/EngineFixture.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TempDir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

using FileSysTest = EngineFixture;

TEST_F(FileSysTest, CopyAndMove)
{
    engFileSys* fs = engFileSys::Instance();
    dir.Write("a.txt", "A");
    EXPECT_TRUE(fs->CopyFile(Path("a.txt"), Path("b.txt")));
    EXPECT_EQ(dir.Read("b.txt"), "A");
    EXPECT_FALSE(fs->CopyFile(Path("missing.txt"), Path("c.txt")));

    // Onto itself, in any spelling, is refused before the engine is asked.
    int copies = engine.copies;
    // The count taken before these three calls must not move, which shows that the refusal happens
    // in engFileSys. The "/./" and backslash spellings show that paths are normalised before they
    // are compared; plain text comparison would miss both.
    EXPECT_FALSE(fs->CopyFile(Path("a.txt"), Path("a.txt")));
    EXPECT_FALSE(fs->CopyFile(dir.Path() + "/./a.txt", Path("a.txt")));
    EXPECT_FALSE(fs->MoveFile(Path("a.txt"), dir.Path() + "\\a.txt"));
    EXPECT_EQ(engine.copies, copies);
    EXPECT_EQ(dir.Read("a.txt"), "A") << "a move onto itself keeps the file";

    EXPECT_TRUE(fs->MoveFile(Path("b.txt"), Path("m.txt")));
    EXPECT_FALSE(fs->IsFileExist(Path("b.txt")));
    EXPECT_TRUE(fs->IsFileExist(Path("m.txt")));

    // A destination that cannot be written leaves the source in place.
    EXPECT_FALSE(fs->MoveFile(Path("m.txt"), Path("no/such/folder/m.txt")));
    // A move has to remove its source only after the destination is written, otherwise a missing
    // target folder would cost the player the file.
    EXPECT_TRUE(fs->IsFileExist(Path("m.txt")));

    EXPECT_TRUE(fs->DeleteFile(Path("m.txt")));
    EXPECT_FALSE(fs->IsFileExist(WPath("m.txt")));
    EXPECT_TRUE(fs->IsFileExist(dir.Path())) << "folders exist too";
}

TEST_F(FileSysTest, SavesReplaceTheFileOnlyWhenEverythingWasWritten)
{
    using Result = engFileSys::SaveResult;
    engFileSys* fs = engFileSys::Instance();
    // Builds a writer callback for SaveReplacing. It captures the pointer and not the characters,
    // so it is meant for string literals, which outlive the call. The result of Write is passed
    // on, which is how a failed write reaches SaveReplacing.
    auto text = [](const char* bytes) {
        return [bytes](engFile& file) { return file.Write(bytes, static_cast<int>(std::strlen(bytes))); };
    };

    EXPECT_EQ(fs->SaveReplacing(Path("slot.sav"), text("first")), Result::kSaved);
    EXPECT_EQ(dir.Read("slot.sav"), "first");
    EXPECT_FALSE(fs->IsFileExist(Path("slot.sav.bak"))) << "nothing to keep the first time";
    EXPECT_EQ(fs->SaveReplacing(Path("slot.sav"), text("second")), Result::kSaved);
    EXPECT_EQ(dir.Read("slot.sav"), "second");
    // The backup is one save behind: after "first" and "second" the file holds the newer text and
    // the backup the older one.
    EXPECT_EQ(dir.Read("slot.sav.bak"), "first");
    EXPECT_EQ(engine.copies, 0) << "the backup is never a copy";

    // Each failure keeps the saved file and the backup, and leaves no temporary file.
    struct Case
    {
        const char* what;
        std::string path;
        std::function<bool(engFile&)> write;
        // Copied to engine.failWritesAfter; -1 means no write fails.
        int writesAllowed;
        bool closeFails, replaceFails;
        Result expected;
    };
    // All rows share the files left by the two saves above, so the order of rows doesn't matter as
    // long as each failure leaves "second" and "first" behind. The last two rows save to another
    // path or to none, and slot.sav must still be untouched.
    const Case cases[] = {
        {"the writer gives up", Path("slot.sav"), [](engFile&) { return false; }, -1, false, false,
         Result::kNotWritten},
        {"a write fails", Path("slot.sav"), text("third"), 2, false, false, Result::kNotWritten},
        {"the close fails", Path("slot.sav"), text("third"), -1, true, false, Result::kNotWritten},
        {"the replace fails", Path("slot.sav"), text("third"), -1, false, true, Result::kNotReplaced},
        {"the folder is missing", Path("none/slot.sav"), text("third"), -1, false, false, Result::kNotOpened},
        {"no path", "", text("third"), -1, false, false, Result::kNotOpened},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        engine.failWritesAfter = c.writesAllowed;
        engine.failCloses = c.closeFails;
        engine.failReplaces = c.replaceFails;
        EXPECT_EQ(fs->SaveReplacing(c.path, c.write), c.expected);
        // The faults are switched off before the checks, so that a row can't pass its fault on to
        // the next row or to the last save of the test.
        engine.failWritesAfter = -1;
        engine.failCloses = engine.failReplaces = false;
        EXPECT_EQ(dir.Read("slot.sav"), "second");
        EXPECT_EQ(dir.Read("slot.sav.bak"), "first");
        // The temporary file is named after the target with ".tmp" added; one left behind here
        // would mean that a failed save didn't clean up.
        EXPECT_FALSE(std::filesystem::exists(Path("slot.sav.tmp")));
    }

    // Without a backup the former one stays as it was.
    EXPECT_EQ(fs->SaveReplacing(Path("slot.sav"), text("fourth"), false), Result::kSaved);
    EXPECT_EQ(dir.Read("slot.sav"), "fourth");
    // With the backup switched off the gap grows: the file holds "fourth", but the backup is still
    // "first" and not the replaced "second".
    EXPECT_EQ(dir.Read("slot.sav.bak"), "first");
}

TEST_F(FileSysTest, LoadsFallBackToTheBackupAndSaySo)
{
    struct Case
    {
        const char* what;
        const char* file;   // null: missing
        const char* backup; // null: missing
        bool loaded;
        // Stays empty when the reader was given nothing to read. "cut" in the row without a backup
        // shows that the reader isn't run for a missing backup, since that would have overwritten
        // the text with an empty one.
        const char* content; // what the load read last
        // Depends on a backup being there, not on its being readable: "both damaged" warns and
        // still fails, while "neither" fails silently.
        bool warned;
    };
    // "good" loads, anything else is damaged.
    const Case cases[] = {
        {"a good file", "good", "good", true, "good", false},
        {"a damaged file with a good backup", "cut", "good", true, "good", true},
        {"a missing file with a good backup", nullptr, "good", true, "good", true},
        {"a damaged file and no backup", "cut", nullptr, false, "cut", false},
        {"both damaged", "cut", "", false, "", true},
        {"neither", nullptr, nullptr, false, "", false},
    };
    engFileSys* fs = engFileSys::Instance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both files of the former row go first; removing a file that doesn't exist is no error,
        // so the first row needs no special case.
        std::filesystem::remove(Path("p.sav"));
        std::filesystem::remove(Path("p.sav.bak"));
        // The pointer is tested, not the text: null leaves the file missing, while "" creates an
        // empty, damaged one.
        if (c.file)
            dir.Write("p.sav", c.file);
        if (c.backup)
            dir.Write("p.sav.bak", c.backup);
        // A fresh capture for each row, made before the load, so the line count below belongs to
        // this row alone.
        testsupport::CoreLogCapture log;
        std::string read;
        const bool loaded = fs->LoadWithBackup(
            WPath("p.sav"),
            [&](const std::u16string& path) {
                // Each call overwrites the text, so after a fallback it holds what the backup
                // contained.
                read = testsupport::ReadFile(WideToUtf8String(path));
                return read == "good";
            },
            "Reader");
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(read, c.content);
        // Must stop the test on a mismatch, because the checks below index the first captured
        // line.
        ASSERT_EQ(log.lines.size(), c.warned ? 1u : 0u);
        if (c.warned)
        {
            EXPECT_EQ(log.levels[0], CoreServices::kError) << "the running game's log keeps no warnings";
            EXPECT_EQ(log.lines[0], "Reader: '" + Path("p.sav") + "' is missing or damaged, loading its backup '" +
                                        Path("p.sav") + ".bak'");
        }
    }
}

TEST_F(FileSysTest, Searches)
{
    engFileSys* fs = engFileSys::Instance();
    dir.Write("x1.xml", "");
    dir.Write("x2.xml", "");
    dir.Write("sub/y.txt", "");

    int closes = engine.searchCloses;
    EXPECT_TRUE(fs->FindFiles(Path("*.none"), 0).empty());
    EXPECT_EQ(engine.searchCloses, closes + 1) << "an empty search is closed too";

    std::vector<std::string> names = fs->FindFiles(Path("*.xml"), 0);
    // A folder listing comes in no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x1.xml", "x2.xml"}));
    std::vector<std::u16string> folders = fs->FindFiles(WPath("*"), 1);
    // The second argument picks the kind of entry: 0 gave files above, 1 gives folders. The two
    // XML files are left out here, and so are any "." and ".." entries.
    EXPECT_EQ(folders, std::vector<std::u16string>{u"sub"});

    // The step-by-step search returns the bare name without its folder. Unlike FindFiles, which
    // closes its own search, it leaves FindClose to the caller, even after FindNext has returned
    // null.
    const char* first = fs->FindFirst(Path("sub/*"), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "y.txt");
    EXPECT_EQ(fs->FindNext(), nullptr);
    fs->FindClose();
}

TEST_F(FileSysTest, FoldersAndPacks)
{
    engFileSys* fs = engFileSys::Instance();
    EXPECT_EQ(fs->GetUserFolder(), u"") << "empty text, not null, before the engine knows one";
    EXPECT_EQ(fs->GetRootFolder(), u"");
    // The getters returned empty text a moment ago, so seeing the new values below proves that
    // they ask the engine on each call and don't keep the first answer.
    engine.texts[ENG_USER_FOLDER] = u"/home/p/.local/share/Tolvarin/Quarrymoot/";
    engine.texts[ENG_ROOT_FOLDER] = u"/opt/game";
    EXPECT_EQ(fs->GetUserFolder(), u"/home/p/.local/share/Tolvarin/Quarrymoot/");
    EXPECT_EQ(fs->GetRootFolder(), u"/opt/game");
    EXPECT_TRUE(fs->AddPack(u"main.pak"));
    EXPECT_EQ(engine.lastPack, u"main.pak");
}

TEST_F(FileSysTest, TextConversion)
{
    engTextConv* conv = engTextConv::Instance();
    // The three byte-order mark bytes are dropped, and the two bytes C3 A9 become the single
    // character U+00E9.
    EXPECT_EQ(conv->ToWide("\xEF\xBB\xBF\xC3\xA9"), u"\u00e9");
    // One invalid byte empties the whole result; the valid "bad" before it isn't kept.
    EXPECT_EQ(conv->ToWide("bad\xFF"), u"");
    EXPECT_EQ(conv->ToUtf8(u"\u00e9"), "\xC3\xA9");
    EXPECT_EQ(conv->ToWide("\xEF\xBB\xBF"), u"") << "only a byte-order mark";
    EXPECT_EQ(conv->ToWide(""), u"");
    // Texts beyond the shared buffer (10,239 wide characters, 20,479 bytes) are converted whole.
    const std::u16string euros(20000, u'\u20ac');
    // Each euro sign is one wide character but three bytes, so 20,000 of them make 60,000 bytes
    // and exceed both limits in either direction.
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "\xE2\x82\xAC";
    EXPECT_EQ(conv->ToUtf8(euros), bytes);
    EXPECT_EQ(conv->ToWide(bytes), euros);
    EXPECT_EQ(conv->ToWide(std::string(30000, 'a')), std::u16string(30000, u'a'));
    EXPECT_EQ(conv->ToUtf8(std::u16string(10239, u'z')), std::string(10239, 'z')) << "the shared buffer's limit";
    EXPECT_EQ(conv->ToWide(bytes + "\xFF"), u"") << "a long text that is not UTF-8";
}

TEST_F(FileSysTest, DateAndTime)
{
    std::time_t t = 1700000000;
    engDateTime fromValue(static_cast<int32_t>(t));
    EXPECT_EQ(fromValue.ToTimestamp(), static_cast<int32_t>(t));
    std::tm local{};
    // The expected parts come from the system's own local-time conversion, so the test holds in
    // any time zone.
    localtime_r(&t, &local);
    EXPECT_EQ(fromValue.GetDay(), local.tm_mday);
    EXPECT_EQ(fromValue.GetWeekday(), local.tm_wday);
    // tm_year counts from 1900, so 123 stands for 2023, and GetYear returns the full year.
    EXPECT_EQ(fromValue.GetYear(), local.tm_year + 1900);

    // The last minute of a month is chosen because a time-zone slip would show at once in the day,
    // month or hour. SetClock counts months from 1, while tm_mon counts from 0, hence the 0
    // expected for January.
    engine.SetClock(2026, 1, 31, 23, 59, 30);
    engDateTime now;
    now.Now();
    std::time_t back = now.ToTimestamp();
    std::tm parts{};
    localtime_r(&back, &parts);
    EXPECT_EQ(parts.tm_mday, 31);
    EXPECT_EQ(parts.tm_mon, 0);
    EXPECT_EQ(parts.tm_hour, 23);
    EXPECT_EQ(engDateTime(now.ToTimestamp()).ToTimestamp(), now.ToTimestamp());
}

TEST(engString, ArgChainsFormattedNumbers)
{
    std::u16string prefix = u"%1:%2:%3: ";
    // The innermost call runs first, so %1 becomes 07, then %2 becomes 05 and %3 becomes 09. Each
    // call edits the string it is given and hands it on, which is why prefix itself holds the
    // final text.
    engString::Arg(engString::Arg(engString::Arg(prefix, u"%02d", uint8_t(7)), u"%02d", uint8_t(5)), u"%02d",
                   uint8_t(9));
    EXPECT_EQ(prefix, u"07:05:09: ");
    std::u16string big = u"[%1]";
    // 65535 fills the width of five exactly, so no padding appears, and it must not turn negative
    // on its way through the 16-bit type.
    EXPECT_EQ(engString::Arg(big, u"%5d", uint16_t(65535)), u"[65535]");
    std::string narrow = "v%1";
    EXPECT_EQ(engString::Arg(narrow, "%04d", uint16_t(12)), "v0012");
}

namespace
{
struct Named : engNamedItem
{
    int changes = 0;
    void OnNameChanged() override { ++changes; }
};
struct Coloured : engColoredItem
{
    int changes = 0;
    void OnColorChanged() override { ++changes; }
};
} // namespace

TEST(BaseObjects, NameAndColourHooks)
{
    Named n;
    n.SetName("Stone");
    n.SetName("Stone");
    // Two identical calls count as one change: the hook runs only when the name differs.
    EXPECT_EQ(n.changes, 1);
    n.SetName("stone");
    EXPECT_EQ(n.changes, 2) << "case-sensitive comparison";
    EXPECT_STREQ(n.GetName(), "stone");

    Coloured c;
    EXPECT_EQ(*c.GetColor(), Color4i(255, 255, 255, 255));
    c.SetColor(1, 2, 3);
    // Without a fourth value the colour is opaque, with alpha 255.
    EXPECT_EQ(*c.GetColor(), Color4i(1, 2, 3, 255));
    const int rgb[3] = {4, 5, 6};
    c.SetColor(rgb);
    c.SetColor(Color4i(7, 8, 9, 10));
    c.SetColor(300, -1, 0, 5);
    EXPECT_EQ(*c.GetColor(), Color4i(300, -1, 0, 5)) << "stored unchecked";
    // One hook call for each of the four SetColor calls, whichever overload was used: three
    // numbers, an array, a Color4i and four numbers.
    EXPECT_EQ(c.changes, 4);
}

namespace
{
// Reports a fixed draw colour with a full, a half and a zero channel, so that a multiplication by
// it gives a different result in each.
struct ColourEngine : FakeFileEngine
{
    void GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) override
    {
        *r = 255;
        *g = 128;
        *b = 0;
        *a = 255;
    }
};
} // namespace

TEST(CoreServicesFromFramework, UserFolderAndDrawColour)
{
    ColourEngine engine;
    engSetEngine(&engine);
    engine.texts[ENG_USER_FOLDER] = u"/home/p/.local/share/Tolvarin/Quarrymoot/";
    engInstallCoreServices();
    // PathUtils drops the trailing slash that the engine's text has.
    EXPECT_EQ(PathUtils::UserFolder(), u"/home/p/.local/share/Tolvarin/Quarrymoot");
    // Each channel is multiplied and divided by 255: 200 × 255 / 255 = 200, 200 × 128 / 255 = 100
    // after rounding down, 200 × 0 = 0, and alpha 100 × 255 / 255 = 100.
    EXPECT_EQ(Color4i::MultiplyByDrawColor({200, 200, 200, 100}), Color4i(200, 100, 0, 100));
    // The services and the engine pointer are global while the engine is a local object, so all
    // are reset before it goes out of scope; later tests would otherwise reach a destroyed engine.
    CoreServices::SetUserFolder(nullptr);
    CoreServices::SetDrawColor(nullptr);
    engSetEngine(nullptr);
}

TEST(CoreServicesFromFramework, TheUserFolderIsSpelledAsOnTheDisk)
{
    // The engine lower-cases its paths; a home folder with capital letters keeps them on the disk,
    // and the store, which calls the system directly, needs that spelling.
    testsupport::TempDir temp;
    const std::filesystem::path home = std::filesystem::path(temp.Path()) / "Home Of Ann";
    // Only "Home Of Ann" is sure to differ in case from the engine's text; the folders below it
    // are lower-case already.
    std::filesystem::create_directories(home / "tolvarin" / "quarrymoot");
    std::u16string engineText = (std::filesystem::path(temp.Path()) / "home of ann/tolvarin/quarrymoot/").u16string();
    // Lower-cases the whole path, including the temporary folder's own name, so the lookup may
    // have to restore capitals in more than one part of it.
    for (char16_t& unit : engineText)
        if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit - u'A' + u'a');
    ColourEngine engine;
    engSetEngine(&engine);
    engine.texts[ENG_USER_FOLDER] = engineText;
    engInstallCoreServices();
    // Here the trailing slash is kept, unlike in PathUtils::UserFolder.
    const std::u16string expected = (home / "tolvarin" / "quarrymoot").u16string() + u"/";
    EXPECT_EQ(CoreServices::UserFolder(), expected);
    // Goes to the system directly, so on a case-sensitive disk the lower-cased spelling would fail
    // here.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(CoreServices::UserFolder())));
    CoreServices::SetUserFolder(nullptr);
    CoreServices::SetDrawColor(nullptr);
    engSetEngine(nullptr);
}
