// The seasons by the engine's calendar.
#include "Source/Game/quests/Seasons.h"

#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

bool IsHalloweenDate(int month, int day, int weekday)
{
    if (weekday == 5 && day == 13)
        return true;
    return (month == 10 && day >= 29) || (month == 11 && day <= 4);
}

bool IsNewYearDate(int month, int day) { return (month == 12 && day >= 24) || (month == 1 && day <= 7); }

bool IsNewYearSeason()
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return false;
    EngineDate date;
    engine->GetDate(&date);
    return IsNewYearDate(date.month, date.day);
}

bool IsHalloweenSeason()
{
    if (const LevelConfig* level = LevelConfig::InstanceIfExists(); level && level->Has("params/disableHalloween"))
        return false;
    IEngine* engine = engGetEngine();
    if (!engine)
        return false;
    EngineDate date;
    engine->GetDate(&date);
    return IsHalloweenDate(date.month, date.day, date.weekday);
}
