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
engFile::~engFile() { Close(); }

void engFile::Init()
{
    if (!m_loaded)
        m_loaded = m_handle != -1 ? 1 : 0;
}

bool engFile::Open(const std::string& path, int mode) { return Open(engTextConv::Instance()->ToWide(path), mode); }

bool engFile::Open(const std::u16string& path, int mode)
{
    Close();
    m_mode = mode;
    IEngine* engine = engGetEngine();
    if (!engine)
        return false;
    switch (mode)
    {
    case kRead:
        m_handle = engine->OpenFile(path.c_str(), kEngineRead);
        break;
    case kAppend:
        m_handle = engine->OpenFile(path.c_str(), kEngineAppend);
        break;
    case kWrite:
        m_handle = engine->OpenFile(path.c_str(), kEngineWrite);
        break;
    case kReadAll:
    {
        int handle = engine->OpenFile(path.c_str(), kEngineRead);
        if (handle == -1)
            break;
        uint32_t size = engine->GetFileSize(handle);
        // The memory form counts in 32-bit signed positions; a larger file is not served from memory.
        if (size <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        {
            m_memory = std::make_unique<uint8_t[]>(size ? size : 1);
            uint32_t read = size ? engine->ReadFile(handle, m_memory.get(), 1, static_cast<int>(size)) : 0;
            // Only what arrived is served: a short read never shows as zero bytes of content.
            m_size = static_cast<int32_t>(read < size ? read : size);
            m_position = 0;
            m_loaded = 1;
            m_path = path;
        }
        engine->CloseFile(handle);
        break;
    }
    default:
        break;
    }
    Init();
    if (m_loaded)
    {
        m_path = path;
        m_writeFailed = false;
        m_buffered = 0;
        if (CanWrite() && !m_writeBuffer)
            m_writeBuffer = std::make_unique<uint8_t[]>(kWriteBufferSize);
    }
    return m_loaded != 0;
}

void engFile::Close()
{
    if (!m_loaded)
        return;
    if (!Flush())
        CoreServices::Log(CoreServices::kError, "engFile: writing '" + engTextConv::Instance()->ToUtf8(m_path) + "' failed");
    if (m_handle != -1)
        if (IEngine* engine = engGetEngine())
            engine->CloseFile(m_handle);
    m_handle = -1;
    m_path.clear();
    m_memory.reset();
    m_position = 0;
    m_size = 0;
    m_buffered = 0;
    m_loaded = 0;
}

bool engFile::Read(void* buffer, int size, int* count)
{
    if (!CanRead() || size < 0)
        return false;
    if (InMemory())
    {
        if (static_cast<int64_t>(m_position) + size > m_size)
            return false;
        if (size > 0)
            std::memcpy(buffer, m_memory.get() + m_position, static_cast<size_t>(size));
        m_position += size;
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
    if (!CanWrite() || size < 0 || m_writeFailed)
        return false;
    if (m_buffered + size > kWriteBufferSize && !Flush())
        return false;
    if (size >= kWriteBufferSize)
    {
        uint32_t written = engGetEngine()->WriteFile(m_handle, buffer, 1, size);
        if (count)
            *count = static_cast<int>(written);
        if (written != static_cast<uint32_t>(size))
            m_writeFailed = true;
        return !m_writeFailed;
    }
    std::memcpy(m_writeBuffer.get() + m_buffered, buffer, static_cast<size_t>(size));
    m_buffered += size;
    if (count)
        *count = size;
    return true;
}

bool engFile::Flush()
{
    if (m_buffered > 0)
    {
        uint32_t written = engGetEngine()->WriteFile(m_handle, m_writeBuffer.get(), 1, m_buffered);
        if (written != static_cast<uint32_t>(m_buffered))
            m_writeFailed = true;
        m_buffered = 0;
    }
    return !m_writeFailed;
}

int engFile::Seek(int offset, int origin)
{
    if (!IsOpen())
        return -1;
    if (InMemory())
    {
        int64_t target;
        switch (origin)
        {
        case 0:
            target = offset;
            break;
        case 1:
            target = static_cast<int64_t>(m_position) + offset;
            break;
        case 2:
            target = static_cast<int64_t>(m_size) - offset;
            break;
        default:
            return -1;
        }
        if (target < 0 || target > m_size)
            return -1;
        m_position = static_cast<int32_t>(target);
        return m_position;
    }
    if (origin < 0 || origin > 2)
        return -1;
    Flush();
    return engGetEngine()->SeekFile(m_handle, offset, origin);
}

int engFile::Tell()
{
    if (!IsOpen())
        return -1;
    if (InMemory())
        return m_position;
    int position = engGetEngine()->SeekFile(m_handle, 0, 1);
    return position < 0 ? position : position + m_buffered;
}

int engFile::GetSize()
{
    if (!IsOpen())
        return 0;
    if (InMemory())
        return m_size;
    Flush();
    return static_cast<int>(engGetEngine()->GetFileSize(m_handle));
}

bool engFile::IsEOF()
{
    if (!IsOpen())
        return true;
    if (InMemory())
        return m_position == m_size;
    Flush();
    return engGetEngine()->IsEndOfFile(m_handle);
}
