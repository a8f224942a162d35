// What the record fuzz targets read: the save version from the input's first two bytes (any
// version 0 to the current one) and the rest through a stream that offers its bytes as a read
// window, as the game's own reads of a whole file do.
#pragma once

#include "core/IByteStream.h"
#include "core/SaveVersion.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport
{
// Bytes the version takes at the input's start.
inline constexpr size_t kVersionBytes = 2;

// The version the first two bytes pick (little-endian, modulo the number of versions); the current
// version for an input shorter than that.
inline int RecordVersion(const uint8_t* data, size_t size)
{
    if (size < kVersionBytes)
        return SaveVersion::kCurrent;
    return static_cast<int>((data[0] | (data[1] << 8)) % (SaveVersion::kCurrent + 1));
}

// Takes the version bytes off the input and answers the version; false for an input without them.
inline bool TakeRecordVersion(const uint8_t*& data, size_t& size, int& version)
{
    if (size < kVersionBytes)
        return false;
    version = RecordVersion(data, size);
    data += kVersionBytes;
    size -= kVersionBytes;
    return true;
}

// A spawn element and its saved state in one input: the first byte picks one of the versions
// given, the text up to the next zero byte is the element's document, the rest the state.
struct SpawnStateInput
{
    int version = 0;
    std::string element;
    std::vector<uint8_t> record;
};

// Splits a non-empty input as SpawnStateInput says.
template <size_t N>
SpawnStateInput SplitSpawnStateInput(const uint8_t* data, size_t size, const int (&versions)[N])
{
    SpawnStateInput input;
    input.version = versions[data[0] % N];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\0');
    input.element = std::string(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    input.record.assign(rest.begin(), rest.end());
    return input;
}

// A read-only stream over bytes that stay valid while it is used, offering all of them as its read
// window; reads past the end fail.
class WindowStream : public IByteStream
{
public:
    WindowStream(const uint8_t* data, size_t size) : m_data(data), m_size(size)
    {
        m_readCursor = data;
        m_readEnd = data + size;
    }

    bool IsOpen() const override { return true; }
    bool Read(void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        if (size < 0 || m_readEnd - m_readCursor < size)
            return false;
        if (size > 0)
            std::memcpy(buffer, m_readCursor, static_cast<size_t>(size));
        m_readCursor += size;
        if (count)
            *count = size;
        return true;
    }
    bool Write(const void*, int, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        return false;
    }
    int Seek(int offset, int origin) override
    {
        const long long base = origin == 0   ? 0
                               : origin == 1 ? static_cast<long long>(Tell())
                                             : static_cast<long long>(m_size);
        const long long target = origin == 2 ? base - offset : base + offset;
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<long long>(m_size))
            return -1;
        m_readCursor = m_data + target;
        return static_cast<int>(target);
    }
    int Tell() override { return static_cast<int>(m_readCursor - m_data); }

private:
    const uint8_t* m_data;
    size_t m_size;
};
} // namespace fuzzsupport
