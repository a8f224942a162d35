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
#include "core/SaveVersion.h"
#include "tests/Game/creatures/WaveRecordBytes.h"
#include "tests/support/LittleEndianBytes.h"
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
    for (int32_t v : {0, 0, -1, 0, 0, 0, 0, 0, 0, 0})
        FileUtils::WriteInt(s, v);
    {
        const std::vector<uint8_t> waves = creaturetest::EmptySpawnStatesAndWaves(SaveVersion::kCurrent);
        s.Write(waves.data(), static_cast<int>(waves.size()));
    }
    for (int32_t v : {FileUtils::kEndMarker, 0})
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

using Bytes = testsupport::Bytes;

// A world file of level 2 as an older version (153 on) wrote it, every record in the layout of
// that version and every list empty: a 2 x 1 world of air, tech mode 2, the slot name "Old" (from
// 177), the quick slot "torch", the saved pairs (5, 6), siege mode 1, world clock 12.5, mana 3 of
// 30 (timer 4) saved on 15 December 2026 at 03:00 (the test's now).
inline std::vector<uint8_t> BuildOlder(int32_t v)
{
    Bytes b;
    b.I32(v).I32(2).F32(77.0f);
    // The level description's state: its id from 284, the mountains from 415, the sea and
    // underground flags from 250, the technology tree from 429; the game header from 153.
    if (v >= 284)
        b.Str("levels/2.xml");
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0); // coastline, rain interval and duration
    b.I32(0).I32(0).I32(0).F32(0).I32(0).F32(0); // rain kinds, new trees, water absorption and ratio
    b.F32(1).F32(1).F32(1);                      // monsters' health and strength, plants
    for (int i = 0; i < 7; ++i)                  // plants and monster waves
        b.I32(0);
    b.I32(0).I32(0).I32(0).I32(20).I32(0); // wave offset and count, temperature, frozen line
    b.I32(0).I32(0).I32(0).I32(0);         // crystals and mushrooms
    if (v >= 415)
        for (int i = 0; i < 5; ++i)
            b.I32(0).I32(0);
    if (v >= 250)
        b.U8(0).U8(0);
    b.Str("usual").Str("").Str("small").Str("dry").Str("").Str("").Str("Old").Str("").Str("normal");
    if (v >= 429)
        b.Str("");
    // The game header: tech mode 2, game mode 0, difficulty 2, campaign, level 2, opened level 2.
    b.I32(v).I32(2).I32(0).I32(2).I32(0).I32(2).I32(2).F32(77.0f).Str("usual").Str("small").Str("dry");
    if (v >= SaveVersion::kHeaderName)
        b.Wide("Old", v >= SaveVersion::kWideUnits32 ? 4 : 2);
    if (v >= 283)
        b.I32(0);
    if (v >= 423)
        b.I32(0);
    if ((v >= 430 && v < 500) || v >= 506)
        b.U8(0).U8(0);
    if (v >= 511)
        b.U8(0).U8(0);
    {
        testsupport::MemoryByteStream prism;
        LevelPrism::Instance()->Save(prism);
        b.Append(prism.Bytes());
    }
    // The world's state: light, day phase, camera, phase timer, sky alphas; then the empty lists
    // (records, dropped entities, records, resources, recipes, dug cells), the dig switch and
    // counters, the planet type, the world's id (32 bits before 414), the timed removals (114)
    // and the zombie points (286), the marker.
    b.I32(0).I32(0).F32(0).F32(0).F32(0).I32(0).I32(0).I32(0);
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    b.U8(0).I32(0).I32(0).I32(0).Str("usual");
    if (v >= 414)
        b.I32(0).I32(0);
    else
        b.I32(0);
    if (v >= 114)
        b.I32(0);
    if (v >= 286)
        b.I32(0);
    b.I32(0x7FFFFFFF);
    // The area: offsets and size, the start cell from 500, no variables and no block names, two
    // empty cells in the layout of the version, background records from 251, horizon, entities
    // and region marks, stamp points (75) and pending marks (140).
    b.I32(0).I32(0).I32(1).I32(0);
    if (v >= 500)
        b.I32(0).I32(0);
    b.I32(0).I32(0).I32(2).I32(1);
    for (int cell = 0; cell < 2; ++cell)
    {
        b.I16(-1).I16(-1);
        if (v >= 523)
            b.I16(-1);
        b.I16(0).U8(0).U8(0).U8(0);
        if (v >= 277)
            b.I32(0);
        if (v >= 292)
            b.U8(0);
        if (v >= 301)
            b.I16(0).I16(0);
    }
    if (v >= 251)
        b.I32(0).I32(0);
    b.I32(1).I32(0).I32(0).I32(0).I32(0);
    // The trees block after the world stream: the timers, the growing tree, the kept word, no
    // trees, the empty legacy list (72 to 527) and the end marker.
    if (v < SaveVersion::kTreesBlockMissing)
    {
        b.F32(0).F32(0).I32(-1).I32(0).I32(0);
        if (v >= 72 && v < 528)
            b.I32(0);
        b.I32(0x7FFFFFFF);
    }
    // The job manager, recipes, character levels, quests (118), creeping plants, crash visits,
    // timed tasks and prizes in the forms their managers write.
    testsupport::MemoryByteStream s;
    // The empty job list in the layout of its version: the saved int (above 418), jobs, dwarf
    // counter and dwarves, the last dug cell, two counters, the crafting queue (above 86), the
    // respawn countdown (above 111), two counters (above 266), the creatures, the time (405 on).
    if (v > 418)
        FileUtils::WriteInt(s, 0);
    for (int32_t x : {0, 0, 0})
        FileUtils::WriteInt(s, x);
    FileUtils::WriteRaw8(s, 0);
    for (int32_t x : {0, 0, -1, 0, 0})
        FileUtils::WriteInt(s, x);
    if (v > 86)
        FileUtils::WriteInt(s, 0);
    if (v > 111)
        FileUtils::WriteInt(s, 0);
    if (v > 266)
        FileUtils::WriteInt(s, 0), FileUtils::WriteInt(s, 0);
    FileUtils::WriteInt(s, 0);
    {
        const std::vector<uint8_t> waves = creaturetest::EmptySpawnStatesAndWaves(v);
        s.Write(waves.data(), static_cast<int>(waves.size()));
    }
    FileUtils::WriteInt(s, FileUtils::kEndMarker);
    if (v >= 405)
        FileUtils::WriteInt(s, 0);
    for (int32_t x : {0, 0, 0, 0, 0})
        FileUtils::WriteInt(s, x);
    FileUtils::WriteRaw8(s, 0);
    WorldFileSections::WriteCharLevels(s);
    for (int32_t x : {0, 0, 0})
        FileUtils::WriteInt(s, x);
    WorldFileSections::WriteCreepPlants(s);
    WorldFileSections::WriteCrashVisits(s);
    FileUtils::WriteInt(s, 0);
    // The prize record by its gates: the pumpkins, the meter's five fields, the zombie night.
    if (v >= SaveVersion::kPrizePumpkins)
        I32(s, 0);
    if (v >= SaveVersion::kPrizeZombieMeter)
    {
        for (int32_t x : {0, 0, 20, 0})
            I32(s, x);
        FileUtils::WriteRaw8(s, 0);
    }
    if (v >= SaveVersion::kPrizeZombieNight)
        FileUtils::WriteRaw8(s, 0);
    // The game objects from 503: the next id and no object (a record's end is a position in the
    // whole file, which this part-stream cannot give).
    if (v >= 503)
        FileUtils::WriteInt(s, 1), FileUtils::WriteInt(s, 0);
    ProtectedFloat(30.0f).Save(s);
    ProtectedFloat(3.0f).Save(s);
    b.Append(s.Bytes());
    b.F32(4.0f);
    b.I32(12 | (15 << 16)).I32(2026).U8(0).U8(0).U8(3);
    b.I32(1).Str("torch");
    b.I32(1).I32(5).I32(6);
    b.I32(1).F32(12.5f);
    if (v >= 182)
        b.I32(0);
    // The achievement statistics: from 183 the count and entries (a third byte from 259), from
    // 319 two flag bytes.
    if (v >= 183)
    {
        b.I32(81);
        for (int i = 0; i < 81; ++i)
        {
            b.U8(0).I32(0);
            if (v >= 259)
                b.U8(0);
        }
        if (v >= 319)
            b.U8(0).U8(0);
    }
    b.I32(0x7FFFFFFF);
    return b.v;
}

} // namespace gametest
