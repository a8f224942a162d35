// The user statistics file.
#include "Tarnex/libs/store/StoreStatsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Store
{
namespace
{
// Keeps a user's statistics and achievements in a small binary file with a ".bak" copy beside it.
// EncodeUserStats writes these four bytes, a version and three counted lists, and DecodeUserStats
// reads them back in the same order through Reader, so the two must change together. Loading tries
// the main file and then the backup. Saving writes a flushed temporary file, copies the current
// file to the backup and then renames the temporary one into place. StatsFileScratch carries the
// buffers and path strings through a save.
constexpr uint8_t kMagic[4] = {'U', 'S', 'T', 'S'};

// Writes the low byte first whatever the processor's own order: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// One length byte and then the characters: "abc" becomes 03 61 62 63. Callers test KeyFits first,
// since a length above 255 would be cut by the cast.
void PutKey(std::vector<uint8_t>& out, const std::string& key)
{
    out.push_back(static_cast<uint8_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
}

// Matches the lengths TakeKey accepts; one key outside them would make the whole file fail to
// decode.
bool KeyFits(const std::string& key) { return !key.empty() && key.size() <= kMaxKeyLength; }

// A cursor over bytes it does not own, which must outlive it. Each read checks Remaining first, so
// m_pos stays within m_size and the subtraction cannot wrap.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Remaining() const { return m_size - m_pos; }
    bool Take32(uint32_t& v)
    {
        if (Remaining() < 4)
            return false;
        // Each byte is widened to unsigned before its shift, because a byte of 128 or more shifted
        // by 24 would not fit a signed int.
        v = static_cast<uint32_t>(m_data[m_pos]) | static_cast<uint32_t>(m_data[m_pos + 1]) << 8 |
            static_cast<uint32_t>(m_data[m_pos + 2]) << 16 | static_cast<uint32_t>(m_data[m_pos + 3]) << 24;
        m_pos += 4;
        return true;
    }
    bool TakeKey(std::string& key)
    {
        if (Remaining() < 1)
            return false;
        const size_t length = m_data[m_pos];
        // The check above guarantees at least one byte, so taking 1 off cannot wrap below zero.
        if (length == 0 || length > kMaxKeyLength || Remaining() - 1 < length)
            return false;
        key.assign(reinterpret_cast<const char*>(m_data + m_pos + 1), length);
        m_pos += 1 + length;
        // A key with a zero byte inside is refused after the position has moved on;
        // DecodeUserStats then gives up the whole record.
        return key.find('\0') == std::string::npos;
    }
    // A count of entries of at least minBytes each, checked against what remains.
    bool TakeCount(int32_t& count, size_t minBytes)
    {
        uint32_t raw = 0;
        if (!Take32(raw))
            return false;
        count = static_cast<int32_t>(raw);
        // A raw value above INT32_MAX turns negative and is refused. A count of 100 with 6 bytes
        // each needs 600 bytes left, so a damaged count is caught before any entry is read.
        return count >= 0 && count <= kMaxEntries && static_cast<size_t>(count) * minBytes <= Remaining();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, bool& missing)
{
    missing = false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        // Read straight after fopen, before another call can change errno. Other failures, such as
        // denied access, do not count as missing.
        missing = errno == ENOENT;
        return false;
    }
    bytes.clear();
    uint8_t chunk[4096];
    size_t got = 0;
    bool ok = true;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    {
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A statistics file is small; a huge one is not ours.
        if (bytes.size() > 16u * 1024u * 1024u)
        {
            ok = false;
            break;
        }
    }
    // fread returns 0 both at the end and on an error, and ferror tells the two apart.
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Writes the bytes to path, flushed to the disk, every step checked.
bool WriteFlushed(const std::string& path, const uint8_t* data, size_t size)
{
    // Empties an existing file at once, which is why saving passes temporary names here and not
    // the real ones.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < size)
    {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write may take fewer bytes than asked; the loop then continues from done. A result of
        // 0 counts as failure, so the loop cannot spin.
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // The close stands on the left of the condition so that the descriptor is released even after
    // an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    return ok;
}
} // namespace

std::vector<uint8_t> EncodeUserStats(const UserStatsRecord& record)
{
    std::vector<uint8_t> out;
    EncodeUserStats(record, out);
    return out;
}

void EncodeUserStats(const UserStatsRecord& record, std::vector<uint8_t>& out)
{
    // Replaces the old content but can reuse the vector's storage, which is what makes passing a
    // scratch buffer worthwhile.
    out.assign(kMagic, kMagic + 4);
    Put32(out, static_cast<uint32_t>(kStatsFileVersion));
    // Entries whose key cannot be written are left out rather than written unreadable, and no list
    // holds more than kMaxEntries: each list is counted first, then its first entries that fit are
    // written.
    const auto counted = [](const auto& entries, const auto& keyOf) {
        size_t count = 0;
        for (const auto& entry : entries)
            if (KeyFits(keyOf(entry)) && count < static_cast<size_t>(kMaxEntries))
                ++count;
        return count;
    };
    // The return type is spelled out because a plain lambda would return a copy of each key.
    const auto firstKey = [](const auto& entry) -> const std::string& { return entry.first; };
    const auto wholeKey = [](const std::string& key) -> const std::string& { return key; };
    // Written as the count and then counted down, so the number of entries written matches the
    // count in front of them.
    size_t left = counted(record.intStats, firstKey);
    Put32(out, static_cast<uint32_t>(left));
    for (const auto& entry : record.intStats)
        if (left > 0 && KeyFits(entry.first))
        {
            PutKey(out, entry.first);
            Put32(out, static_cast<uint32_t>(entry.second));
            --left;
        }
    left = counted(record.floatStats, firstKey);
    Put32(out, static_cast<uint32_t>(left));
    for (const auto& entry : record.floatStats)
        if (left > 0 && KeyFits(entry.first))
        {
            PutKey(out, entry.first);
            uint32_t bits = 0;
            // Copies the bit pattern, so every float value comes back exactly as it was stored.
            std::memcpy(&bits, &entry.second, 4);
            Put32(out, bits);
            --left;
        }
    left = counted(record.achievements, wholeKey);
    Put32(out, static_cast<uint32_t>(left));
    for (const std::string& key : record.achievements)
        if (left > 0 && KeyFits(key))
        {
            PutKey(out, key);
            --left;
        }
}

bool DecodeUserStats(const uint8_t* data, size_t size, UserStatsRecord& out, std::string* error)
{
    if (!data || size < 8 || std::memcmp(data, kMagic, 4) != 0)
        return Fail(error, "not a statistics file");
    Reader reader(data + 4, size - 4);
    uint32_t version = 0;
    // Cannot fail, since the size check above leaves at least four bytes after the magic.
    reader.Take32(version);
    if (version != static_cast<uint32_t>(kStatsFileVersion))
        return Fail(error, "unknown version");
    // Filled in place of out, so a record that fails halfway leaves the caller's data untouched.
    UserStatsRecord record;
    int32_t count = 0;
    // The smallest entry takes 6 bytes: a length byte, one character and a 4-byte value.
    if (!reader.TakeCount(count, 6))
        return Fail(error, "bad int statistics count");
    for (int32_t i = 0; i < count; ++i)
    {
        std::string key;
        uint32_t value = 0;
        if (!reader.TakeKey(key) || !reader.Take32(value))
            return Fail(error, "bad int statistic");
        // If a key appears twice, the later value replaces the earlier one.
        record.intStats[key] = static_cast<int32_t>(value);
    }
    if (!reader.TakeCount(count, 6))
        return Fail(error, "bad float statistics count");
    for (int32_t i = 0; i < count; ++i)
    {
        std::string key;
        uint32_t bits = 0;
        if (!reader.TakeKey(key) || !reader.Take32(bits))
            return Fail(error, "bad float statistic");
        float value = 0.0f;
        std::memcpy(&value, &bits, 4);
        record.floatStats[key] = value;
    }
    // Achievements have no value, so the smallest entry is a length byte and one character.
    if (!reader.TakeCount(count, 2))
        return Fail(error, "bad achievement count");
    for (int32_t i = 0; i < count; ++i)
    {
        std::string key;
        if (!reader.TakeKey(key))
            return Fail(error, "bad achievement");
        record.achievements.insert(key);
    }
    if (reader.Remaining() != 0)
        return Fail(error, "bytes after the record");
    out = std::move(record);
    return true;
}

StatsLoad LoadUserStatsFile(const std::string& path, UserStatsRecord& out)
{
    std::vector<uint8_t> bytes;
    bool missing = false;
    if (ReadWhole(path, bytes, missing) && DecodeUserStats(bytes.data(), bytes.size(), out))
        return StatsLoad::Loaded;
    // Saved now because reading the backup resets missing.
    const bool mainMissing = missing;
    if (ReadWhole(path + ".bak", bytes, missing) && DecodeUserStats(bytes.data(), bytes.size(), out))
        return StatsLoad::FromBackup;
    // Missing means the main file did not exist and no backup could be used; Refused means it was
    // there but could not be opened, read or decoded. The caller can so tell a new user from
    // damaged data.
    return mainMissing ? StatsLoad::Missing : StatsLoad::Refused;
}

bool SaveUserStatsFile(const std::string& path, const UserStatsRecord& record, bool keepBackupAsIs)
{
    StatsFileScratch scratch;
    return SaveUserStatsFile(path, record, keepBackupAsIs, scratch);
}

bool SaveUserStatsFile(const std::string& path, const UserStatsRecord& record, bool keepBackupAsIs,
                       StatsFileScratch& scratch)
{
    EncodeUserStats(record, scratch.bytes);
    return WriteUserStatsFile(path, scratch.bytes, keepBackupAsIs, scratch);
}

// The new content is complete on disk before the real file is touched, so a failed write leaves
// path and its backup as they were.
bool WriteUserStatsFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepBackupAsIs,
                        StatsFileScratch& scratch)
{
    scratch.temp.assign(path).append(".tmp");
    if (!WriteFlushed(scratch.temp, bytes.data(), bytes.size()))
    {
        ::unlink(scratch.temp.c_str());
        return false;
    }
    // keepBackupAsIs suits a save after StatsLoad::FromBackup, when copying the main file would
    // replace the good backup with the content that failed to load.
    if (!keepBackupAsIs)
    {
        bool missing = false;
        if (ReadWhole(path, scratch.old, missing))
        {
            scratch.backupTemp.assign(path).append(".bak.tmp");
            scratch.backup.assign(path).append(".bak");
            // The backup gets its own temporary file and rename, so a failure keeps the previous
            // ".bak". It does not stop the save.
            if (!WriteFlushed(scratch.backupTemp, scratch.old.data(), scratch.old.size()) ||
                std::rename(scratch.backupTemp.c_str(), scratch.backup.c_str()) != 0)
                ::unlink(scratch.backupTemp.c_str());
        }
    }
    // On POSIX the rename replaces the target in one step, so a reader finds either the old file
    // or the new one.
    if (std::rename(scratch.temp.c_str(), path.c_str()) != 0)
    {
        ::unlink(scratch.temp.c_str());
        return false;
    }
    return true;
}
} // namespace Store
