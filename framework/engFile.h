// The framework's file object over the engine's file operations: read, append or write through
// the engine, or read a whole file into memory and serve reads, seeks and sizes from there.
// Writes are gathered in a buffer of the file object, so that a save made of many small values
// costs few engine calls.
#pragma once

#include "core/IByteStream.h"
#include "framework/engObject.h"

#include <cstdint>
#include <memory>
#include <string>

class engFile : public engObject, public IByteStream
{
public:
    enum Mode : int32_t
    {
        kRead = 0,
        kAppend = 1,
        kWrite = 2,   // create or replace
        kReadAll = 3, // the whole file read into memory at open
    };

    engFile() = default;
    engFile(const std::u16string& path, int mode);
    engFile(const std::string& path, int mode);
    ~engFile() override;
    engFile(const engFile&) = delete;
    engFile& operator=(const engFile&) = delete;

    // The loaded flag means that the file is open.
    void Init() override;
    void Release() override { Close(); }
    bool IsLoaded() const override { return m_loaded != 0; }

    virtual bool Open(const std::u16string& path, int mode);
    // The path is UTF-8.
    virtual bool Open(const std::string& path, int mode);
    // Hands the buffered bytes to the engine and closes the file; false when any write of this
    // file failed or the engine could not finish it (what it still held did not reach the disk).
    virtual bool Close();
    // True only when all size bytes moved; count (when given) gets the number moved. A read from
    // memory is never partial.
    bool Read(void* buffer, int size, int* count = nullptr) override;
    // Bytes are taken into the write buffer; a failure to hand them on to the engine shows as false
    // from the write that fills the buffer, from Flush, and from every later write.
    bool Write(const void* buffer, int size, int* count = nullptr) override;
    // Hands the buffered bytes to the engine; false when any write of this file failed. Writers
    // that replace a file call it before Close to know that everything was written.
    bool Flush();
    // origin 0 from the start, 1 from the current position, 2 back from the end (the position
    // becomes size - offset); the new position, or -1 (the position then stays).
    int Seek(int offset, int origin) override;
    int Tell() override;
    virtual int GetSize();
    virtual const char16_t* GetPath() const { return m_path.c_str(); }
    virtual bool IsEOF();
    bool IsOpen() const override { return m_loaded != 0; }
    virtual bool CanRead() const { return IsOpen() && (m_mode == kRead || m_mode == kReadAll); }
    virtual bool CanWrite() const { return IsOpen() && (m_mode == kAppend || m_mode == kWrite); }

private:
    bool InMemory() const { return m_memory != nullptr; }
    // The read position in memory mode: where the read window starts.
    int32_t Position() const { return static_cast<int32_t>(m_readCursor - m_memory.get()); }
    // Bytes waiting in the write buffer: the used part before the write window.
    int32_t Buffered() const { return m_writeCursor ? static_cast<int32_t>(m_writeCursor - m_writeBuffer.get()) : 0; }

    static constexpr int kWriteBufferSize = 64 * 1024;
    void FailWrites();

    std::u16string m_path;
    int32_t m_handle = -1;
    int32_t m_mode = kRead;
    // In memory mode the read window runs from the position to the end of the content.
    std::unique_ptr<uint8_t[]> m_memory;
    int32_t m_size = 0;
    // In the writing modes the write window is the free room of this buffer.
    std::unique_ptr<uint8_t[]> m_writeBuffer;
    bool m_writeFailed = false;
};
