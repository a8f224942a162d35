// The game's saves written off the frame: the records of a save are put together in memory on
// the main thread; a worker thread then writes each file as NAME.tmp, checks and forces it to the
// disk, keeps the old file as NAME.bak and renames the new one over NAME, while the frames go on.
#pragma once

#include "Source/Game/saves/GameSaveBuffer.h"
#include "Tarnex/src/IO/DetachedReplace.h"
#include "core/Singleton.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

class SaveWriter : public IInstance<SaveWriter>
{
public:
    // A file that a save could not write: its path and the reason.
    struct Failure
    {
        std::string path;
        std::string reason;
    };

    SaveWriter() = default;
    // Waits for the save in progress.
    ~SaveWriter() override;

    // A file of the next save: waits for the save in progress first, then answers an empty
    // buffer that the caller fills with the file's bytes. The files of a save are written in the
    // order they were added. The buffers keep their memory from one save to the next.
    GameSaveBuffer& Add(const std::string& path);
    // A file of the next save that a record being put together writes beside its own file (the
    // job priorities of the job list's record): as Add, but DropLast passes it over, so that the
    // record's own file can still be dropped, and a failure to write it goes to the log only, not
    // to TakeFailures. A path added already gets its buffer emptied.
    GameSaveBuffer& AddBeside(const std::string& path);
    // Forgets the files added since the last Start (a save whose records could not be made).
    void Discard();
    // Forgets the file added last with Add (one whose bytes could not be made).
    void DropLast();
    // Forgets the file whose buffer this is, if it belongs to the next save.
    void Drop(const GameSaveBuffer& bytes);
    // Writes the files added since the last Start: on a worker thread where the engine prepares
    // a replace for another thread, else here, one after the other.
    void Start();
    // Waits for the save in progress, if any: before a save or a load of the same files, and
    // when the game quits. Its failures are kept for TakeFailures.
    void Wait();
    // True while a worker writes.
    bool IsBusy() const { return m_worker.joinable() && !m_done.load(std::memory_order_acquire); }
    // The files that finished saves could not write, since the last call; waits for nothing.
    std::vector<Failure> TakeFailures();

    // A file whose own content failed to load while its NAME.bak loaded: until it is saved, its
    // saves leave NAME.bak as it is instead of turning the damaged file into the backup.
    void KeepBackupOf(const std::string& path) { m_keepBackup.insert(path); }
    bool KeepsBackupOf(const std::string& path) const { return m_keepBackup.count(path) != 0; }
    // The file was saved by other means: its later saves keep a backup again.
    void ForgetBackupMark(const std::string& path) { m_keepBackup.erase(path); }

private:
    struct Entry
    {
        std::string path;
        GameSaveBuffer bytes;
        DetachedReplace task;
        bool beside = false;
        bool ok = false;
        std::string reason;
    };

    // Forgets the file at the index of the next save's files.
    void DropAt(size_t index);
    // Writes one file here, without a worker.
    void WriteHere(Entry& entry);
    // Joins the finished worker and takes the results of its files (main thread).
    void Finish();

    std::vector<std::unique_ptr<Entry>> m_entries;
    size_t m_used = 0;
    bool m_started = false;
    std::thread m_worker;
    std::atomic<bool> m_done{true};
    std::vector<Failure> m_failures;
    std::set<std::string> m_keepBackup;
};
