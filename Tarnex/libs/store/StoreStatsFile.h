// The file that keeps one user's statistics and achievements in the user folder, and its safe
// replacement on disk.
// Layout, little-endian: the four bytes "USTS", int32 version 1, then three counted lists (int32
// count, at most kMaxEntries): the int statistics (key, int32), the float statistics (key, float32)
// and the unlocked achievements (key). A key is a uint8 length (1 to kMaxKeyLength) and its bytes.
// Nothing may follow the last list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Store
{
struct UserStatsRecord
{
    std::map<std::string, int32_t> intStats;
    std::map<std::string, float> floatStats;
    std::set<std::string> achievements;
    bool operator==(const UserStatsRecord&) const = default;
};

constexpr int32_t kStatsFileVersion = 1;
constexpr int32_t kMaxEntries = 1000;
constexpr size_t kMaxKeyLength = 128;

std::vector<uint8_t> EncodeUserStats(const UserStatsRecord& record);
// The same bytes, written over out (which keeps its room).
void EncodeUserStats(const UserStatsRecord& record, std::vector<uint8_t>& out);
// False (and out untouched) for bytes that are not a whole record; error names the fault.
bool DecodeUserStats(const uint8_t* data, size_t size, UserStatsRecord& out, std::string* error = nullptr);

// How a load went: the record came from the file, from its backup (the file itself was bad or
// missing while a backup was good), or neither was there or readable.
enum class StatsLoad
{
    Loaded,
    FromBackup,
    Missing,
    Refused,
};
// Reads path, falling back to path + ".bak".
StatsLoad LoadUserStatsFile(const std::string& path, UserStatsRecord& out);
// Writes path + ".tmp" with every write checked, copies the old file to path + ".bak" unless
// keepBackupAsIs (the file failed to load and must not become the backup), then renames the new
// file over path. False when any step failed; a good file is never replaced by a failed write.
bool SaveUserStatsFile(const std::string& path, const UserStatsRecord& record, bool keepBackupAsIs);
// The storage of a save that a caller saving again and again keeps from save to save: the
// encoded record, the old file's bytes and the side files' paths.
struct StatsFileScratch
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> old;
    std::string temp;
    std::string backup;
    std::string backupTemp;
};
// The same save, in the scratch's storage.
bool SaveUserStatsFile(const std::string& path, const UserStatsRecord& record, bool keepBackupAsIs,
                       StatsFileScratch& scratch);
// The same save of a record encoded already (EncodeUserStats): the file's steps alone, with the old
// file's bytes and the side files' paths in the scratch's storage (its bytes are not used).
bool WriteUserStatsFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepBackupAsIs,
                        StatsFileScratch& scratch);
} // namespace Store
