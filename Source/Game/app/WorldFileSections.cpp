// Readers and writers of the world-file sections whose managers keep no saved state yet.
#include "Source/Game/app/WorldFileSections.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

#include <string>

namespace
{
constexpr int32_t kEndMarker = 0x7FFFFFFF;
constexpr int32_t kAchievementStatCount = 81;

// Reads and discards through a small stack buffer, so the size of a section costs no memory: 600
// bytes go as 256, 256 and 88. Zero bytes succeed without touching the stream.
bool Skip(IByteStream& stream, int64_t bytes)
{
    uint8_t buffer[256];
    while (bytes > 0)
    {
        const int chunk = static_cast<int>(bytes < 256 ? bytes : 256);
        if (!stream.ReadBytes(buffer, chunk))
            return false;
        bytes -= chunk;
    }
    return true;
}

// A count that is not negative and whose entries of entryBytes each fit in what remains.
bool ReadCount(IByteStream& stream, int32_t& count, int entryBytes)
{
    // The order matters: the count must be read and known not to be negative before it is measured
    // against the rest of the stream.
    return FileUtils::ReadInt(stream, count) && count >= 0 && FileUtils::CountFits(stream, count, entryBytes);
}

// int32 count, count entries of entryBytes, int32 end marker (read, not compared).
bool ReadCountedEntries(IByteStream& stream, int entryBytes)
{
    // The product is taken in 64 bits, since 200,000,000 entries of 12 bytes would overflow an
    // int32.
    int32_t count = 0, end = 0;
    return ReadCount(stream, count, entryBytes) && Skip(stream, static_cast<int64_t>(count) * entryBytes) &&
           FileUtils::ReadInt(stream, end);
}

// The smallest section that ReadCountedEntries accepts: a count of zero, no entries, then the
// marker it reads past.
void WriteEmptyCounted(IByteStream& stream)
{
    FileUtils::WriteInt(stream, 0);
    FileUtils::WriteInt(stream, kEndMarker);
}
} // namespace

// The section is a byte count followed by that many bytes, which are passed over and not kept.
bool WorldFileSections::ReadOpaque(IByteStream& stream)
{
    int32_t bytes = 0;
    return ReadCount(stream, bytes, 1) && Skip(stream, bytes);
}

// A zero length alone is a complete section for ReadOpaque.
void WorldFileSections::WriteOpaque(IByteStream& stream) { FileUtils::WriteInt(stream, 0); }

// The layout of this section belongs to CharLevels, which both reads and writes it.
bool WorldFileSections::ReadCharLevels(IByteStream& stream) { return CharLevels::Instance()->LoadState(stream); }

void WorldFileSections::WriteCharLevels(IByteStream& stream) { CharLevels::Instance()->SaveState(stream); }

// Each entry takes 12 bytes; they are skipped, and only the stream's position changes.
bool WorldFileSections::ReadCreepPlants(IByteStream& stream) { return ReadCountedEntries(stream, 12); }
void WorldFileSections::WriteCreepPlants(IByteStream& stream) { WriteEmptyCounted(stream); }
bool WorldFileSections::ReadCrashVisits(IByteStream& stream)
{
    return CrashVisitHistory::Instance()->LoadState(stream);
}
void WorldFileSections::WriteCrashVisits(IByteStream& stream) { WriteEmptyCounted(stream); }

bool WorldFileSections::ReadPrizes(IByteStream& stream) { return PrizeManager::Instance()->LoadState(stream); }

// Writes a fixed block of zeros, five ints and then two single bytes, without asking PrizeManager.
void WorldFileSections::WritePrizes(IByteStream& stream)
{
    for (int i = 0; i < 5; ++i)
        FileUtils::WriteInt(stream, 0);
    FileUtils::WriteRaw8(stream, 0);
    FileUtils::WriteRaw8(stream, 0);
}

bool WorldFileSections::ReadTutorials(IByteStream& stream) { return TutorialDialog::LoadState(stream); }

void WorldFileSections::WriteTutorials(IByteStream& stream) { TutorialDialog::SaveState(stream); }

bool WorldFileSections::ReadAchievementStats(IByteStream& stream) { return StoreAchievements::LoadState(stream); }

// Writes the count, then 81 zero records of a byte, an int and a byte, then two closing bytes.
// With four-byte ints the records take 81 x 6 = 486 bytes.
void WorldFileSections::WriteAchievementStats(IByteStream& stream)
{
    FileUtils::WriteInt(stream, kAchievementStatCount);
    for (int32_t i = 0; i < kAchievementStatCount; ++i)
    {
        FileUtils::WriteRaw8(stream, 0);
        FileUtils::WriteInt(stream, 0);
        FileUtils::WriteRaw8(stream, 0);
    }
    FileUtils::WriteRaw8(stream, 0);
    FileUtils::WriteRaw8(stream, 0);
}

namespace WorldFileSections
{
namespace
{
// Stops at the first failed read; the elements after it keep the values they had.
bool ReadInts(IByteStream& stream, int32_t* out, int count)
{
    for (int i = 0; i < count; ++i)
        if (!FileUtils::ReadInt(stream, out[i]))
            return false;
    return true;
}
} // namespace

bool ReadJobManager(IByteStream& stream) { return AIManager::Instance()->LoadState(stream); }

bool ReadRecipes(IByteStream& stream)
{
    // The values are read only to move the stream past them and are dropped on return.
    int32_t values[5] = {};
    uint8_t technologyTree = 0;
    if (!ReadInts(stream, values, 5) || !FileUtils::ReadRaw8(stream, technologyTree))
        return false;
    int32_t extra = 0;
    // The sixth int is there only when the flag byte is not zero. The section carries no length,
    // so reading it wrongly would shift whatever is read next.
    return technologyTree == 0 || FileUtils::ReadInt(stream, extra);
}

bool ReadTimedTasks(IByteStream& stream) { return TaskManager::Instance()->Load(stream); }
} // namespace WorldFileSections
