// File object: engine-backed reads and writes, or a whole file served from memory.
#include "framework/engFile.h"

#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "framework/engTextConv.h"

#include <cstring>
#include <limits>

namespace
{
// The engine's open modes.
constexpr int kEngineWrite = 0;
constexpr int kEngineRead = 1;
constexpr int kEngineAppend = 2;
} // namespace

engFile::engFile(const std::u16string& path, int mode) { Open(path, mode); }
engFile::engFile(const std::string& path, int mode) { Open(path, mode); }
// Buffered bytes are still written here, but a failure reaches only the log; call Close directly
// when the result matters.
engFile::~engFile() { Close(); }

void engFile::Init()
{
    // A file served from memory has already set the flag and has no engine handle, so the handle
    // decides only when the flag is still clear.
    if (!m_loaded)
        m_loaded = m_handle != -1 ? 1 : 0;
}

bool engFile::Open(const std::string& path, int mode) { return Open(engTextConv::Instance()->ToWide(path), mode); }

bool engFile::Open(const std::u16string& path, int mode)
{
    // A file still open is flushed and closed before its handle is overwritten; its result is not
    // passed on.
    Close();
    m_mode = mode;
    IEngine* engine = engGetEngine();
    if (!engine)
        return false;
    switch (mode)
    {
    case kRead: m_handle = engine->OpenFile(path.c_str(), kEngineRead); break;
    case kAppend: m_handle = engine->OpenFile(path.c_str(), kEngineAppend); break;
    case kWrite: m_handle = engine->OpenFile(path.c_str(), kEngineWrite); break;
    case kReadAll:
    {
        // The handle stays local because it is closed as soon as the content has been copied.
        int handle = engine->OpenFile(path.c_str(), kEngineRead);
        if (handle == -1)
            break;
        uint32_t size = engine->GetFileSize(handle);
        // The memory form counts in 32-bit signed positions; a larger file is not served from memory.
        if (size <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        {
            // An empty file gets one byte of storage and size 0: it opens successfully and is at
            // its end at once.
            m_memory = std::make_unique<uint8_t[]>(size ? size : 1);
            uint32_t read = size ? engine->ReadFile(handle, m_memory.get(), 1, static_cast<int>(size)) : 0;
            // Only what arrived is served: a short read never shows as zero bytes of content.
            m_size = static_cast<int32_t>(read < size ? read : size);
            m_readCursor = m_memory.get();
            m_readEnd = m_memory.get() + m_size;
            m_loaded = 1;
            m_path = path;
        }
        engine->CloseFile(handle);
        break;
    }
    default: break;
    }
    Init();
    if (m_loaded)
    {
        m_path = path;
        m_writeFailed = false;
        if (CanWrite())
        {
            // Close keeps this buffer, so an object that opens several files for writing allocates
            // it once.
            if (!m_writeBuffer)
                m_writeBuffer = std::make_unique<uint8_t[]>(kWriteBufferSize);
            m_writeCursor = m_writeBuffer.get();
            m_writeEnd = m_writeBuffer.get() + kWriteBufferSize;
        }
    }
    return m_loaded != 0;
}

bool engFile::Close()
{
    if (!m_loaded)
        return true;
    // Must come before the handle is closed, since the buffered bytes are written through it.
    bool ok = Flush();
    // CloseFile stands left of && so that the handle is released even after a failed flush.
    if (m_handle != -1)
        if (IEngine* engine = engGetEngine())
            ok = engine->CloseFile(m_handle) && ok;
    // Logged before the path is cleared below, as the message names it.
    if (!ok)
        CoreServices::Log(CoreServices::kError,
                          "engFile: writing '" + engTextConv::Instance()->ToUtf8(m_path) + "' failed");
    m_handle = -1;
    m_path.clear();
    m_memory.reset();
    m_size = 0;
    m_readCursor = m_readEnd = nullptr;
    m_writeCursor = m_writeEnd = nullptr;
    m_loaded = 0;
    return ok;
}

bool engFile::Read(void* buffer, int size, int* count)
{
    if (count)
        *count = 0;
    // The flag and the mode are tested directly: this runs once per saved value.
    if (!m_loaded || (m_mode != kRead && m_mode != kReadAll) || size < 0)
        return false;
    if (InMemory())
    {
        // A read from memory is all or nothing: with 3 bytes left, asking for 4 fails, leaves the
        // cursor in place and reports 0. A read through the engine may instead deliver part of the
        // data and report that count with false.
        if (m_readEnd - m_readCursor < size)
            return false;
        if (size > 0)
            std::memcpy(buffer, m_readCursor, static_cast<size_t>(size));
        m_readCursor += size;
        if (count)
            *count = size;
        return true;
    }
    uint32_t read = size > 0 ? engGetEngine()->ReadFile(m_handle, buffer, 1, size) : 0;
    if (count)
        *count = static_cast<int>(read);
    return read == static_cast<uint32_t>(size);
}

bool engFile::Write(const void* buffer, int size, int* count)
{
    if (count)
        *count = 0;
    if (!m_loaded || (m_mode != kAppend && m_mode != kWrite) || size < 0 || m_writeFailed)
        return false;
    // Older bytes go out first when the new block does not fit, which keeps the file in write
    // order.
    if (Buffered() + size > kWriteBufferSize && !Flush())
        return false;
    // A block this large bypasses the buffer, which is empty by now: anything left in it would
    // have forced the flush above.
    if (size >= kWriteBufferSize)
    {
        uint32_t written = engGetEngine()->WriteFile(m_handle, buffer, 1, size);
        if (count)
            *count = static_cast<int>(written);
        if (written != static_cast<uint32_t>(size))
            FailWrites();
        return !m_writeFailed;
    }
    // True from here means only that the bytes are buffered; a failure to write them shows in a
    // later Write, Flush or Close.
    std::memcpy(m_writeCursor, buffer, static_cast<size_t>(size));
    m_writeCursor += size;
    if (count)
        *count = size;
    return true;
}

bool engFile::Flush()
{
    int32_t buffered = Buffered();
    if (buffered > 0)
    {
        // Rewound before the outcome is known, so bytes of a failed write are not kept for another
        // try.
        m_writeCursor = m_writeBuffer.get();
        IEngine* engine = engGetEngine();
        uint32_t written = engine ? engine->WriteFile(m_handle, m_writeBuffer.get(), 1, buffered) : 0;
        if (written != static_cast<uint32_t>(buffered))
            FailWrites();
    }
    // The failure flag lasts until the next successful Open, so Close reports an earlier failure
    // even with nothing left to flush.
    return !m_writeFailed;
}

void engFile::FailWrites()
{
    m_writeFailed = true;
    // Without a window every later write takes the checked path, which refuses it.
    m_writeCursor = m_writeEnd = nullptr;
}

int engFile::Seek(int offset, int origin)
{
    if (!IsOpen())
        return -1;
    if (InMemory())
    {
        // Held in 64 bits so that position plus offset cannot overflow before the range check.
        int64_t target;
        switch (origin)
        {
        case 0: target = offset; break;
        case 1: target = static_cast<int64_t>(Position()) + offset; break;
        case 2: target = static_cast<int64_t>(m_size) - offset; break;
        default: return -1;
        }
        // The end itself is a valid position; a refused seek leaves the cursor where it was.
        if (target < 0 || target > m_size)
            return -1;
        m_readCursor = m_memory.get() + target;
        return Position();
    }
    if (origin < 0 || origin > 2)
        return -1;
    // Buffered bytes belong at the old position, so they are written before the engine moves.
    Flush();
    return engGetEngine()->SeekFile(m_handle, offset, origin);
}

int engFile::Tell()
{
    if (!IsOpen())
        return -1;
    if (InMemory())
        return Position();
    int position = engGetEngine()->SeekFile(m_handle, 0, 1);
    // Counts pending bytes without flushing them: engine position 4096 with 100 bytes buffered
    // gives 4196.
    return position < 0 ? position : position + Buffered();
}

int engFile::GetSize()
{
    if (!IsOpen())
        return 0;
    if (InMemory())
        return m_size;
    // Pending bytes must reach the engine first, or its size would leave them out.
    Flush();
    return static_cast<int>(engGetEngine()->GetFileSize(m_handle));
}

bool engFile::IsEOF()
{
    // A closed file counts as ended, so a loop that reads until the end stops.
    if (!IsOpen())
        return true;
    if (InMemory())
        return m_readCursor == m_readEnd;
    Flush();
    return engGetEngine()->IsEndOfFile(m_handle);
}
