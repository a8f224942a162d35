// The multiplayer save slots: the slot folders, the refresh of the six slots, the slot header's
// round trip and its older layouts, the played-time update and the header's file mode.
#include "Source/Game/net/HLK_Saves.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeAppEngine.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
// Exercises the multiplayer slot saves against a fake engine whose user folder is a temporary
// directory, so real files are written and inspected. Each test gets its own fixture, and the slot
// singleton is released afterwards. Current headers go through the writer and back through the
// reader, while older layouts are built byte by byte in memory and given to the stream form of the
// reader. Slot arguments count from zero, but the folders on disk count from one.
class HlkSavesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        // GetSlotFolder's expected paths get their first slash from here, so the trailing slash
        // must stay.
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/");
    }
    void TearDown() override
    {
        // The singleton goes while the fake engine is still set, and the next test starts with a
        // new one. The engine pointer is cleared last because it points into this fixture, which
        // is about to be destroyed.
        HLK_Saves::ReleaseInstance();
        engSetEngine(nullptr);
    }
    static SlotSettings Sample()
    {
        SlotSettings s;
        // The two 32-bit halves differ, so a guid cut to its low half reads as 0x55667788 and
        // cannot pass for the whole.
        s.guid = 0x1122334455667788ull;
        s.worldName = "Deep Hall";
        s.password = "hunter2";
        s.gameType = 1;
        s.manaNerf = 2;
        s.planet = "planet_ice";
        // 123.5 has an exact binary form, which lets ExpectSame compare the time with plain
        // equality.
        s.playedTime = 123.5f;
        s.maxPlayers = 6;
        s.maxDwarfs = 12;
        s.respawnTime = 30;
        s.personalResourceCount = 4;
        s.manaCount = 7;
        s.unlimitedResources = true;
        s.weather = "normal";
        s.size = "large";
        s.techMode = 3;
        s.difficulty = 2;
        s.waveFrequency = 5;
        return s;
    }
    // Compares the stored settings only; empty and defaultNamePending are left out, as
    // RefreshSlots is what the tests check them on. A new stored field needs a line here and a
    // value in Sample, or its loss goes unnoticed.
    static void ExpectSame(const SlotSettings& a, const SlotSettings& b)
    {
        EXPECT_EQ(a.guid, b.guid);
        EXPECT_EQ(a.worldName, b.worldName);
        EXPECT_EQ(a.password, b.password);
        EXPECT_EQ(a.gameType, b.gameType);
        EXPECT_EQ(a.manaNerf, b.manaNerf);
        EXPECT_EQ(a.planet, b.planet);
        EXPECT_EQ(a.playedTime, b.playedTime);
        EXPECT_EQ(a.maxPlayers, b.maxPlayers);
        EXPECT_EQ(a.maxDwarfs, b.maxDwarfs);
        EXPECT_EQ(a.respawnTime, b.respawnTime);
        EXPECT_EQ(a.personalResourceCount, b.personalResourceCount);
        EXPECT_EQ(a.manaCount, b.manaCount);
        EXPECT_EQ(a.unlimitedResources, b.unlimitedResources);
        EXPECT_EQ(a.weather, b.weather);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.techMode, b.techMode);
        EXPECT_EQ(a.difficulty, b.difficulty);
        EXPECT_EQ(a.waveFrequency, b.waveFrequency);
    }
    // The folder already ends in a slash. The slot must not be negative: the folder would be empty
    // and the path would fall in the working directory.
    std::string Header(int32_t slot) const { return HLK_Saves::GetSlotFolder(slot) + HLK_Saves::kHeaderName; }

    FakeAppEngine engine;
    testsupport::TempDir dir;
};

// The layout of an older header: the version gates the forms of the names, the planet, the guid
// and the wave frequency, as the writers of those versions wrote them.
std::vector<uint8_t> OldHeader(int32_t version, const SlotSettings& s, uint32_t planetKey)
{
    testsupport::MemoryByteStream out;
    FileUtils::LoadVersionScope scope(version);
    // Only versions 305 to 315 hold the world name and password as wide strings. Of the tested
    // versions that means 306 and 312; 317 is back to narrow ones.
    const bool wide = version >= 305 && version <= 315;
    // The version comes first because the reader has only the stream to choose its layout from.
    FileUtils::WriteRaw32(out, static_cast<uint32_t>(version));
    for (const std::string* text : {&s.worldName, &s.password})
        wide ? FileUtils::WriteWString(out, Utf8ToWideString(*text)) : FileUtils::WriteString(out, *text);
    // No field of Sample belongs to this string, but without it weather and every later field
    // would be read from the wrong place.
    FileUtils::WriteString(out, "");
    FileUtils::WriteString(out, s.weather);
    FileUtils::WriteString(out, s.size);
    FileUtils::WriteRaw32(out, static_cast<uint32_t>(s.gameType));
    FileUtils::WriteRaw32(out, static_cast<uint32_t>(s.manaNerf));
    if (version >= 427)
        FileUtils::WriteString(out, s.planet);
    else
        FileUtils::WriteRaw32(out, planetKey);
    FileUtils::WriteFloat32(out, s.playedTime);
    // Mana count comes before personal resource count here, unlike in Sample. All five are 32 bits
    // wide, so a swap would keep the length right and only mix up the values.
    for (int32_t v : {s.maxPlayers, s.maxDwarfs, s.respawnTime, s.manaCount, s.personalResourceCount})
        FileUtils::WriteRaw32(out, static_cast<uint32_t>(v));
    FileUtils::WriteRaw8(out, s.unlimitedResources ? 1 : 0);
    FileUtils::WriteRaw32(out, static_cast<uint32_t>(s.techMode));
    FileUtils::WriteRaw32(out, static_cast<uint32_t>(s.difficulty));
    // Three forms: 64 bits from 414 on, the low 32 bits from 308 to 413, and nothing before that.
    // The sample guid is thus whole at 420, 0x55667788 at 312 and absent at 306.
    if (version >= 414)
        FileUtils::WriteRaw64(out, s.guid);
    else if (version >= 308)
        FileUtils::WriteRaw32(out, static_cast<uint32_t>(s.guid));
    if (version >= 317)
        FileUtils::WriteRaw32(out, static_cast<uint32_t>(s.waveFrequency));
    return out.Bytes();
}
} // namespace

TEST_F(HlkSavesTest, SlotFoldersAreNumberedFromOneUnderTheUserFolder)
{
    EXPECT_EQ(HLK_Saves::GetSlotFolder(2), dir.Path() + "/saves/MP/slot3/");
    EXPECT_EQ(HLK_Saves::GetSlotFolder(0), dir.Path() + "/saves/MP/slot1/");
    EXPECT_EQ(HLK_Saves::GetSlotFolder(-1), "");
    EXPECT_TRUE(HLK_Saves::MakeSlotFolder(4));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/saves/MP/slot5"));
    EXPECT_FALSE(HLK_Saves::MakeSlotFolder(-1));
}

TEST_F(HlkSavesTest, TheHeaderReadsBackWhatWasWrittenAndOnlyItsOwnerMayReadIt)
{
    ASSERT_TRUE(HLK_Saves::MakeSlotFolder(0));
    const SlotSettings written = Sample();
    ASSERT_TRUE(HLK_Saves::WriteSlotHeader(Header(0), written));
    SlotSettings read;
    ASSERT_TRUE(HLK_Saves::ReadSlotHeader(Header(0), read));
    ExpectSame(read, written);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(Header(0).c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; 0600 is read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A second save keeps the first as the backup and leaves no temporary file.
    SlotSettings second = written;
    second.worldName = "Second";
    ASSERT_TRUE(HLK_Saves::WriteSlotHeader(Header(0), second));
    EXPECT_TRUE(std::filesystem::exists(Header(0) + ".bak"));
    EXPECT_FALSE(std::filesystem::exists(Header(0) + ".tmp"));
    // info still holds the first save's mode, so the file now in place has to be queried again.
    ASSERT_EQ(::stat(Header(0).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HlkSavesTest, OlderHeadersReadInTheirOwnLayouts)
{
    // Planet types come from the definitions; a key that names none leaves the field as it was.
    const SlotSettings s = Sample();
    struct Case
    {
        int32_t version;
        bool guidKept; // read from the file (else a fresh one is made)
        uint64_t guid; // what is read when kept
        bool waveRead;
    };
    // Each version sits in a different span of the layout: 306 has wide names and no guid, 312
    // adds the short guid, 317 adds the wave frequency, 420 has the full guid, and 427 stores the
    // planet by name instead of by key.
    const Case cases[] = {
        {306, false, 0, false},    {312, true, 0x55667788ull, false}, {317, true, 0x55667788ull, true},
        {420, true, s.guid, true}, {427, true, s.guid, true},
    };
    for (const Case& c : cases)
    {
        // Taken before OldHeader sets its own load version, so the later comparison covers both
        // the builder and the reader.
        const int before = FileUtils::GetLoadVersion();
        testsupport::MemoryByteStream in(OldHeader(c.version, s, HashNoCaseSdbm("no_such_planet")));
        SlotSettings read;
        // Marker values: if the reader leaves a field alone, "kept" and -9 survive, which tells an
        // untouched field from one reset to a default.
        read.planet = "kept";
        read.waveFrequency = -9;
        ASSERT_TRUE(HLK_Saves::ReadSlotHeader(in, read)) << c.version;
        EXPECT_EQ(FileUtils::GetLoadVersion(), before) << c.version;
        EXPECT_EQ(read.worldName, s.worldName) << c.version;
        EXPECT_EQ(read.password, s.password) << c.version;
        EXPECT_EQ(read.planet, c.version >= 427 ? s.planet : "kept") << c.version;
        // For 306 the expected guid is 0 and must not match; with the next check this shows that a
        // nonzero one was made.
        EXPECT_EQ(read.guid == c.guid, c.guidKept) << c.version;
        EXPECT_NE(read.guid, 0u) << c.version;
        EXPECT_EQ(read.waveFrequency, c.waveRead ? s.waveFrequency : -9) << c.version;
        EXPECT_EQ(read.difficulty, s.difficulty) << c.version;
        EXPECT_TRUE(read.unlimitedResources) << c.version;
    }
}

TEST_F(HlkSavesTest, ACutHeaderFailsWithTheFieldsReadSoFar)
{
    const std::vector<uint8_t> whole = OldHeader(SaveVersion::kCurrent, Sample(), 0);
    // Stops one byte short of the full size, so every proper prefix is tried, the empty stream
    // included.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        testsupport::MemoryByteStream in(std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
        SlotSettings read;
        EXPECT_FALSE(HLK_Saves::ReadSlotHeader(in, read)) << cut;
        // The version takes 4 bytes, and the name's 4-byte length and nine letters end near byte
        // 18, so beyond 30 the name has been read in full.
        if (cut > 30)
        {
            EXPECT_EQ(read.worldName, "Deep Hall") << cut;
        }
    }
    // A length beyond what strings may hold is refused.
    std::vector<uint8_t> bad = whole;
    // Bytes 4 to 7 are the world name's length, right after the version. Low byte first they make
    // 0x7FFFFFFF, which is still positive as a signed number, so a test for negative lengths would
    // not stop it.
    bad[4] = 0xFF, bad[5] = 0xFF, bad[6] = 0xFF, bad[7] = 0x7F;
    testsupport::MemoryByteStream in(bad);
    SlotSettings read;
    EXPECT_FALSE(HLK_Saves::ReadSlotHeader(in, read));
}

TEST_F(HlkSavesTest, RefreshMarksSlotsByTheirHeaderAndPlayedTimeUpdatesOne)
{
    HLK_Saves* saves = HLK_Saves::Instance();
    ASSERT_TRUE(HLK_Saves::MakeSlotFolder(1));
    ASSERT_TRUE(HLK_Saves::WriteSlotHeader(Header(1), Sample()));
    ASSERT_TRUE(HLK_Saves::MakeSlotFolder(3));
    // Folder slot4 is index 3. Two bytes cannot hold even the version, yet the slot must count as
    // taken: the header's presence decides, not whether it can be read.
    dir.Write("saves/MP/slot4/mp.sav", "\x01\x02");
    saves->RefreshSlots();
    ASSERT_EQ(saves->GetSlots().size(), 6u);
    for (int32_t k = 0; k < 6; ++k)
    {
        const SlotSettings& slot = saves->GetSlots()[static_cast<size_t>(k)];
        const bool taken = k == 1 || k == 3;
        EXPECT_EQ(slot.empty, !taken) << k;
        EXPECT_EQ(slot.defaultNamePending, !taken) << k;
    }
    EXPECT_EQ(saves->GetSlots()[1].worldName, "Deep Hall");

    ASSERT_TRUE(HLK_Saves::UpdatePlayedTime(Header(1), 999.0f));
    SlotSettings read;
    ASSERT_TRUE(HLK_Saves::ReadSlotHeader(Header(1), read));
    EXPECT_EQ(read.playedTime, 999.0f);
    // The update must carry over the rest of the header, not only store the new time.
    EXPECT_EQ(read.password, "hunter2");
    // A missing header: one from an empty record with the time.
    ASSERT_TRUE(HLK_Saves::MakeSlotFolder(5));
    ASSERT_TRUE(HLK_Saves::UpdatePlayedTime(Header(5), 12.0f));
    SlotSettings fresh;
    ASSERT_TRUE(HLK_Saves::ReadSlotHeader(Header(5), fresh));
    EXPECT_EQ(fresh.playedTime, 12.0f);
    EXPECT_EQ(fresh.worldName, "");
    // A stored guid of 0 comes back as 0; the reader makes a fresh one only for layouts that have
    // no guid.
    EXPECT_EQ(fresh.guid, 0u);
}

TEST_F(HlkSavesTest, GuidsDifferAndAreNeverTheEmptyHash)
{
    // Two calls in direct succession, where a coarse clock alone could give the same value twice.
    const uint64_t a = HLK_Saves::MakeGuid();
    const uint64_t b = HLK_Saves::MakeGuid();
    EXPECT_NE(a, b);
    EXPECT_NE(a, 5381u);
}
