// The seasons by the engine's calendar or an installed date source.
#include "Source/Game/quests/Seasons.h"

#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

namespace
{
// Answers whether today lies in a season. The date rules are plain functions of month, day and
// weekday; the season questions take today's date from TodayForSeasons and hand it to those rules.
// The installed source is the state they share, and the prize question builds on the Halloween
// one.
SeasonDateSource s_dateSource = nullptr;
// The zombie prize needs a colony above this level.
constexpr int32_t kPrizeLevelAbove = 7;
} // namespace

void SetSeasonDateSource(SeasonDateSource source) { s_dateSource = source; }

SeasonDate TodayForSeasons()
{
    // An installed source wins, so no engine is needed then.
    if (s_dateSource)
        return s_dateSource();
    SeasonDate today;
    IEngine* engine = engGetEngine();
    if (!engine)
        return today;
    EngineDate date;
    engine->GetDate(&date);
    today.month = date.month;
    today.day = date.day;
    today.weekday = date.weekday;
    return today;
}

bool IsHalloweenDate(int month, int day, int weekday)
{
    // Tested before the month window, so it counts in any month: 13 June with weekday 5 is true.
    if (weekday == 5 && day == 13)
        return true;
    return (month == 10 && day >= 29) || (month == 11 && day <= 4);
}

bool IsNewYearDate(int month, int day) { return (month == 12 && day >= 24) || (month == 1 && day <= 7); }

bool IsChineseNewYearDate(int month, int day) { return month == 1 && day >= 23 && day <= 27; }

bool IsNewYearSeason()
{
    const SeasonDate today = TodayForSeasons();
    return IsNewYearDate(today.month, today.day);
}

bool IsChineseNewYearSeason()
{
    const SeasonDate today = TodayForSeasons();
    return IsChineseNewYearDate(today.month, today.day);
}

bool IsHalloweenSeason()
{
    // Asked before the date, so the switch silences a Friday the 13th too; without a level config
    // the date alone decides.
    if (const LevelConfig* level = LevelConfig::InstanceIfExists(); level && level->Has("params/disableHalloween"))
        return false;
    const SeasonDate today = TodayForSeasons();
    return IsHalloweenDate(today.month, today.day, today.weekday);
}

bool IsHalloweenPrizeActive()
{
    if (!IsHalloweenSeason())
        return false;
    const CharLevels* levels = CharLevels::InstanceIfExists();
    if (!levels || levels->GetLevel() <= kPrizeLevelAbove)
        return false;
    // Asked last, because Instance makes the prize set on first use.
    return PrizeManager::Instance()->IsZombieNight();
}
