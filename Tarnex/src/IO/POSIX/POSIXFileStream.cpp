// Reads, writes and positions of a disk file.
#include "Tarnex/src/IO/POSIX/POSIXFileStream.h"

#include <limits>

namespace Tarnex
{
// Owns one stdio handle whose single file position is shared by reads, writes, seeks and the size
// query. Close clears the handle, and the other calls test for that: afterwards transfers, Tell
// and SetPosition fail, Size gives 0 and IsEOF is true.
POSIXFileStream::~POSIXFileStream() { Close(); }

bool POSIXFileStream::Close()
{
    if (!m_file)
        return true;
    // fclose gives up the handle even when it reports an error, so the pointer is cleared either
    // way and a second Close returns true.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return closed;
}

int64_t POSIXFileStream::Size()
{
    if (!m_file)
        return 0;
    // The size is found by seeking to the end and back. A successful seek also clears stdio's
    // end-of-file flag, so IsEOF can turn false after this call.
    off_t saved = ftello(m_file);
    if (saved < 0 || fseeko(m_file, 0, SEEK_END) != 0)
        return 0;
    off_t size = ftello(m_file);
    fseeko(m_file, saved, SEEK_SET);
    return size < 0 ? 0 : static_cast<int64_t>(size);
}

StreamResult POSIXFileStream::Read(void* target, uint64_t count)
{
    if (!CanRead())
        return {};
    SwitchDirection();
    size_t n = std::fread(target, 1, static_cast<size_t>(count), m_file);
    // A short read still counts as success; the caller compares n with count.
    return {n, true};
}

StreamResult POSIXFileStream::Write(const void* source, uint64_t count)
{
    if (!CanWrite())
        return {};
    SwitchDirection();
    size_t n = std::fwrite(source, 1, static_cast<size_t>(count), m_file);
    return {n, true};
}

void POSIXFileStream::SwitchDirection()
{
    // An append stream both reads and writes; stdio needs a positioning call between the two.
    if (m_mode == kStreamAppend)
        fseeko(m_file, 0, SEEK_CUR);
}

bool POSIXFileStream::IsEOF() { return !m_file || std::feof(m_file) != 0; }

StreamResult POSIXFileStream::Tell()
{
    if (!m_file)
        return {};
    off_t p = ftello(m_file);
    if (p < 0)
        return {};
    return {static_cast<uint64_t>(p), true};
}

bool POSIXFileStream::SetPosition(uint64_t position)
{
    // A larger value would not fit the signed off_t of the cast below.
    if (!m_file || position > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
    return fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}
} // namespace Tarnex
