// The statistics files' writer thread.
#include "Tarnex/libs/store/StatsFileWriter.h"

#include <sys/stat.h>

namespace Store
{
namespace
{
// The writes' results a caller usually takes at once.
constexpr size_t kFinishedRoom = 16;

// Held around the steps of every file replace of the process: two backends that keep the same
// folder (a test's two games in one process) each have a writer, and the side files of one file
// must never be written by both at once.
std::mutex& FileStepsMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}
} // namespace

StatsFileWriter::~StatsFileWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

StatsFileWriter::Slot& StatsFileWriter::SlotOf(uint64_t file)
{
    for (Slot& slot : m_slots)
        if (slot.file == file)
            return slot;
    Slot& slot = m_slots.emplace_back();
    slot.file = file;
    return slot;
}

void StatsFileWriter::Start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this]() { Run(); });
}

void StatsFileWriter::Prepare(uint64_t file, const std::string& path, size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Slot& slot = SlotOf(file);
    slot.path.reserve(path.size());
    slot.bytes.reserve(bytes);
    m_finished.reserve(kFinishedRoom);
    Start();
}

uint64_t StatsFileWriter::Submit(uint64_t file, const std::string& path, const std::vector<uint8_t>& bytes,
                                 bool keepBackupAsIs)
{
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Slot& slot = SlotOf(file);
        // A record still waiting is replaced whole: the newer one holds everything it held.
        slot.path.assign(path);
        slot.bytes.assign(bytes.begin(), bytes.end());
        slot.keepBackupAsIs = keepBackupAsIs;
        slot.ticket = ticket = m_nextTicket++;
        slot.waiting = true;
        Start();
    }
    m_wake.notify_one();
    return ticket;
}

void StatsFileWriter::TakeFinished(std::vector<Result>& out)
{
    out.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    out.swap(m_finished);
}

void StatsFileWriter::WaitForHandedOver()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this]() {
        if (m_writing)
            return false;
        for (const Slot& slot : m_slots)
            if (slot.waiting)
                return false;
        return true;
    });
}

bool StatsFileWriter::WriteRecord(bool keepBackupAsIs)
{
    // The file's folder, one level, as the store has always made it.
    const size_t slash = m_path.rfind('/');
    if (slash != std::string::npos && slash > 0)
    {
        m_folder.assign(m_path, 0, slash);
        ::mkdir(m_folder.c_str(), 0755);
    }
    std::lock_guard<std::mutex> steps(FileStepsMutex());
    return WriteUserStatsFile(m_path, m_bytes, keepBackupAsIs, m_scratch);
}

void StatsFileWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        Slot* next = nullptr;
        for (Slot& slot : m_slots)
            if (slot.waiting && (!next || slot.ticket < next->ticket))
                next = &slot;
        if (!next)
        {
            if (m_stop)
                return;
            m_wake.wait(lock);
            continue;
        }
        // The record is copied out, so that a newer one can wait in the slot while this one is
        // written.
        next->waiting = false;
        m_writing = true;
        Result result;
        result.file = next->file;
        result.ticket = next->ticket;
        const bool keepBackupAsIs = next->keepBackupAsIs;
        m_path.assign(next->path);
        m_bytes.assign(next->bytes.begin(), next->bytes.end());
        lock.unlock();
        result.ok = WriteRecord(keepBackupAsIs);
        lock.lock();
        m_finished.push_back(result);
        m_writing = false;
        m_idle.notify_all();
    }
}
} // namespace Store
