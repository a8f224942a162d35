// The prize set and the seasons: season boundaries by a fixed date, a level without Halloween, the
// daily parcels' counter, the holiday parcels' wanted count and candidates, the zombie meter's
// thresholds and stages, the night's prizes and loss, pumpkins out of view, and the record's gates.
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/ParcelEntity.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/PackageEvent.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// The date source is a plain function without state of its own, so the date it reports is kept
// here. The fields are month, day and weekday, with 5 for Friday.
SeasonDate s_today;
SeasonDate Today() { return s_today; }

class SeasonDateTest : public ::testing::Test
{
protected:
    // From here on the season functions ask Today(), so the results do not depend on the day the
    // tests run. TearDown takes the source away again so that it does not reach into other tests.
    void SetUp() override { SetSeasonDateSource(&Today); }
    void TearDown() override { SetSeasonDateSource(nullptr); }
};

// Builds a small world with just enough resources, blocks and items for the prize rules, and
// drives the manager by setting the date, the day phase and the kill count by hand.
class PrizeTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        SetSeasonDateSource(&Today);
        // This date lies in no season, so a test must set its own date to switch one on.
        s_today = SeasonDate{6, 10, 3};
        Config::Instance()->blocksize = 60;
        // With a day of 100 s, Phase(0, 60) lies past mid-day and Phase(0, 10) before it.
        Config::Instance()->daytime = 100.0f;
        // The set is kept small so that each rule has few possible results. The mask is the only
        // Halloween prize that is not food, the santa hat the only event item, and the lamp an
        // ordinary item that neither the food nor the mining exclusion removes.
        Resources(R"(<resource name="bread" application="food" properties="halloween"/>
                     <resource name="mask" application="equip" properties="halloween"/>
                     <resource name="coin" properties="money"/>
                     <resource name="ore" application="mining"/>
                     <resource name="santa_hat" application="equip" properties="ne_event=2"/>
                     <resource name="santa_armor" application="equip"/>
                     <resource name="lamp" application="furniture"/>)");
        Blocks(R"(<block name="rock"/><block name="pumpkin" properties="count=3"/>)");
        dir.Write("data/items.xml", R"(<items><item name="parcel" properties="parcel" size="1"/>
                                           <item name="parcel_halloween" properties="parcel" size="1"/></items>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        world.Create(30, 20);
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        // Rows 15 to 19 become rock and the rows above stay empty. The start cell at row 14
        // therefore stands on the ground, and the parcel test can expect a height of 15 - 5 = 10.
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                world.GetCell(x, y)->flags = 0;
                world.GetCell(x, y)->front = static_cast<int16_t>(y >= 15 ? rock : -1);
            }
        world.SetStartCell(CellPos{15, 14});
        // The pointers can be dropped because the constructors register the objects as the
        // instances. Tests reach them through Instance(), and TearDown frees them through
        // ReleaseInstance().
        new EventsManager();
        new CharLevels();
        prizes = new PrizeManager();
        // A fixed seed makes the random prizes and nights the same in each run.
        Random::Seed(7);
    }
    // The managers go before the world's contents and the base fixture's teardown comes last, in
    // reverse of the set-up. The wave manager is released here too, although only one test creates
    // it.
    void TearDown() override
    {
        PrizeManager::ReleaseInstance();
        CharLevels::ReleaseInstance();
        EventsManager::ReleaseInstance();
        MonstersWaves::ReleaseInstance();
        world.ClearContents();
        Config::ReleaseInstance();
        SetSeasonDateSource(nullptr);
        WorldDataTest::TearDown();
    }
    // The day phase with the seconds spent in it.
    void Phase(int32_t phase, float spent = 0.0f)
    {
        world.SetDayPhase(phase);
        world.GetRunningState().phaseTimer = spent;
    }
    // The property picks the candidates and the cast drops whatever is not a parcel entity, so
    // callers can read the contents without a check of their own.
    std::vector<ParcelEntity*> Parcels() const
    {
        std::vector<ParcelEntity*> out;
        for (ItemEntity* entity : world.CollectItemEntities(Prop_parcel))
            if (auto* parcel = dynamic_cast<ParcelEntity*>(entity))
                out.push_back(parcel);
        return out;
    }
    int32_t Res(const char* name) const { return ResourceIndex(name); }
    // A day past mid-day then the night, each seen by one Halloween pass.
    void PassDayAndNight()
    {
        Phase(0, 60.0f);
        prizes->UpdateHalloween();
        Phase(3);
        prizes->UpdateHalloween();
    }
    PrizeManager* prizes = nullptr;
};
} // namespace

TEST_F(SeasonDateTest, SeasonBoundariesByDate)
{
    // Each season is tried on the day before it, its first day, its last day and the day after.
    // Halloween is also on for a Friday the 13th: the same 13 March is off when the weekday given
    // is 4 instead of 5.
    struct Case
    {
        const char* what;
        SeasonDate date;
        bool newYear, chinese, halloween;
    } cases[] = {
        {"23 December", {12, 23, 2}, false, false, false},   {"24 December", {12, 24, 3}, true, false, false},
        {"7 January", {1, 7, 2}, true, false, false},        {"8 January", {1, 8, 3}, false, false, false},
        {"22 January", {1, 22, 1}, false, false, false},     {"23 January", {1, 23, 2}, false, true, false},
        {"27 January", {1, 27, 6}, false, true, false},      {"28 January", {1, 28, 0}, false, false, false},
        {"28 October", {10, 28, 2}, false, false, false},    {"29 October", {10, 29, 3}, false, false, true},
        {"4 November", {11, 4, 2}, false, false, true},      {"5 November", {11, 5, 3}, false, false, false},
        {"Friday 13 March", {3, 13, 5}, false, false, true}, {"Thursday 13 March", {3, 13, 4}, false, false, false},
    };
    for (const Case& c : cases)
    {
        s_today = c.date;
        EXPECT_EQ(IsNewYearSeason(), c.newYear) << c.what;
        EXPECT_EQ(IsChineseNewYearSeason(), c.chinese) << c.what;
        EXPECT_EQ(IsHalloweenSeason(), c.halloween) << c.what;
    }
}

TEST_F(SeasonDateTest, WithoutEngineOrSourceNoSeasonIsOn)
{
    SetSeasonDateSource(nullptr);
    EXPECT_FALSE(IsNewYearSeason());
    EXPECT_FALSE(IsChineseNewYearSeason());
    EXPECT_FALSE(IsHalloweenSeason());
}

TEST_F(PrizeTest, ALevelThatDisablesHalloweenHasNoHalloweenSeason)
{
    // Halloween comes about in two ways, by the late October dates and by a Friday the 13th. The
    // level's switch must turn off both, so each is tried with and without it.
    struct Case
    {
        const char* what;
        SeasonDate date;
    } cases[] = {{"30 October", {10, 30, 4}}, {"Friday 13 June", {6, 13, 5}}};
    for (const Case& c : cases)
    {
        s_today = c.date;
        dir.Write("levels/plain.xml", R"(<level name="plain"><params/></level>)");
        dir.Write("levels/quiet.xml", R"(<level name="quiet"><params><disableHalloween value="1"/></params></level>)");
        // The old level config is released before the next is created, so each check reads the
        // file just loaded. The last release keeps the quiet level from affecting later tests.
        LevelConfig::ReleaseInstance();
        new LevelConfig(String("levels/plain.xml"));
        EXPECT_TRUE(IsHalloweenSeason()) << c.what;
        LevelConfig::ReleaseInstance();
        new LevelConfig(String("levels/quiet.xml"));
        EXPECT_FALSE(IsHalloweenSeason()) << c.what;
        EXPECT_FALSE(IsHalloweenPrizeActive()) << c.what;
        LevelConfig::ReleaseInstance();
    }
}

TEST(PrizeThresholds, StagesByRewardedNights)
{
    // The expected values fit a growth of 5 % per rewarded night, cut to a whole number. After one
    // night 25 becomes 26.25 and so 26, and 30 becomes 31.5 and so 31. After four nights 20, 25
    // and 30 become 24, 30 and 36.
    struct Case
    {
        int32_t nights;
        int32_t stage1, stage2, stage3;
    } cases[] = {{0, 20, 25, 30}, {1, 21, 26, 31}, {4, 24, 30, 36}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(PrizeManager::ThresholdFor(0, c.nights), c.stage1) << c.nights;
        EXPECT_EQ(PrizeManager::ThresholdFor(1, c.nights), c.stage2) << c.nights;
        EXPECT_EQ(PrizeManager::ThresholdFor(2, c.nights), c.stage3) << c.nights;
    }
    EXPECT_FLOAT_EQ(PrizeManager::NightChance(4), 0.6f);
    // The chance is 0.6 for 4 and has dropped to 0.584 for 30. One more takes off another 0.016,
    // which gives 0.568.
    EXPECT_NEAR(PrizeManager::NightChance(30), 0.584f, 0.001f);
    EXPECT_NEAR(PrizeManager::NightChance(31), 0.568f, 0.001f);
}

TEST_F(PrizeTest, KillsCountOnlyAtDuskNightAndLateDawnAndRaiseTheStages)
{
    struct Case
    {
        int32_t phase;
        bool counted;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {5, true}};
    for (const Case& c : cases)
    {
        Phase(c.phase);
        const int32_t before = prizes->GetZombieKills();
        prizes->OnZombieKilled();
        EXPECT_EQ(prizes->GetZombieKills() - before, c.counted ? 1 : 0) << "phase " << c.phase;
    }
    Phase(3);
    // The phase cases above left four counted kills. Without the reset each stage would come four
    // kills early.
    prizes->SetZombieKills(0);
    std::vector<int32_t> stageAt;
    // The number of each kill that changes the stage is noted. Going on to 35 shows that no
    // further stage follows the one at 30.
    for (int kill = 1; kill <= 35; ++kill)
    {
        const int32_t stage = prizes->GetStars();
        prizes->OnZombieKilled();
        if (prizes->GetStars() != stage)
            stageAt.push_back(kill);
    }
    EXPECT_EQ(stageAt, (std::vector<int32_t>{20, 25, 30}));
    EXPECT_TRUE(prizes->IsMeterFull());
    EXPECT_TRUE(prizes->IsStarsChanged());
    EXPECT_EQ(prizes->GetStars(), PrizeManager::kMaxStage);
}

TEST_F(PrizeTest, NightEndWithoutFullMeterLosesThirtyPercentAndDropsNothing)
{
    s_today = SeasonDate{10, 30, 4};
    Phase(3);
    // The manager has to see the night first, so that the change to phase 4 counts as its end. The
    // zombie night is set by hand only after this pass, which keeps chance out of the test.
    prizes->UpdateHalloween();
    prizes->SetZombieNight(true);
    prizes->SetZombieKills(15);
    Phase(4);
    prizes->UpdateHalloween();
    // Thirty percent of 15 is 4.5, and 11 kills remain, so only 4 are lost. The target stays at 20
    // because no night was rewarded.
    EXPECT_EQ(prizes->GetZombieKills(), 11);
    EXPECT_FALSE(prizes->IsZombieNight());
    EXPECT_TRUE(Parcels().empty());
    EXPECT_EQ(prizes->GetKillTarget(), 20);
}

TEST_F(PrizeTest, NightPrizesByStage)
{
    // The number of parcels is one more than the stage: two for stage 1 and four for stage 3.
    struct Case
    {
        int32_t stage;
        size_t parcels;
    } cases[] = {{1, 2}, {3, 4}};
    s_today = SeasonDate{10, 30, 4};
    CharLevels::Instance()->SetLevel(5);
    for (const Case& c : cases)
    {
        // The parcels of the case before are removed, since the count below takes in each parcel
        // lying in the world.
        world.ClearContents();
        Phase(3);
        prizes->UpdateHalloween();
        prizes->SetZombieNight(true);
        prizes->SetMeterFull(true);
        prizes->SetStage(c.stage);
        prizes->SetZombieKills(40);
        // The same manager serves both cases, so the count of rewarded nights carries over. The
        // first case ends with one night and a target of 21, the second with two nights and a
        // target of 22.
        const int32_t nights = prizes->GetRewardedNights();
        Phase(4);
        prizes->UpdateHalloween();
        const std::vector<ParcelEntity*> parcels = Parcels();
        ASSERT_EQ(parcels.size(), c.parcels) << "stage " << c.stage;
        for (size_t i = 0; i < parcels.size(); ++i)
        {
            const std::vector<int32_t>& contents = parcels[i]->GetContents();
            // Parcels alternate: the even ones hold a single wanted prize, the odd ones coins and
            // food. As coins and food together make up the whole contents, nothing else can have
            // slipped in.
            if (i % 2 == 0)
                EXPECT_EQ(contents, std::vector<int32_t>{Res("mask")}) << "a wanted prize, parcel " << i;
            else
            {
                const auto coins = std::count(contents.begin(), contents.end(), Res("coin"));
                const auto food = std::count(contents.begin(), contents.end(), Res("bread"));
                EXPECT_TRUE(coins >= 4 && coins <= 8) << coins;
                EXPECT_TRUE(food >= 8 && food <= 15) << food;
                EXPECT_EQ(static_cast<size_t>(coins + food), contents.size());
            }
        }
        EXPECT_EQ(prizes->GetRewardedNights(), nights + 1);
        EXPECT_EQ(prizes->GetZombieKills(), 0);
        EXPECT_EQ(prizes->GetStars(), 0);
        EXPECT_EQ(prizes->GetKillTarget(), nights + 1 + 20);
        EXPECT_FALSE(prizes->IsMeterFull());
    }
    // The notices are not cleared between the cases, so the two and four parcels add up to six.
    const auto& notices = EventsManager::Instance()->GetEvents();
    ASSERT_EQ(notices.size(), 6u) << "one notice per parcel";
    for (const Ref<InfoEvent>& notice : notices)
    {
        EXPECT_EQ(notice->GetKind(), PackageEvent::kKind);
        const auto* package = dynamic_cast<const PackageEvent*>(notice.Get());
        ASSERT_NE(package, nullptr);
        EXPECT_NE(package->GetParcel(), nullptr);
    }
}

TEST_F(PrizeTest, ZombieNightStartsOnlyInTheSeasonWithWaveTimeLeft)
{
    new MonstersWaves();
    // The last value is the time left until the next wave. 500 s is well above the 100 s a zombie
    // night needs, so in this part only the season and chance decide.
    MonstersWaves::Instance()->SetState(true, 0, 500.0f);
    struct Case
    {
        const char* what;
        SeasonDate date;
        bool night;
    } cases[] = {{"outside the season", {6, 10, 3}, false}, {"in the season", {11, 2, 3}, true}};
    for (const Case& c : cases)
    {
        s_today = c.date;
        int started = 0;
        // Chance decides each night, so many are played. At 0.6 about 24 of 40 should start, and
        // the wide bounds only rule out hardly any and every one. The flag is cleared first so
        // that an earlier night is not counted again.
        for (int i = 0; i < 40; ++i)
        {
            prizes->SetZombieNight(false);
            Phase(0);
            prizes->UpdateHalloween();
            Phase(2);
            prizes->UpdateHalloween();
            started += prizes->IsZombieNight() ? 1 : 0;
        }
        if (c.night)
            EXPECT_TRUE(started > 10 && started < 40) << c.what << ": about 60 % of the nights, " << started;
        else
            EXPECT_EQ(started, 0) << c.what;
    }
    MonstersWaves::Instance()->SetState(true, 0, 50.0f);
    int started = 0;
    for (int i = 0; i < 20; ++i)
    {
        Phase(0);
        prizes->UpdateHalloween();
        Phase(3);
        prizes->UpdateHalloween();
        started += prizes->IsZombieNight() ? 1 : 0;
    }
    EXPECT_EQ(started, 0) << "no zombie night when the next wave comes within 100 s";
}

TEST_F(PrizeTest, HolidayParcelFallsEverySecondDayUnlessTwoLie)
{
    s_today = SeasonDate{12, 25, 5};
    // Plays one day. The pass at 10 s comes too early to count, the first at 60 s counts, and the
    // second shows that a day counts once. The night at the end lets the next day count again.
    auto day = [&] {
        Phase(0, 10.0f);
        prizes->UpdateHolidayParcel();
        Phase(0, 60.0f);
        prizes->UpdateHolidayParcel();
        prizes->UpdateHolidayParcel();
        Phase(3);
        prizes->UpdateHolidayParcel();
    };
    day();
    EXPECT_EQ(prizes->GetDayCounter(), 1);
    EXPECT_TRUE(Parcels().empty()) << "the first counted mid-day only counts";
    day();
    ASSERT_EQ(Parcels().size(), 1u);
    EXPECT_EQ(prizes->GetDayCounter(), 0);
    // Days three and four bring the second parcel and reset the counter. With two lying, days five
    // and six raise it to 2 and drop nothing, and day seven goes on to 3, so the waiting days are
    // not lost.
    day();
    day();
    ASSERT_EQ(Parcels().size(), 2u);
    day();
    day();
    EXPECT_EQ(Parcels().size(), 2u) << "two parcels lying hold the next one back";
    EXPECT_EQ(prizes->GetDayCounter(), 2);
    day();
    EXPECT_EQ(prizes->GetDayCounter(), 3);
    for (ParcelEntity* parcel : Parcels())
    {
        const CellPos at{parcel->GetCellPos().x, parcel->GetCellPos().y};
        EXPECT_EQ(at.y, 15 - 5) << "five rows above the ground";
        EXPECT_LE(std::abs(at.x - 15), 9);
        const std::vector<int32_t>& contents = parcel->GetContents();
        ASSERT_GE(contents.size(), 3u);
        ASSERT_LE(contents.size(), 4u);
        // All but the last entry come from the event pool. The last is chosen by another rule, so
        // the loop stops before it.
        for (size_t i = 0; i + 1 < contents.size(); ++i)
            EXPECT_EQ(contents[i], Res("santa_hat")) << "the event pool";
    }
}

TEST_F(PrizeTest, FewDwarvesWantNoSeasonalItemSoTheTableFallbackApplies)
{
    s_today = SeasonDate{12, 30, 3};
    std::vector<int32_t> last;
    for (int i = 0; i < 30; ++i)
    {
        // Each round plays two days, as a parcel falls on every second one. Clearing the world
        // first keeps two parcels from lying there and holding the next one back.
        world.ClearContents();
        for (int d = 0; d < 2; ++d)
        {
            Phase(0, 60.0f);
            prizes->UpdateHolidayParcel();
            Phase(3);
            prizes->UpdateHolidayParcel();
        }
        const std::vector<ParcelEntity*> parcels = Parcels();
        ASSERT_EQ(parcels.size(), 1u);
        last.push_back(parcels[0]->GetContents().back());
    }
    for (int32_t id : last)
    {
        EXPECT_NE(id, Res("bread")) << "no food";
        EXPECT_NE(id, Res("ore")) << "no mining";
    }
    // Not finding food or ore would also be true if the fallback gave the same item each time.
    // Over 30 parcels the lamp must turn up at least once, which shows that ordinary items are
    // drawn.
    EXPECT_NE(std::find(last.begin(), last.end(), Res("lamp")), last.end());
}

TEST_F(PrizeTest, PumpkinsOnlyInTheSeasonAndOutOfView)
{
    const vec2i cell(3, 14);
    EXPECT_FALSE(prizes->PlacePumpkin(cell)) << "out of season";
    s_today = SeasonDate{10, 31, 5};
    EXPECT_TRUE(prizes->PlacePumpkin(cell));
    EXPECT_EQ(world.GetCell(3, 14)->front, world.FindBlockTypeIndex(HashString("pumpkin")));
    EXPECT_EQ(prizes->GetPumpkinCount(), 1);
}

TEST_F(PrizeTest, RecordGatesByVersion)
{
    // Writes the record by hand: the pumpkin count, then the kills, rewarded nights, kill target,
    // stage and a full-meter byte, then a zombie-night byte. The last two groups are left out for
    // versions that lack them.
    auto record = [](int32_t pumpkins, bool meter, bool night) {
        testsupport::MemoryByteStream s;
        FileUtils::WriteInt(s, pumpkins);
        if (meter)
        {
            for (int32_t v : {12, 2, 27, 1})
                FileUtils::WriteInt(s, v);
            FileUtils::WriteRaw8(s, 1);
        }
        if (night)
            FileUtils::WriteRaw8(s, 1);
        return s;
    };
    // Version 286 has the pumpkin count alone, 287 adds the meter and 288 the zombie night. What a
    // record lacks must come out as the default, for example a target of 20 instead of the stored
    // 27.
    struct Case
    {
        int version;
        bool meter, night;
    } cases[] = {{286, false, false}, {287, true, false}, {288, true, true}, {SaveVersion::kCurrent, true, true}};
    for (const Case& c : cases)
    {
        // A fresh prize set becomes the instance in place of the one before.
        PrizeManager& fresh = *new PrizeManager();
        testsupport::MemoryByteStream s = record(4, c.meter, c.night);
        s.Rewind();
        FileUtils::LoadVersionScope scope(c.version);
        ASSERT_TRUE(fresh.LoadState(s)) << c.version;
        EXPECT_EQ(fresh.GetPumpkinCount(), 4) << c.version;
        EXPECT_EQ(fresh.GetZombieKills(), c.meter ? 12 : 0) << c.version;
        EXPECT_EQ(fresh.GetRewardedNights(), c.meter ? 2 : 0) << c.version;
        EXPECT_EQ(fresh.GetKillTarget(), c.meter ? 27 : 20) << c.version;
        EXPECT_EQ(fresh.GetStars(), c.meter ? 1 : 0) << c.version;
        EXPECT_EQ(fresh.IsMeterFull(), c.meter) << c.version;
        EXPECT_EQ(fresh.IsZombieNight(), c.night) << c.version;
        // The whole record must be used up. A byte left over or read too many would shift whatever
        // follows in a save.
        EXPECT_EQ(s.Position(), s.Bytes().size()) << c.version;
    }
    PrizeManager& fresh = *new PrizeManager();
    // The record ends after the kills, in the middle of the meter's values, and the load must
    // report it.
    testsupport::MemoryByteStream cut;
    FileUtils::WriteInt(cut, 1);
    FileUtils::WriteInt(cut, 2);
    cut.Rewind();
    EXPECT_FALSE(fresh.LoadState(cut)) << "a cut record fails the load";

    testsupport::MemoryByteStream a, b;
    fresh.SetZombieNight(true);
    fresh.SetZombieKills(9);
    ASSERT_TRUE(fresh.SaveState(a));
    a.Rewind();
    // The new prize set takes over as the instance, so only this one is used from here on.
    // Comparing the bytes of both saves covers each stored value at once, including those without
    // a check of their own.
    PrizeManager& again = *new PrizeManager();
    ASSERT_TRUE(again.LoadState(a));
    ASSERT_TRUE(again.SaveState(b));
    EXPECT_EQ(a.Bytes(), b.Bytes());
    EXPECT_EQ(again.GetZombieKills(), 9);
}
