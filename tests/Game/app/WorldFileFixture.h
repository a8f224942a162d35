// A world file in the current layout for the running game's tests: the sections by their
// writers, the game's own records built byte by byte.
#pragma once

#include "Source/Game/app/Game.h"
#include "Source/Game/app/WorldFileSections.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "core/FileUtils.h"
#include "core/ProtectedFloat.h"
#include "tests/support/MemoryByteStream.h"

#include <bit>
#include <string>
#include <vector>

namespace gametest
{
inline SaveMoment Moment(int day, int month, int year, int hour, int minute, int second)
{
    SaveMoment m;
    m.date = {static_cast<uint32_t>(month) | (static_cast<uint32_t>(day) << 16), static_cast<uint32_t>(year)};
    m.time = static_cast<uint32_t>(second) | (static_cast<uint32_t>(minute) << 8) | (static_cast<uint32_t>(hour) << 16);
    return m;
}

inline void I32(IByteStream& s, int32_t v) { FileUtils::WriteInt(s, v); }
inline void F32(IByteStream& s, float f) { FileUtils::WriteRaw32(s, std::bit_cast<uint32_t>(f)); }

struct WorldFile
{
    int32_t version = SaveVersion::kCurrent;
    int32_t techMode = 2;
    float maxMana = 40.0f;
    float mana = 10.0f;
    float manaTimer = 7.0f;
    SaveMoment saved = Moment(15, 12, 2026, 2, 0, 0);
    std::vector<std::string> quickSlots;
    int32_t width = 10;
};

inline std::vector<uint8_t> Build(const WorldFile& w)
{
    testsupport::MemoryByteStream s;
    I32(s, w.version);
    I32(s, 2);
    F32(s, 321.5f);
    {
        LevelConfig config;
        config.GetHeader()->gameKind = w.techMode;
        config.SaveState(s);
    }
    LevelPrism::Instance()->Save(s);
    {
        World world;
        world.Create(w.width, 8);
        world.SaveState(s);
    }
    // The empty records of the job manager, recipes, quests and timed tasks, as their managers
    // write them.
    for (int32_t v : {0, 0, 0, 0})
        FileUtils::WriteInt(s, v);
    FileUtils::WriteRaw8(s, 0);
    for (int32_t v : {0, 0, -1, 0, 0, 0, 0, 0, 0, 0, FileUtils::kEndMarker, 0})
        FileUtils::WriteInt(s, v);
    for (int32_t v : {0, 0, 0, 0, 0})
        FileUtils::WriteInt(s, v);
    FileUtils::WriteRaw8(s, 0);
    WorldFileSections::WriteCharLevels(s);
    for (int32_t v : {0, 0, 0})
        FileUtils::WriteInt(s, v);
    WorldFileSections::WriteCreepPlants(s);
    WorldFileSections::WriteCrashVisits(s);
    FileUtils::WriteInt(s, 0);
    WorldFileSections::WritePrizes(s);
    GameObjectManager::Instance()->SaveState(s);
    ProtectedFloat(w.maxMana).Save(s);
    ProtectedFloat(w.mana).Save(s);
    F32(s, w.manaTimer);
    FileUtils::WriteRaw32(s, w.saved.date[0]);
    FileUtils::WriteRaw32(s, w.saved.date[1]);
    for (int shift : {0, 8, 16})
        FileUtils::WriteRaw8(s, static_cast<uint8_t>(w.saved.time >> shift));
    I32(s, static_cast<int32_t>(w.quickSlots.size()));
    for (const std::string& name : w.quickSlots)
        FileUtils::WriteString(s, name);
    I32(s, 2);
    for (int32_t v : {1, 2, 3, 4})
        I32(s, v);
    I32(s, 1);
    F32(s, 99.0f);
    WorldFileSections::WriteTutorials(s);
    WorldFileSections::WriteAchievementStats(s);
    I32(s, 0x7FFFFFFF);
    return s.Bytes();
}

} // namespace gametest
