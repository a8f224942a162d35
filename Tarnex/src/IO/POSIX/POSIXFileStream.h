// A stream over one open stdio file.
#pragma once

#include "Tarnex/src/IO/AbstractStream.h"

#include <cstdio>
#include <string>

namespace Tarnex
{
class POSIXFileStream : public AbstractStream
{
public:
    // Takes ownership of the open file.
    POSIXFileStream(std::FILE* file, int mode, std::string name) : m_file(file), m_mode(mode), m_name(std::move(name))
    {
    }
    ~POSIXFileStream() override;
    POSIXFileStream(const POSIXFileStream&) = delete;
    POSIXFileStream& operator=(const POSIXFileStream&) = delete;

    std::string Name() const override { return m_name; }
    int Mode() const override { return m_mode; }
    int64_t Size() override;
    StreamResult Read(void* target, uint64_t count) override;
    StreamResult Write(const void* source, uint64_t count) override;
    bool IsEOF() override;
    StreamResult Tell() override;
    bool SetPosition(uint64_t position) override;
    // False when stdio's last write-out or the close itself failed (a full disk, say).
    bool Close() override;
    bool CanRead() const override { return m_file && AbstractStream::CanRead(); }
    bool CanWrite() const override { return m_file && AbstractStream::CanWrite(); }

private:
    void SwitchDirection();

    std::FILE* m_file = nullptr;
    int m_mode = 0;
    std::string m_name;
};
} // namespace Tarnex
