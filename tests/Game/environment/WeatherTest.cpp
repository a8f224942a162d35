// The weather: the level drawn from the weights, the cycle of dry and wet periods, underground
// showers, storms and their lightning, cold levels, tornado starts on planets of type 1, the rain
// spell alone and on a joined player, the water and snow the downfall adds, the records and
// messages of a networked game, the flash curve and thunder, the fog's runs and the ambient loops.
#include "Source/Game/environment/Weather.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/PlanetTypes.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/XmlLoader.h"
#include "framework/engTimerManager.h"
#include "tests/Game/environment/WaterGrid.h"
#include "tests/Game/environment/WeatherWorld.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using weathertest::WeatherWorldTest;

// The weights in percent of light rain, rain and storm.
struct Weights
{
    int32_t light = 0;
    int32_t rain = 0;
    int32_t storm = 0;
};

// Builds a level from a planet template and a level file, then drives a Weather object by hand.
// Level has to run before Fresh, because a new Weather already takes its first dry period from the
// level's interval. The flash and storm flags are globals, so they are reset on both sides of each
// test.
class WeatherTest : public WeatherWorldTest
{
protected:
    void SetUp() override
    {
        WeatherWorldTest::SetUp();
        WeatherFlashFlag = false;
        WeatherStormRain = false;
    }
    void TearDown() override
    {
        // The weather goes first, while the world that the base class tears down still exists.
        Weather::ReleaseInstance();
        WeatherFlashFlag = false;
        WeatherStormRain = false;
        NetworkHelper::GetSentMessages().clear();
        NetworkHelper::GetSentGameEvents().clear();
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        WeatherWorldTest::TearDown();
    }

    // A level on a planet of the type id and temperature, with the humidity given.
    void Level(int32_t planet, const char* temperature, vec2i interval, vec2i duration, Weights weights,
               const std::string& params = "")
    {
        Templates("<planets><planet name=\"p\" id=\"" + std::to_string(planet) + "\" temp=\"" + temperature +
                  "\"/></planets>");
        // Both singletons are dropped so that the next Instance call reads the template just
        // written and not the planets of an earlier Level call. Tests that call Level in a loop
        // depend on this.
        XmlLoader::ReleaseInstance();
        PlanetTypes::ReleaseInstance();
        PlanetTypes::Instance();
        dir.Write("levels/weather.xml",
                  "<level name=\"w\"><params><planetType value=\"p\"/>" + params + "</params></level>");
        LevelConfig::ReleaseInstance();
        LevelConfig* level = new LevelConfig(String("levels/weather.xml"));
        level->rainInterval = interval;
        level->rainDuration = duration;
        // The level's field for light rain is mrain. Mixing it up with rain would swap two of the
        // weights without a compile error, as all three are plain integers.
        level->mrain = weights.light;
        level->rain = weights.rain;
        level->storm = weights.storm;
    }
    // Makes a new object on every call and does not delete it; cleanup goes through
    // Weather::ReleaseInstance in TearDown. A loop can therefore call it repeatedly to begin again
    // from a dry period.
    Weather& Fresh() { return *new Weather(); }
    // Runs the weather for the seconds in steps of a tenth.
    static void Run(Weather& weather, float seconds)
    {
        // Repeated subtraction of 0.1f leaves a rounding remainder, and the 1e-4 limit keeps it
        // from becoming an extra step. Run(1.05f) makes ten steps of 0.1 and a last one of about
        // 0.05.
        for (; seconds > 1e-4f; seconds -= 0.1f)
            weather.Update(std::min(seconds, 0.1f));
    }
    // Returns the first message whose leading byte is the id, or an empty vector if there is none.
    // Callers check the size before they use the bytes.
    static std::vector<uint8_t> Sent(uint8_t id)
    {
        for (const NetworkHelper::SentMessage& m : NetworkHelper::GetSentMessages())
            if (!m.bytes.empty() && m.bytes[0] == id)
                return m.bytes;
        return {};
    }
};

// The weights are laid end to end from the smallest up, and the draw picks the band it falls in.
// With 50, 30 and 20 the storm takes 0 to 19, rain 20 to 49 and light rain 50 to 99. With 10, 10
// and 10 the bands end at 29, so a draw of 30 falls through to rain.
TEST_F(WeatherTest, TheLevelIsDrawnFromTheSortedWeights)
{
    struct Case
    {
        const char* what;
        int32_t light, rain, storm;
        int32_t r;
        int32_t level;
    };
    const Case cases[] = {
        {"all weights 0: rain", 0, 0, 0, 0, Weather::kRain},
        {"all weights 0: rain at any draw", 0, 0, 0, 99, Weather::kRain},
        {"50, 30, 20: the storm's 20 come first", 50, 30, 20, 0, Weather::kStorm},
        {"50, 30, 20: 19 is still the storm", 50, 30, 20, 19, Weather::kStorm},
        {"50, 30, 20: 20 is rain", 50, 30, 20, 20, Weather::kRain},
        {"50, 30, 20: 49 is rain", 50, 30, 20, 49, Weather::kRain},
        {"50, 30, 20: 50 is light rain", 50, 30, 20, 50, Weather::kLightRain},
        {"50, 30, 20: 99 is light rain", 50, 30, 20, 99, Weather::kLightRain},
        {"equal weights keep their order", 10, 10, 10, 5, Weather::kLightRain},
        {"weights short of 100: rain above them", 10, 10, 10, 30, Weather::kRain},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Weather::LevelForDraw(c.r, c.light, c.rain, c.storm), c.level) << c.what;
    EXPECT_STREQ(Weather::SoundForLevel(Weather::kLightRain, false), "rain");
    EXPECT_STREQ(Weather::SoundForLevel(Weather::kRain, false), "medium_rain");
    EXPECT_STREQ(Weather::SoundForLevel(Weather::kStorm, false), "strong_rain");
    // The flag replaces the storm's sound with the cave's.
    EXPECT_STREQ(Weather::SoundForLevel(Weather::kStorm, true), "cave_water");
}

TEST_F(WeatherTest, DryAndWetPeriodsFollowTheHumidity)
{
    Flat(60, 40, 30);
    // Equal ends of both ranges take the chance out of the timing: 5 s dry, then 3 s wet.
    Level(2, "normal", vec2i(5, 5), vec2i(3, 3), Weights{0, 0, 0});
    Weather& weather = Fresh();
    EXPECT_EQ(weather.GetChangeTimer(), 5.0f);
    EXPECT_FALSE(Weather::IsRaining());
    // Stops just short of the 5 s, so the next 0.2 s must carry the timer across its end.
    Run(weather, 4.9f);
    EXPECT_TRUE(weather.GetPrecipitations().empty());
    Run(weather, 0.2f);
    ASSERT_EQ(weather.GetPrecipitations().size(), 1u);
    EXPECT_EQ(weather.GetLevel(), Weather::kRain) << "all weights 0";
    EXPECT_TRUE(Weather::IsRaining());
    const Precipitation& shower = *weather.GetPrecipitations().front();
    EXPECT_EQ(shower.GetKind(), Precipitation::kKindRain);
    EXPECT_FLOAT_EQ(shower.GetIntensity(), 0.1f);
    // Above ground a single shower covers the level's full width, unlike the narrow ones
    // underground.
    EXPECT_NEAR(shower.rightEdge - shower.leftEdge, static_cast<float>(weather.GetWidth()) * Cell(), 1e-3f);
    EXPECT_GT(weather.GetSpeed(), 0.0f) << "a missing speed falls back to its default, never a division by 0";
    EXPECT_TRUE(weather.IsFogPending());
    const vec2i bounds = weather.GetPrecipitationBounds();
    EXPECT_NE(bounds, vec2i(0, 0));
    // The duration runs out: the shower fades over 5 s, its drops end, and a dry period begins.
    Run(weather, 3.1f);
    ASSERT_EQ(weather.GetPrecipitations().size(), 1u);
    EXPECT_TRUE(weather.GetPrecipitations().front()->IsStopping());
    // About 16.2 s have passed by the end of this run. Had the next 5 s dry period been counted
    // from the end of the wet one near 8 s, another shower would have begun near 13 s and the list
    // would not be empty.
    Run(weather, 8.0f);
    EXPECT_TRUE(weather.GetPrecipitations().empty());
    EXPECT_EQ(weather.GetLevel(), Weather::kDry);
    EXPECT_FALSE(Weather::IsRaining());
    EXPECT_EQ(weather.GetPrecipitationBounds(), vec2i(0, 0));
    EXPECT_GT(weather.GetChangeTimer(), 0.0f);
}

// The number of showers and their widths are random, so eight seeds are tried and only the ranges
// are checked: two to five showers, each three to five cells wide.
TEST_F(WeatherTest, UndergroundShowersStartTogetherWithoutDrift)
{
    Flat(80, 40, 30);
    for (uint32_t seed = 1; seed <= 8; ++seed)
    {
        Random::Seed(seed);
        Level(2, "normal", vec2i(1, 1), vec2i(30, 30), Weights{100, 0, 0}, "<underground value=\"1\"/>");
        Weather& weather = Fresh();
        // The dry period is exactly 1 s, so this run ends shortly after the showers start.
        Run(weather, 1.05f);
        const size_t count = weather.GetPrecipitations().size();
        EXPECT_GE(count, 2u) << seed;
        EXPECT_LE(count, 5u) << seed;
        EXPECT_EQ(weather.GetLevel(), Weather::kRain) << "light rain becomes rain underground";
        EXPECT_EQ(weather.GetSpeed(), 0.0f);
        for (const Ref<Precipitation>& shower : weather.GetPrecipitations())
        {
            // With no wind limit and a speed of 0, an underground shower falls straight down.
            EXPECT_EQ(shower->windLimit, 0.0f);
            EXPECT_FLOAT_EQ(shower->GetIntensity(), 0.7f);
            // The edges are in world units; dividing by the cell size gives the width in cells.
            const float cells = (shower->rightEdge - shower->leftEdge) / Cell();
            EXPECT_GE(cells, 3.0f);
            EXPECT_LE(cells, 5.0f);
        }
        EXPECT_EQ(weather.GetDownfallTimer() <= 0.0f, false);
    }
}

// Calls Downfall directly, without waiting for its timer, and counts the ticks that raise the
// flash flag. The wet period of 60 s keeps the shower from ending during the count.
TEST_F(WeatherTest, StormsStrikeOnTheirDownfallAndColdLevelsNever)
{
    struct Case
    {
        const char* what;
        const char* temperature;
        Weights weights;
        bool strikes;
    };
    const Case cases[] = {
        {"a storm strikes on most downfall ticks", "normal", Weights{0, 0, 100}, true},
        {"a light rain never strikes", "normal", Weights{100, 0, 0}, false},
        {"a cold level's storm never strikes", "cold", Weights{0, 0, 100}, false},
    };
    for (const Case& c : cases)
    {
        Flat(60, 40, 30);
        Level(2, c.temperature, vec2i(1, 1), vec2i(60, 60), c.weights);
        Weather& weather = Fresh();
        Run(weather, 1.05f);
        ASSERT_FALSE(weather.GetPrecipitations().empty()) << c.what;
        int32_t strikes = 0;
        for (int32_t i = 0; i < 40; ++i)
        {
            // The flag stays up after a strike, so without this reset one strike would be counted
            // again on every later tick.
            WeatherFlashFlag = false;
            weather.Downfall(*weather.GetPrecipitations().front());
            strikes += WeatherFlashFlag ? 1 : 0;
        }
        if (c.strikes)
        {
            // Strikes are random, so the bounds are loose: more than 18 of 40 ticks must strike,
            // yet at least one must not.
            EXPECT_GT(strikes, 18) << c.what;
            EXPECT_LT(strikes, 40) << c.what;
        }
        else
            EXPECT_EQ(strikes, 0) << c.what;
        // The cold level still has its downfall, only as snow, so the missing strikes there do not
        // come from a missing shower.
        EXPECT_EQ(weather.GetPrecipitations().front()->GetKind(),
                  std::strcmp(c.temperature, "cold") == 0 ? Precipitation::kKindSnow : Precipitation::kKindRain)
            << c.what;
    }
}

// A start that turns into a tornado leaves no precipitation behind, so an empty list right after
// the timer ends is how one is recognised.
TEST_F(WeatherTest, PlanetsOfTypeOneTurnSomeStartsIntoTornadoesButNeverTheSpell)
{
    Flat(60, 40, 30);
    Level(1, "normal", vec2i(1, 1), vec2i(30, 30), Weights{0, 0, 0});
    int32_t tornadoes = 0;
    for (int32_t i = 0; i < 200; ++i)
    {
        Weather& weather = Fresh();
        // Ends the dry period at once, so that a single short update makes the start.
        weather.SetChangeTimer(0.0f);
        weather.Update(0.01f);
        if (weather.GetPrecipitations().empty())
        {
            ++tornadoes;
            EXPECT_EQ(weather.GetLevel(), Weather::kDry);
            EXPECT_GE(weather.GetChangeTimer(), 1.0f) << "a new dry period";
        }
    }
    // The share is random; 31 to 89 of 200 starts are accepted, roughly 15 to 45 percent.
    EXPECT_GT(tornadoes, 30);
    EXPECT_LT(tornadoes, 90);
    // Fifty casts are enough to notice a roll. Even at a chance of 15 percent, all fifty would
    // escape a tornado only about 3 times in 10,000.
    for (int32_t i = 0; i < 50; ++i)
    {
        Weather& weather = Fresh();
        ASSERT_TRUE(weather.SummonRain(vec2f(500.0f, 100.0f)));
        // The spell leaves 2 s of the dry period, so its rain has just begun when this run ends.
        Run(weather, 2.05f);
        ASSERT_EQ(weather.GetPrecipitations().size(), 1u) << "the spell's rain rolls no tornado";
        EXPECT_EQ(weather.GetLevel(), Weather::kRain);
        EXPECT_EQ(weather.GetCentreX(), 500.0f);
    }
}

// The 100 s interval makes sure that any rain seen here comes from the spell. The weights allow
// only light rain, so a level of kRain shows that no draw was made.
TEST_F(WeatherTest, TheRainSpellCutsTheDryPeriodShortOnce)
{
    Flat(60, 40, 30);
    Level(2, "normal", vec2i(100, 100), vec2i(30, 30), Weights{100, 0, 0});
    Weather& weather = Fresh();
    ASSERT_TRUE(weather.SummonRain(vec2f(640.0f, 200.0f)));
    EXPECT_EQ(weather.GetChangeTimer(), 2.0f);
    Run(weather, 1.9f);
    EXPECT_TRUE(weather.GetPrecipitations().empty());
    Run(weather, 0.2f);
    ASSERT_EQ(weather.GetPrecipitations().size(), 1u);
    EXPECT_EQ(weather.GetLevel(), Weather::kRain) << "the spell's rain, whatever the weights";
    EXPECT_FALSE(weather.SummonRain(vec2f(100.0f, 100.0f))) << "a shower is active";
    // The refused cast must leave the first one's centre alone; otherwise the active shower would
    // be tied to the wrong place.
    EXPECT_EQ(weather.GetCentreX(), 640.0f);
}

// Goes through the general spell entry point, which turns a cell into a point: column 10 has its
// middle at 10.5 cell sizes. The result of the cast is the weather's own answer, so the second one
// fails.
TEST_F(WeatherTest, TheRainSpellIsCastAtTheCellsCentre)
{
    Flat(60, 40, 30);
    Level(2, "normal", vec2i(100, 100), vec2i(30, 30), Weights{100, 0, 0});
    Weather& weather = Fresh();
    ASSERT_TRUE(SpellCasts::CastAt(Prop_magic_rain, world, CellPos{10, 20}, nullptr));
    Run(weather, 2.05f);
    ASSERT_EQ(weather.GetPrecipitations().size(), 1u);
    EXPECT_EQ(weather.GetCentreX(), 10.5f * Cell());
    EXPECT_FALSE(SpellCasts::CastAt(Prop_magic_rain, world, CellPos{10, 20}, nullptr)) << "a shower is active";
}

// On a client the spell is only noted as a point and sent; the host is the one that makes rain
// from it. The inner block ends the client's role before the host's begins, while the sent message
// stays in the static list for the second half.
TEST_F(WeatherTest, ASpellOnAJoinedPlayerWaitsForTheHostAndTheHostCastsIt)
{
    Flat(60, 40, 30);
    Level(2, "normal", vec2i(100, 100), vec2i(30, 30), Weights{0, 0, 0});
    {
        watertest::NetworkRole client(false);
        Weather& weather = Fresh();
        ASSERT_TRUE(weather.SummonRain(vec2f(300.4f, 120.6f)));
        // The point is rounded to whole numbers: 300.4 becomes 300 and 120.6 becomes 121.
        EXPECT_EQ(weather.GetClientSpellPoint(), vec2i(300, 121));
        // Three seconds is longer than the 2 s after which a spell cast in a game played alone
        // would have brought its rain.
        Run(weather, 3.0f);
        EXPECT_TRUE(weather.GetPrecipitations().empty()) << "nothing starts until the host answers";
        EXPECT_EQ(weather.GetClientSpellPoint(), vec2i(0, 0)) << "sent";
    }
    const std::vector<uint8_t> spell = Sent(Weather::kSpellMessage);
    // Sent returns an empty vector when nothing matched, so the size is checked before the bytes
    // are handed on.
    ASSERT_EQ(spell.size(), Weather::kSpellMessageSize);
    // The host receives it and casts the spell there.
    watertest::NetworkRole host(true);
    Weather& weather = Fresh();
    ASSERT_TRUE(weather.ApplySpellMessage(spell.data(), spell.size()));
    Run(weather, 2.05f);
    ASSERT_EQ(weather.GetPrecipitations().size(), 1u);
    // The host sees the rounded 300 and not the original 300.4, since the message carries whole
    // numbers.
    EXPECT_EQ(weather.GetCentreX(), 300.0f);
}

// Takes a record from a host's shower and feeds it to a client's empty weather. Records are
// matched by id: a known id changes the shower already shown, and a new one adds a shower.
TEST_F(WeatherTest, AHostSendsItsShowersAndItsPlayersShowThem)
{
    Flat(60, 40, 30);
    Level(2, "normal", vec2i(1, 1), vec2i(30, 30), Weights{0, 0, 0});
    std::vector<uint8_t> record;
    uint64_t id = 0;
    {
        watertest::NetworkRole host(true);
        Weather& weather = Fresh();
        Run(weather, 1.05f);
        ASSERT_EQ(weather.GetPrecipitations().size(), 1u);
        // One more update gives the queued record time to go out before it is looked up.
        Run(weather, 0.1f);
        id = weather.GetPrecipitations().front()->GetId();
        record = Sent(Weather::kRecordMessage);
        EXPECT_TRUE(weather.GetOutgoingRecords().empty()) << "sent and emptied";
    }
    ASSERT_EQ(record.size(), Weather::kRecordMessageSize);
    PrecipitationRecord read;
    ASSERT_TRUE(Weather::ReadRecordMessage(record.data(), record.size(), read));
    EXPECT_EQ(read.id, id);
    EXPECT_EQ(read.kind, Precipitation::kKindRain);
    EXPECT_EQ(read.removed, 0);

    watertest::NetworkRole client(false);
    Weather& weather = Fresh();
    ASSERT_TRUE(weather.ApplyRecordMessage(record.data(), record.size()));
    ASSERT_EQ(weather.GetPrecipitations().size(), 1u);
    // This reference is used after every record below. It stays valid because none of them takes
    // the shower off the list; even the removal only starts its stopping.
    const Precipitation& shown = *weather.GetPrecipitations().front();
    EXPECT_EQ(shown.GetId(), id);
    EXPECT_FLOAT_EQ(shown.leftEdge, read.left);
    EXPECT_FLOAT_EQ(shown.rightEdge, read.left + read.width);
    // A moved record moves it; a removed one stops it; an unknown kind is ignored.
    PrecipitationRecord moved = read;
    moved.left += 64.0f;
    weather.ApplyPrecipitationRecord(moved);
    EXPECT_FLOAT_EQ(shown.leftEdge, read.left + 64.0f);
    PrecipitationRecord strange = read;
    // The new id matters: with the old one the record would count as a change to the shown shower,
    // and the size of 1 would prove nothing about the kind.
    strange.id += 1;
    strange.kind = 7;
    weather.ApplyPrecipitationRecord(strange);
    EXPECT_EQ(weather.GetPrecipitations().size(), 1u);
    moved.removed = 1;
    weather.ApplyPrecipitationRecord(moved);
    EXPECT_TRUE(shown.IsStopping());
    // Alone, nothing is listed or sent.
    NetworkHelper::GetSentMessages().clear();
}

// Each bad message differs from a good one in a single respect, apart from the one that needs two
// large floats. The same weather receives them all, so anything wrongly accepted would show up in
// its list.
TEST_F(WeatherTest, BadMessagesAreRefusedAndChangeNothing)
{
    Flat(20, 12, 8);
    PrecipitationRecord record;
    record.id = 77;
    record.width = 320.0f;
    record.intensity = 0.1f;
    record.left = 64.0f;
    uint8_t good[Weather::kRecordMessageSize];
    Weather::WriteRecordMessage(record, good);
    // Copies the good record and overwrites four bytes at the offset, low byte first. The width is
    // at 9, the intensity at 13 and the left edge at 17; these offsets must follow any change to
    // the message's layout.
    const auto withFloat = [&](size_t at, float value) {
        std::vector<uint8_t> bytes(good, good + sizeof(good));
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(bits >> (8 * i));
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case records[] = {
        {"short", std::vector<uint8_t>(good, good + 24)},
        {"long",
         [&] {
             std::vector<uint8_t> b(good, good + sizeof(good));
             b.push_back(0);
             return b;
         }()},
        {"another id",
         [&] {
             std::vector<uint8_t> b(good, good + sizeof(good));
             b[0] = 16;
             return b;
         }()},
        {"a width that is not a number", withFloat(9, std::numeric_limits<float>::quiet_NaN())},
        {"an infinite left edge", withFloat(17, std::numeric_limits<float>::infinity())},
        {"edges past the float range",
         [&] {
             // Left edge and width are both finite, but their sum of 6.0e38 is above the largest
             // float, about 3.4e38, so the right edge would become infinite. Checking each field
             // alone would miss this.
             std::vector<uint8_t> b = withFloat(17, 3.0e38f);
             const uint32_t bits = std::bit_cast<uint32_t>(3.0e38f);
             for (size_t i = 0; i < 4; ++i)
                 b[9 + i] = static_cast<uint8_t>(bits >> (8 * i));
             return b;
         }()},
        {"a negative width", withFloat(9, -5.0f)},
        {"an intensity that floods the view", withFloat(13, 50.0f)},
    };
    Weather& weather = Fresh();
    for (const Case& c : records)
    {
        EXPECT_FALSE(weather.ApplyRecordMessage(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_TRUE(weather.GetPrecipitations().empty()) << c.what;
    }
    // The unchanged record is accepted by the same weather, so the refusals above were caused by
    // the altered bytes.
    EXPECT_TRUE(weather.ApplyRecordMessage(good, sizeof(good)));

    // The snow argument decides how the row is read: with 1 it is a row of cells, with 0 a water
    // height in fifths of a cell.
    const auto cell = [](int32_t column, int32_t row, uint8_t snow) {
        std::vector<uint8_t> bytes(Weather::kCellMessageSize);
        Weather::WriteCellMessage(WeatherCellChange{column, row, snow}, bytes.data());
        return bytes;
    };
    // The grid is 20 columns by 12 rows. Valid columns are 0 to 19 and snow rows 0 to 11, while
    // water heights run from 0 to 12 * 5 - 1 = 59, so 20, 12 and 60 are each the first value
    // outside.
    const Case cells[] = {
        {"a column left of the grid", cell(-1, 2, 1)},
        {"a column right of the grid", cell(20, 2, 1)},
        {"a snow row below the grid", cell(3, 12, 1)},
        {"a water height above the grid's fifths", cell(3, 60, 0)},
        {"short", std::vector<uint8_t>(Weather::kCellMessageSize - 1, 16)},
    };
    for (const Case& c : cells)
        EXPECT_FALSE(weather.ApplyCellMessage(c.bytes.data(), c.bytes.size())) << c.what;
    // Height 59 is the last one inside the grid. The message is accepted, although the weather
    // itself shows nothing for it.
    const std::vector<uint8_t> water = cell(3, 59, 0);
    EXPECT_TRUE(weather.ApplyCellMessage(water.data(), water.size())) << "water is the water's own messages' to show";

    const auto spell = [](int32_t x, int32_t y) {
        std::vector<uint8_t> bytes(Weather::kSpellMessageSize);
        Weather::WriteSpellMessage(vec2i(x, y), bytes.data());
        return bytes;
    };
    // One point lies left of the level, one far below it and one far to its right.
    for (const std::vector<uint8_t>& bad : {spell(-5, 10), spell(10, 100000), spell(100000, 10)})
        EXPECT_FALSE(weather.ApplySpellMessage(bad.data(), bad.size()));
    // The first nine bytes of a precipitation record must not pass for a spell.
    EXPECT_FALSE(weather.ApplySpellMessage(good, 9));
}

// Snow needs an empty cell with ground below it and below both neighbours, and a pile that is not
// yet full. The limit depends on the height above the horizon row: three blocks at the cases near
// it, but only one in a cell eight rows above it.
TEST_F(WeatherTest, SnowSettlesOnlyWhereItMayLie)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> rows;
        int32_t horizon;
        CellPos cell;
        bool placed;
    };
    // Snow lands on the cell marked by the case; the horizon row decides the pile's limit.
    const Case cases[] = {
        {"ground below and on both sides", {".....", ".....", "#####", "#####"}, 3, {2, 1}, true},
        {"open below-left: an edge", {".....", ".....", "..###", "#####"}, 3, {2, 1}, false},
        {"open below-right: an edge", {".....", ".....", "###..", "#####"}, 3, {2, 1}, false},
        {"a block in the cell", {".....", "..#..", "#####", "#####"}, 3, {2, 1}, false},
        {"near the horizon a pile of three is full", {".....", "##*##", "##*##", "##*##", "#####"}, 4, {2, 0}, false},
        {"near the horizon two snow blocks take a third",
         {".....", ".....", "##*##", "##*##", "#####"},
         4,
         {2, 1},
         true},
        {"high above the horizon one snow block is the limit",
         {".....", ".....", "##*##", "#####", ".....", ".....", ".....", ".....", ".....", "....."},
         9,
         {2, 1},
         false},
        {"high above the horizon bare ground takes one",
         {".....", ".....", "#####", "#####", ".....", ".....", ".....", ".....", ".....", "....."},
         9,
         {2, 1},
         true},
    };
    for (const Case& c : cases)
    {
        // Painted anew for each case, because snow placed in the one before would change the
        // piles.
        Paint(c.rows, c.horizon);
        Level(2, "normal", vec2i(5, 5), vec2i(5, 5), Weights{0, 0, 0});
        Weather& weather = Fresh();
        EXPECT_EQ(weather.PlaceSnow(world, c.cell), c.placed)
            << c.what << ": may hold " << world.CanHoldSnow(c.cell.x, c.cell.y + 1);
        // The returned value and the grid must agree, so a refusal has to leave the cell without
        // snow.
        EXPECT_EQ(world.GetFrontBlockIndex(c.cell.x, c.cell.y) == Block("snow").id, c.placed) << c.what;
    }
}

// The drop falls down column 3 to the last open cell above the ground, row 3, which lies below the
// horizon row of 2. There it becomes water instead of snow.
TEST_F(WeatherTest, RainBelowTheFrozenLineQueuesAFifthOfWaterOnTheLandingCell)
{
    Paint({"......", "......", "......", "......", "######", "######"}, 2);
    Level(2, "normal", vec2i(5, 5), vec2i(5, 5), Weights{0, 0, 0});
    Weather& weather = Fresh();
    weather.FallAt(world, 3);
    const vec2i bottom = Water::CellToUnit(world, CellPos{3, 3});
    const std::vector<vec2i>& queued = Water::For(world).GetQueuedUnits();
    ASSERT_EQ(queued.size(), 1u);
    // Units are counted from the cell's bottom one, so adding 1 gives the second.
    EXPECT_EQ(queued.front(), vec2i(3, bottom.y + 1)) << "the cell's second unit, from which it falls";
}

// The brightness is read from the global flash time alone, which lets the curve be checked without
// a weather object. The second half follows one strike through its two clocks, the weather's
// update and the timer manager.
TEST_F(WeatherTest, TheFlashCurveAndTheThunder)
{
    struct Case
    {
        float time;
        float brightness;
    };
    // The times are in steps of 1/27 s and the levels in parts of 45. At 0.5 s, or 13.5 steps, the
    // curve is 2.5 of 4 steps on its way from 32 to 45: 32 + 8.125 = 40.125, and divided by 45
    // about 0.892.
    const Case cases[] = {
        {0.0f, 0.0f},         {2.0f / 27.0f, 10.0f / 45.0f},
        {4.0f / 27.0f, 1.0f}, {0.5f, (32.0f + 2.5f / 4.0f * 13.0f) / 45.0f},
        {1.0f, 0.0f},         {3.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        WeatherFlashTime = c.time;
        EXPECT_NEAR(Weather::GetFlashBrightness(), c.brightness, 1e-4f) << c.time;
    }
    // A larger argument gives a quieter thunder. That is why the lower bound for a strike's volume
    // further down uses 1.7 and the upper one 0.2.
    EXPECT_NEAR(Weather::ThunderVolumeFor(0.2f), 2.826f, 1e-3f);
    EXPECT_NEAR(Weather::ThunderVolumeFor(1.7f), 1.522f, 1e-3f);

    Flat(60, 40, 30);
    Level(2, "normal", vec2i(5, 5), vec2i(5, 5), Weights{0, 0, 0});
    Weather& weather = Fresh();
    weather.StartLightning();
    EXPECT_TRUE(WeatherFlashFlag);
    // The loop above left the time at 3, so a 0 here was set by the strike.
    EXPECT_EQ(WeatherFlashTime, 0.0f);
    EXPECT_GE(weather.GetThunderVolume(), Weather::ThunderVolumeFor(1.7f) - 1e-4f);
    EXPECT_LE(weather.GetThunderVolume(), Weather::ThunderVolumeFor(0.2f) + 1e-4f);
    weather.Update(0.5f);
    EXPECT_FLOAT_EQ(WeatherFlashTime, 0.5f);
    // The flag is lowered by the timer manager and not by Weather::Update. After this step the
    // timer has run 0.6 s; if the weather's 0.5 s counted too, the flash would already be over.
    engTimerManager::Instance()->Update(0.6f);
    EXPECT_TRUE(WeatherFlashFlag);
    engTimerManager::Instance()->Update(0.5f);
    EXPECT_FALSE(WeatherFlashFlag) << "a flash lasts a second";

    // A player receiving the host's strike flashes without sending it back.
    watertest::NetworkRole client(false);
    // The bytes after the first two are zero, as the language fills the rest of a partly
    // initialised array.
    uint8_t event[17] = {40, 6};
    EXPECT_TRUE(weather.ApplyGameEventMessage(event, sizeof(event)));
    EXPECT_TRUE(WeatherFlashFlag);
    EXPECT_TRUE(NetNotifyFlag);
    // An echo would make the strike travel back to the host that reported it.
    EXPECT_TRUE(NetworkHelper::GetSentGameEvents().empty());
    event[1] = 11;
    EXPECT_FALSE(weather.ApplyGameEventMessage(event, sizeof(event))) << "a fire event is the fire's";
}

// A run is six columns wide and puts its fog over the third. Twelve level columns give the runs 0
// to 5 and 6 to 11, hence 2 and 8. A step that is too high still uses up all six columns, while a
// room ends the run at once: with a room at column 2 the next run is 3 to 8, with fog over 5.
TEST_F(WeatherTest, FogRisesOverRunsOfLevelGroundOutsideRooms)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> rows;
        std::vector<bool> rooms;
        std::vector<int32_t> columns;
    };
    const Case cases[] = {
        {"twelve level columns: two runs, fog over the third and the ninth", std::vector<int32_t>(12, 10), {}, {2, 8}},
        {"a four-row step among the second to fifth column: no fog for that run",
         {10, 10, 14, 10, 10, 10, 10, 10, 10, 10, 10, 10},
         {},
         {8}},
        {"a step of three rows is level enough", {10, 10, 13, 10, 10, 10}, {}, {2}},
        {"the first column's row is not compared", {2, 10, 10, 10, 10, 10}, {}, {2}},
        {"a room cell drops the run; the next column starts another",
         {10, 10, 10, 10, 10, 10, 10, 10, 10},
         {false, false, true, false, false, false, false, false, false},
         {5}},
        {"five columns close no run", {10, 10, 10, 10, 10}, {}, {}},
    };
    for (const Case& c : cases)
    {
        // An empty list in a case stands for no rooms at all and is widened to one entry per
        // column, matching the rows.
        const std::vector<bool> rooms = c.rooms.empty() ? std::vector<bool>(c.rows.size(), false) : c.rooms;
        const std::vector<vec2f> points = Weather::FogPoints(c.rows, rooms, 0, 32);
        std::vector<int32_t> columns;
        for (const vec2f& p : points)
            columns.push_back(static_cast<int32_t>(p.x) / 32);
        EXPECT_EQ(columns, c.columns) << c.what;
    }
    // The point's row is the run's row sum over five columns.
    const std::vector<vec2f> points = Weather::FogPoints({5, 10, 10, 10, 10, 10}, std::vector<bool>(6, false), 4, 32);
    ASSERT_EQ(points.size(), 1u);
    // Starting at column 4, the third column is 6. The five columns after the first sum to 50,
    // which makes row 10, and the fog sits one row higher at 9. The first column's 5 is left out
    // of the sum.
    EXPECT_EQ(points[0], vec2f(6 * 32 + 16, 9 * 32 + 16));
}

// Being underground wins over planet and phase: planet 4 is silent on the surface but has the
// dungeon loop below. On the surface, planet 2 changes with the phase and is silent in phases 1
// and 2.
TEST_F(WeatherTest, TheSurfaceLoopFollowsThePlanetAndTheTimeOfDay)
{
    struct Case
    {
        int32_t planet;
        int32_t phase;
        bool underground;
        const char* loop;
    };
    const Case cases[] = {
        {2, 0, false, "amb_nature"}, {2, 1, false, nullptr},           {2, 2, false, nullptr},
        {2, 3, false, "amb_night"},  {2, 5, true, "dungeons_ambient"}, {1, 3, false, "amb_desert"},
        {3, 0, false, "amb_winter"}, {4, 0, false, nullptr},           {4, 0, true, "dungeons_ambient"},
    };
    for (const Case& c : cases)
    {
        const char* loop = Weather::SurfaceLoopFor(c.planet, c.phase, c.underground);
        // A missing loop is compared as an empty string on both sides, so null is a valid expected
        // result.
        EXPECT_STREQ(loop ? loop : "", c.loop ? c.loop : "") << c.planet << " " << c.phase;
    }
}
} // namespace
