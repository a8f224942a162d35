// A read-only stream over a shared byte block of fixed size.
#pragma once

#include "Tarnex/src/IO/AbstractStream.h"
#include "Tarnex/src/IO/IData.h"

#include <memory>

namespace Tarnex
{
// Each stream has its own cursor, so several can read one block independently, while the shared
// pointer keeps that block alive. Size, the end test and the transfer limits all rest on DataSize.
class FixedMemoryStream : public AbstractStream
{
public:
    explicit FixedMemoryStream(std::shared_ptr<IData> data) : m_data(std::move(data)) {}

    std::string Name() const override;
    int Mode() const override { return kStreamRead; }
    int64_t Size() override { return static_cast<int64_t>(DataSize()); }
    StreamResult Read(void* target, uint64_t count) override;
    StreamResult Write(const void* source, uint64_t count) override;
    bool IsEOF() override { return m_position == DataSize(); }
    StreamResult Tell() override { return {m_position, true}; }
    bool SetPosition(uint64_t position) override;

private:
    // A null block counts as empty, so transfers come to 0 bytes and never touch m_data.
    uint64_t DataSize() const { return m_data ? m_data->Size() : 0; }

    std::shared_ptr<IData> m_data;
    uint64_t m_position = 0;
};
} // namespace Tarnex
