// The profile's sections B and C in every layout: multiplayer preferences, fallen dwarves, game
// modes, tutorial switches, the bestiary achievement, the legacy files and a cut-off save.
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/portable/Portable.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeFileEngine.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The bytes of a profile of one version: the header, an empty section A and a section B built
// by the caller, then an empty section C.
class ProfileBytes
{
public:
    // Section B is left open after its three masked ints, so a test appends the rest through I32,
    // U8 and U64 in the order the reader expects for that version; nothing checks the layout on
    // the way.
    explicit ProfileBytes(int32_t version) : m_version(version)
    {
        // The header is seven ints, 28 bytes: the version, then six zeros. The second and the
        // sixth are offsets that only Finish can fill in.
        for (int i = 0; i < 7; ++i)
            FileUtils::WriteInt(s, i == 0 ? version : 0);
        // Each of these ints exists only from its version on, so an older profile has a shorter
        // section A and its section B starts earlier.
        if (version >= SaveVersion::kProfileBestiary)
            FileUtils::WriteInt(s, 0);
        if (version >= SaveVersion::kProfilePlayTime)
            FileUtils::WriteInt(s, 0);
        if (version >= SaveVersion::kProfileShopTotal)
            FileUtils::WriteInt(s, 0);
        // Taken before the three masked ints, because they belong to section B and its offset must
        // point at the first of them.
        m_sectionB = s.Tell();
        FileUtils::WriteMaskedInt(s, 1, Profile::kGuardMask);
        FileUtils::WriteMaskedInt(s, 0, Profile::kGuardMask);
        FileUtils::WriteMaskedInt(s, 6, Profile::kGuardMask);
    }
    ProfileBytes& I32(int32_t v)
    {
        FileUtils::WriteInt(s, v);
        return *this;
    }
    ProfileBytes& U8(uint8_t v)
    {
        FileUtils::WriteRaw8(s, v);
        return *this;
    }
    ProfileBytes& U64(uint64_t v)
    {
        FileUtils::WriteRaw64(s, v);
        return *this;
    }
    // Call it once and last. It ends the file with a zero int as section C, then goes back to byte
    // 4 (the second header int) for section B's offset and to byte 20 (the sixth) for section C's.
    // The stream is left at byte 24, so anything appended afterwards would not land at the end.
    std::vector<uint8_t> Finish()
    {
        const int sectionC = s.Tell();
        FileUtils::WriteInt(s, 0);
        s.Seek(4, 0);
        FileUtils::WriteInt(s, m_sectionB);
        s.Seek(20, 0);
        FileUtils::WriteInt(s, sectionC);
        return s.Bytes();
    }

private:
    testsupport::MemoryByteStream s;
    int32_t m_version;
    int m_sectionB = 0;
};

// A new profile, held by the caller as well, so that the next one does not end it.
Ref<Profile> Fresh(size_t modes)
{
    Ref<Profile> profile(new Profile());
    profile->SetModeCount(modes);
    return profile;
}

void ReadInto(const Ref<Profile>& profile, const std::vector<uint8_t>& bytes)
{
    testsupport::MemoryByteStream in(bytes);
    profile->Read(in);
}
} // namespace

TEST(ProfileFile, EverySectionSurvivesARoundTrip)
{
    Ref<Profile> p = Fresh(4);
    p->SetCurrentSlot(9);
    p->SetSetupSlot(3);
    // The first id needs all 64 bits, as 0x100000000 below needs 33, so an id cut to 4 bytes on
    // the way would fail the comparison.
    p->GetFallenDwarves() = {0xFFFFFFFFFFFFFFFFull, 7};
    p->SetModeOrder({2, 0, 3, 1});
    // Mode 3 stands at place 2 in the order above. If switches were mixed up with places, mode 2
    // could come back off, which is why both modes are checked after reading.
    p->SetModeEnabled(3, false);
    p->SetChoices(false, true);
    p->SetImportantTutorialsOff(true);
    p->SetSort(2, false);
    p->GetFavouriteServers() = {11, 12};
    p->GetRecentGames() = {0x100000000ull};
    p->GetSkippedGroups() = {"digging", "magic"};
    p->SetLegacyGameNumber(3);
    p->SetUsedAreas({{"caves", "levels/cave.map"}});
    p->AddPlayTime(12.5f);
    testsupport::MemoryByteStream out;
    ASSERT_TRUE(p->Write(out));

    Ref<Profile> q = Fresh(4);
    ReadInto(q, out.Bytes());
    EXPECT_EQ(q->GetSaveVersion(), SaveVersion::kCurrent);
    EXPECT_EQ(q->GetCurrentSlot(), 9);
    EXPECT_EQ(q->GetSetupSlot(), 3);
    EXPECT_EQ(q->GetFallenDwarves(), (std::vector<uint64_t>{0xFFFFFFFFFFFFFFFFull, 7}));
    EXPECT_EQ(q->GetModeOrder(), (std::vector<int32_t>{2, 0, 3, 1}));
    EXPECT_FALSE(q->IsModeEnabled(3));
    EXPECT_TRUE(q->IsModeEnabled(2));
    EXPECT_FALSE(q->GetCoopChoice());
    EXPECT_TRUE(q->GetPvpChoice());
    EXPECT_TRUE(q->GetImportantTutorialsOff());
    EXPECT_EQ(q->GetSortColumn(), 2);
    EXPECT_FALSE(q->GetSortAscending());
    EXPECT_EQ(q->GetFavouriteServers(), (std::vector<uint64_t>{11, 12}));
    EXPECT_EQ(q->GetRecentGames(), (std::vector<uint64_t>{0x100000000ull}));
    EXPECT_EQ(q->GetSkippedGroups(), (std::vector<std::string>{"digging", "magic"}));
    EXPECT_EQ(q->GetUsedAreas(), p->GetUsedAreas());
    EXPECT_FLOAT_EQ(q->GetTotalPlayTime(), 12.5f);
    // Reading resets the old-layout game number.
    EXPECT_EQ(q->GetLegacyGameNumber(), 1);

    // Both choices off come back both on.
    p->SetChoices(false, false);
    // The same q is read into again: its co-op choice is still false from the first read, so the
    // true below has to come from this one.
    testsupport::MemoryByteStream again;
    ASSERT_TRUE(p->Write(again));
    ReadInto(q, again.Bytes());
    EXPECT_TRUE(q->GetCoopChoice());
    EXPECT_TRUE(q->GetPvpChoice());
}

TEST(ProfileFile, ModeOrdersByVersion)
{
    // The expected orders follow from putting each missing mode in front, lowest number first.
    // Stored 3, 0 lacks 1 and 2: 1 goes in front (1, 3, 0), then 2 (2, 1, 3, 0). In the case with
    // four entries the second entry for mode 1 and the entry for mode 9 are dropped, so mode 1
    // keeps the "off" of its first entry.
    struct Case
    {
        int32_t version;
        std::vector<std::pair<int32_t, uint8_t>> stored;
        std::vector<int32_t> order;
        // The index is the mode's number, not its place in the order: stored 3 (off), 0 (on)
        // expects false at index 3, although mode 3 comes third.
        std::vector<bool> enabled; // by position
    } cases[] = {
        // Before the enabled byte every stored mode is on; a shorter order gets the rest in front.
        {SaveVersion::kProfileModes, {{1, 0}, {0, 0}}, {3, 2, 1, 0}, {true, true, true, true}},
        {SaveVersion::kProfileModeEnabled, {{1, 0}, {0, 1}, {1, 1}, {9, 0}}, {3, 2, 1, 0}, {true, false, true, true}},
        {SaveVersion::kProfileModeEnabled, {{3, 0}, {0, 1}}, {2, 1, 3, 0}, {true, true, true, false}},
        // A profile of the versions that kept no modes: its entries are read past, the fresh
        // order and switches stay.
        {SaveVersion::kProfileModesMissing, {}, {0, 1, 2, 3}, {true, true, true, true}},
        {SaveVersion::kProfileModesMissing, {{2, 0}}, {0, 1, 2, 3}, {true, true, true, true}},
        {SaveVersion::kProfileModeEntries, {}, {3, 2, 1, 0}, {true, true, true, true}},
        {SaveVersion::kProfileModeEntries, {{2, 0}}, {3, 1, 0, 2}, {true, true, false, true}},
    };
    for (const Case& c : cases)
    {
        // The fields below must follow the version exactly; one int too many or too few would
        // shift everything the reader takes after it.
        ProfileBytes b(c.version);
        if (c.version >= SaveVersion::kProfileSetupSlot)
            b.I32(0);
        b.I32(0); // fallen dwarves
        b.I32(static_cast<int32_t>(c.stored.size()));
        for (const auto& [position, enabled] : c.stored)
        {
            b.I32(position);
            if (c.version >= SaveVersion::kProfileModeEnabled)
                b.U8(enabled);
        }
        // Co-op off and PvP on: with both off the reader would turn both on again, and the co-op
        // check below could not tell a stored value from that rule.
        if (c.version >= SaveVersion::kProfileChoices)
            b.U8(0).U8(1);
        Ref<Profile> p = Fresh(4);
        ReadInto(p, b.Finish());
        EXPECT_EQ(p->GetModeOrder(), c.order) << c.version;
        for (int32_t m = 0; m < 4; ++m)
            EXPECT_EQ(p->IsModeEnabled(m), c.enabled[static_cast<size_t>(m)]) << c.version << " mode " << m;
        if (c.version >= SaveVersion::kProfileChoices)
        {
            EXPECT_FALSE(p->GetCoopChoice()) << c.version;
        }
    }
}

TEST(ProfileFile, CountsAboveTheirLimitsEndTheSection)
{
    // Version 300: ids of 4 bytes.
    ProfileBytes small(300);
    // In order: setup slot 5, two fallen dwarves (7 and 8), no modes, co-op on, PvP off, important
    // tutorials off.
    small.I32(5).I32(2).I32(7).I32(8).I32(0).U8(1).U8(0).U8(1);
    Ref<Profile> p = Fresh(0);
    ReadInto(p, small.Finish());
    EXPECT_EQ(p->GetSetupSlot(), 5);
    EXPECT_EQ(p->GetFallenDwarves(), (std::vector<uint64_t>{7, 8}));
    EXPECT_TRUE(p->GetImportantTutorialsOff());

    ProfileBytes over(SaveVersion::kCurrent);
    // Setup slot 4 is read before the count of 101 is refused, so it stays.
    over.I32(4).I32(101);
    p = Fresh(2);
    // Values set beforehand show what a refused count does: the list of dwarves is emptied, while
    // the tutorial switch, which comes later in the section, keeps its true.
    p->SetImportantTutorialsOff(true);
    p->GetFallenDwarves() = {1};
    ReadInto(p, over.Finish());
    EXPECT_TRUE(p->GetFallenDwarves().empty());
    EXPECT_EQ(p->GetSetupSlot(), 4);
    EXPECT_TRUE(p->GetImportantTutorialsOff());
    EXPECT_EQ(p->GetLegacyGameNumber(), 1);

    // A count that fits its limit but not what remains.
    ProfileBytes cut(SaveVersion::kCurrent);
    // The last int announces 900 favourite servers. At 8 bytes an id that is 7200 bytes, but only
    // the 4 bytes of section C follow, so the list must stay empty.
    cut.I32(0).I32(0).I32(0).U8(1).U8(1).U8(0).I32(-1).U8(1).I32(900);
    p = Fresh(0);
    ReadInto(p, cut.Finish());
    EXPECT_TRUE(p->GetFavouriteServers().empty());

    // A section offset past the end of the file reads nothing of sections B and C.
    std::vector<uint8_t> bytes = ProfileBytes(SaveVersion::kCurrent).Finish();
    // Byte 4 begins section B's offset in the header.
    bytes[4] = 0xF0;
    p = Fresh(0);
    // The slot 3 is none of the values 1, 0 and 6 that the builder puts at the start of section B,
    // so it can only survive if they were not read.
    p->SetCurrentSlot(3);
    ReadInto(p, bytes);
    EXPECT_EQ(p->GetCurrentSlot(), 3);
}

TEST(ProfileFile, TheFiftiethKindUnlocksTheBestiaryAchievement)
{
    // The order matters: the store comes up before the achievements, and the callbacks must run
    // before names are added so that the statistics are there. The shutdown goes the other way
    // round.
    Store::Init();
    StoreAchievements::Init(nullptr);
    Store::RunCallbacks(); // the user's statistics arrive
    Ref<Profile> p = Fresh(0);
    for (int i = 0; i < 49; ++i)
        p->AddBestiaryName("kind" + std::to_string(i));
    // A known name answers -1 and does not count, so the total stays at 49 and the achievement
    // locked. A new name answers its index from 0, hence 49 for the fiftieth.
    EXPECT_EQ(p->AddBestiaryName("kind0"), -1);
    EXPECT_FALSE(StoreAchievements::IsAchieved(Profile::kBestiaryAchievement));
    EXPECT_EQ(p->AddBestiaryName("kind49"), 49);
    EXPECT_TRUE(StoreAchievements::IsAchieved(Profile::kBestiaryAchievement));
    StoreAchievements::Shutdown();
    Store::Shutdown();
}

namespace
{
class ProfileFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
        std::filesystem::create_directories(dir / "user/saves");
        engSetEngine(&engine);
    }
    // The engine is a member of the fixture, so the global pointer has to be cleared before the
    // fixture is destroyed.
    void TearDown() override { engSetEngine(nullptr); }

    testsupport::TempDir dir;
    FakeFileEngine engine;
};
} // namespace

TEST_F(ProfileFolderTest, ACutOffProfileFallsBackToItsBackupAndOldFilesMoveIn)
{
    Ref<Profile> p = Fresh(0);
    p->SetSetupSlot(4);
    ASSERT_TRUE(p->Save());
    // The second save turns the first file, with slot 4, into the backup; finding 4 rather than 5
    // later proves that the backup was read.
    p->SetSetupSlot(5);
    ASSERT_TRUE(p->Save());
    // The newest file cut short: the one before it is read, and the log says so.
    dir.Write("user/saves/profile", std::string(10, '\0'));
    {
        testsupport::CoreLogCapture log;
        Ref<Profile> q = Fresh(0);
        q->Load();
        EXPECT_EQ(q->GetSetupSlot(), 4);
    }

    // The older layout kept the profile and the presets in the user folder itself.
    std::filesystem::remove(dir / "user/saves/profile.bak");
    // The backup has to go as well as the file, or Load could still be satisfied with slot 4 from
    // the saves folder.
    std::filesystem::remove(dir / "user/saves/profile");
    dir.Write("user/presets.bin", "p");
    p->SetSetupSlot(6);
    testsupport::MemoryByteStream out;
    // Written to memory and placed by hand, since Save would put the file in the saves folder and
    // not in the old place.
    ASSERT_TRUE(p->Write(out));
    dir.Write("user/profile", std::string(out.Bytes().begin(), out.Bytes().end()));
    Ref<Profile> q = Fresh(0);
    q->Load();
    EXPECT_EQ(q->GetSetupSlot(), 6);
    // The old profile is moved, not copied, and the presets beside it arrive with their content
    // unchanged.
    EXPECT_FALSE(std::filesystem::exists(dir / "user/profile"));
    EXPECT_EQ(dir.Read("user/saves/presets.bin"), "p");
}

TEST_F(ProfileFolderTest, LegacyWorldFilesAndNoUserFolder)
{
    // Numbers without a legacy world, such as 0 and 5, give an empty path.
    EXPECT_EQ(Profile::GetLegacySavePath(0), "");
    EXPECT_EQ(Profile::GetLegacySavePath(5), "");
    EXPECT_EQ(Profile::GetLegacySavePath(2), dir / "user/saves/game2.sav");
    Ref<Profile> p = Fresh(0);
    EXPECT_FALSE(p->HasContinueGame());
    dir.Write("user/saves/game1.sav", "world");
    EXPECT_TRUE(p->HasContinueGame());
    Profile::ClearLegacySave(1);
    EXPECT_FALSE(p->HasContinueGame());
    // Clearing leaves the file in place but it no longer counts as a game to continue, so the mere
    // existence of a file is not enough for HasContinueGame.
    EXPECT_TRUE(std::filesystem::exists(dir / "user/saves/game1.sav"));
    // Clearing a world that has no file must not create one.
    Profile::ClearLegacySave(2);
    EXPECT_FALSE(std::filesystem::exists(dir / "user/saves/game2.sav"));

    // Without a user folder there is no path to write to: Save has to return false and log an
    // error.
    engine.texts.erase(ENG_USER_FOLDER);
    testsupport::CoreLogCapture log;
    EXPECT_EQ(Profile::GetPath(), "");
    EXPECT_FALSE(p->Save());
    EXPECT_GE(log.Count(CoreServices::kError), 1);
}
