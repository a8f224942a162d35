// The saves' worker: one thread per save, joined before the next save, a load or the end.
#include "Source/Game/saves/SaveWriter.h"

#include "core/CoreServices.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <climits>

SaveWriter::~SaveWriter() { Wait(); }

GameSaveBuffer& SaveWriter::Add(const std::string& path)
{
    Wait();
    if (m_started)
    {
        m_used = 0;
        m_started = false;
    }
    if (m_used == m_entries.size())
        m_entries.push_back(std::make_unique<Entry>());
    Entry& entry = *m_entries[m_used++];
    entry.path = path;
    entry.bytes.Clear();
    entry.task = nullptr;
    entry.ok = false;
    entry.reason.clear();
    return entry.bytes;
}

void SaveWriter::Discard()
{
    Wait();
    m_used = 0;
    m_started = false;
}

void SaveWriter::WriteHere(Entry& entry)
{
    const GameSaveBuffer& bytes = entry.bytes;
    const auto result = engFileSys::Instance()->SaveReplacing(
        entry.path,
        [&bytes](engFile& file) {
            return bytes.Size() <= static_cast<size_t>(INT_MAX) &&
                   file.Write(bytes.Data(), static_cast<int>(bytes.Size()));
        },
        !KeepsBackupOf(entry.path));
    entry.ok = result == engFileSys::SaveResult::kSaved;
    switch (result)
    {
    case engFileSys::SaveResult::kSaved: break;
    case engFileSys::SaveResult::kNotOpened: entry.reason = "cannot create '" + entry.path + ".tmp'"; break;
    case engFileSys::SaveResult::kNotWritten: entry.reason = "cannot write '" + entry.path + ".tmp'"; break;
    case engFileSys::SaveResult::kNotReplaced: entry.reason = "cannot put '" + entry.path + "' in place"; break;
    }
}

void SaveWriter::Start()
{
    // A save started already (running or not yet taken) has nothing more to start; without one
    // no worker runs.
    if (m_started || m_used == 0)
        return;
    m_started = true;
    // The names are found here, on the main thread; what the engine cannot hand to another
    // thread is written at once.
    bool detached = false;
    for (size_t i = 0; i < m_used; ++i)
    {
        Entry& entry = *m_entries[i];
        entry.task = engFileSys::Instance()->PrepareReplacing(entry.path, !KeepsBackupOf(entry.path));
        if (entry.task)
            detached = true;
        else
            WriteHere(entry);
    }
    if (!detached)
    {
        m_done.store(true, std::memory_order_release);
        Finish();
        return;
    }
    m_done.store(false, std::memory_order_release);
    // The worker reads only the entries of this save, which nothing touches until it is joined.
    std::vector<Entry*> files;
    files.reserve(m_used);
    for (size_t i = 0; i < m_used; ++i)
        if (m_entries[i]->task)
            files.push_back(m_entries[i].get());
    m_worker = std::thread([this, files = std::move(files)]() {
        for (Entry* entry : files)
        {
            // A file put in place may still come with a reason: its old file was not kept.
            entry->ok = entry->task(entry->bytes.Data(), entry->bytes.Size(), &entry->reason);
        }
        m_done.store(true, std::memory_order_release);
    });
}

void SaveWriter::Finish()
{
    if (m_worker.joinable())
        m_worker.join();
    if (!m_started)
        return;
    for (size_t i = 0; i < m_used; ++i)
    {
        Entry& entry = *m_entries[i];
        entry.task = nullptr;
        // Errors, so that the running game's log keeps them (it drops warnings).
        if (entry.ok)
        {
            m_keepBackup.erase(entry.path);
            if (!entry.reason.empty())
                CoreServices::Log(CoreServices::kError, "Saved '" + entry.path +
                                                            "', but its old file is not kept as '" + entry.path +
                                                            ".bak' (" + entry.reason + ")");
            continue;
        }
        CoreServices::Log(CoreServices::kError,
                          "Cannot save '" + entry.path + "' (" + entry.reason + "); the file is kept as it was");
        m_failures.push_back({entry.path, entry.reason});
    }
    // The results are taken once; the buffers stay for the next save.
    m_used = 0;
    m_started = false;
}

void SaveWriter::Wait()
{
    if (m_worker.joinable())
        Finish();
}

std::vector<SaveWriter::Failure> SaveWriter::TakeFailures()
{
    if (m_worker.joinable() && m_done.load(std::memory_order_acquire))
        Finish();
    std::vector<Failure> failures;
    failures.swap(m_failures);
    return failures;
}
