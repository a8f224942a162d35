// The sections of the world file that belong to managers whose saved state is not kept yet: each
// has its reader here, and the writer mirrors it beside it, so that a file written now reads back
// and the real record replaces one function pair when its manager keeps the state.
// Sections with a known layout (character levels, creeping plants, the crash visit history,
// prizes, tutorials, achievement statistics) are read in that layout and their values dropped,
// except the colony level, which the character levels keep. The job manager and recipes
// are read in the empty forms their managers write today (the quests read their own record); a record that holds jobs, dwarves or
// creatures is refused until those managers keep them. The timed tasks are TaskManager's own.
#pragma once

#include <cstdint>

class IByteStream;

namespace WorldFileSections
{
// A section whose bytes no reader takes: int32 byte count, then the bytes (skipped); written
// empty.
bool ReadOpaque(IByteStream& stream);
void WriteOpaque(IByteStream& stream);

// The job manager's record, read by the job manager in use (AIManager::LoadState).
bool ReadJobManager(IByteStream& stream);
// The recipes as Reciper writes them: five int32, a byte (technology tree), then one int32 when
// that byte is set.
bool ReadRecipes(IByteStream& stream);
// The timed tasks, read by TaskManager::Load into the current task manager.
bool ReadTimedTasks(IByteStream& stream);

// Character levels: int32 level, 4 bytes experience, int32 n + n flag bytes, int32 m + m records
// of (byte, int32), int32 end marker, read and written by CharLevels.
bool ReadCharLevels(IByteStream& stream);
void WriteCharLevels(IByteStream& stream);
// Creeping plants: int32 count, per plant 12 bytes, int32 end marker.
bool ReadCreepPlants(IByteStream& stream);
void WriteCreepPlants(IByteStream& stream);
// Crash visit history: int32 count, per entry two int32, int32 end marker; read into the history.
bool ReadCrashVisits(IByteStream& stream);
void WriteCrashVisits(IByteStream& stream);
// Prizes: read into the prize set by the file's version; written as a new prize set (five int32, two
// bytes).
bool ReadPrizes(IByteStream& stream);
void WritePrizes(IByteStream& stream);
// Tutorials (files of version 182 on): int32 count, per tutorial its name and done byte.
bool ReadTutorials(IByteStream& stream);
void WriteTutorials(IByteStream& stream);
// Achievement statistics: from version 183 int32 count (81), per entry byte, int32 and (from
// 259) byte; from 319 two flag bytes. The counters go to the store's progress (StoreAchievements).
bool ReadAchievementStats(IByteStream& stream);
void WriteAchievementStats(IByteStream& stream);
} // namespace WorldFileSections
