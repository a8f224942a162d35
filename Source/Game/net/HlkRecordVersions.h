// The save versions that gate fields of the multiplayer server's files (the slot header mp.sav,
// server.sav and the player files), in ascending order. They extend the program's list of save
// versions (core/SaveVersion.h) and belong beside it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// The multiplayer slot header stores the world name and the password as wide strings from here
// to the version before kSlotHeaderNarrowNames.
constexpr int kSlotHeaderWideNames = 305;
// The multiplayer slot header carries the game's identity (as one 32-bit word up to the version
// before kObjectId64).
constexpr int kSlotHeaderGuid = 308;
// The multiplayer slot header's world name and password are narrow strings again.
constexpr int kSlotHeaderNarrowNames = 316;
// The multiplayer slot header carries the days between monster waves.
constexpr int kSlotHeaderWaveFrequency = 317;
// The server's player files carry the dwarf block's offset (before: the personal resources).
constexpr int kPlayerFileDwarfOffset = 306;
// The server's player files carry the value of message 94.
constexpr int kPlayerFileValue94 = 302;
// The server's slot records carry the personal resources.
constexpr int kServerSlotResources = 306;
// The server's slot records carry the player's name and level.
constexpr int kServerSlotNames = 312;
// The server's slot records carry the player's statistics.
constexpr int kServerSlotStatistics = 313;
// server.sav ends with the end-game byte.
constexpr int kServerEndGameByte = 314;
// The multiplayer slot header names the planet type (before: the sdbm hash of its name).
constexpr int kSlotHeaderPlanetName = 427;
// The creature block carries the hosted game's wave record after the single-player waves from
// here to the version before kHlkWavesRecordMissing.
constexpr int kHlkWavesRecordOlder = 298;
// This project's own files from here to the version before kHlkWavesRecord carry no hosted-game
// wave record: the controller was not built yet when they were written.
constexpr int kHlkWavesRecordMissing = 532;
// The creature block carries the hosted game's wave record again.
constexpr int kHlkWavesRecord = 601;
} // namespace SaveVersion
