// Bytes placed right before a page that cannot be read, so that a read past their end faults at
// once even in code built without the sanitizers (system libraries such as TinyXML).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace testsupport
{
class GuardedBuffer
{
public:
    explicit GuardedBuffer(std::string_view bytes)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_length = (bytes.size() + page - 1) / page * page + page;
        void* mapping = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return;
        m_mapping = static_cast<char*>(mapping);
        char* guard = m_mapping + m_length - page;
        mprotect(guard, page, PROT_NONE);
        m_data = guard - bytes.size();
        if (!bytes.empty())
            std::memcpy(m_data, bytes.data(), bytes.size());
    }
    ~GuardedBuffer()
    {
        if (m_mapping)
            munmap(m_mapping, m_length);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // Null when the pages could not be had.
    const char* Data() const { return m_data; }

private:
    char* m_mapping = nullptr;
    char* m_data = nullptr;
    size_t m_length = 0;
};
} // namespace testsupport
