// The users' statistics files written on a thread of their own, so that a store in a frame of
// play neither waits for the disk nor forces anything to it. The caller encodes the record and
// hands the bytes over with the file's path; the writer makes the file's folder and replaces the
// file safely (WriteUserStatsFile: NAME.tmp flushed, the old file kept as NAME.bak, the rename),
// and keeps each write's result until the caller takes it.
// A record handed over for a file whose earlier record still waits replaces that one: the newest
// record of a file is always written last, and an older one never after it.
// The writer's storage is taken when a file is named (Prepare), so that handing records over and
// taking the results take none in the steady state.
#pragma once

#include "Tarnex/libs/store/StoreStatsFile.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Store
{
class StatsFileWriter
{
public:
    // One finished write: the caller's number of the file, the ticket of the record written (the
    // records of the file handed over before it were replaced by it) and whether the file now holds
    // that record.
    struct Result
    {
        uint64_t file = 0;
        uint64_t ticket = 0;
        bool ok = false;
    };

    StatsFileWriter() = default;
    // Writes every record it holds, then ends its thread.
    ~StatsFileWriter();
    StatsFileWriter(const StatsFileWriter&) = delete;
    StatsFileWriter& operator=(const StatsFileWriter&) = delete;

    // Takes the room of a file's records (bytes: the size of a record) and starts the thread if
    // it has not started yet. file: the caller's number of the file, one per path.
    void Prepare(uint64_t file, const std::string& path, size_t bytes);
    // Hands a record over for the file (prepared or not): its bytes are copied into the file's
    // room. keepBackupAsIs: the file failed to load, and its backup stays as it is. Answers the
    // record's ticket; tickets count up from 1 in the order records are handed over.
    uint64_t Submit(uint64_t file, const std::string& path, const std::vector<uint8_t>& bytes, bool keepBackupAsIs);
    // The writes finished since the last call, in the order they finished (out is emptied first;
    // it and the writer's list swap their storage).
    void TakeFinished(std::vector<Result>& out);
    // Returns once every record handed over before the call is written (at once when none waits).
    void WaitForHandedOver();

private:
    // The record waiting for one file.
    struct Slot
    {
        uint64_t file = 0;
        std::string path;
        std::vector<uint8_t> bytes;
        bool keepBackupAsIs = false;
        uint64_t ticket = 0;
        bool waiting = false;
    };

    // The file's slot, made when it has none (under the lock).
    Slot& SlotOf(uint64_t file);
    // Starts the thread unless it runs (under the lock).
    void Start();
    // The thread: writes the waiting records, oldest first, until stopped with none waiting.
    void Run();
    // Makes the record's folder and replaces its file (the thread, without the lock).
    bool WriteRecord(bool keepBackupAsIs);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Told when a write ends; m_writing: the thread is writing a record.
    std::condition_variable m_idle;
    bool m_writing = false;
    std::vector<Slot> m_slots;
    std::vector<Result> m_finished;
    uint64_t m_nextTicket = 1;
    bool m_stop = false;
    std::thread m_thread;
    // The thread's own: the record being written, its path and the file steps' storage.
    std::vector<uint8_t> m_bytes;
    std::string m_path;
    std::string m_folder;
    StatsFileScratch m_scratch;
};
} // namespace Store
