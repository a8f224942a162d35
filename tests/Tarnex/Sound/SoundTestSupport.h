// Helpers of the sound tests: in-memory sound files, generated wave files, a recording logger.
#pragma once

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/AbstractStream.h"
#include "Tarnex/src/Log/ILogger.h"
#include "tests/support/RecordingLogger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace soundtest
{
using Bytes = std::vector<uint8_t>;

// A sound file in memory; can be told to refuse reading, seeking or to report a wrong size.
class MemorySource : public Tarnex::AbstractStream
{
public:
    explicit MemorySource(Bytes bytes) : m_bytes(std::move(bytes)) {}
    std::string Name() const override { return "test"; }
    int Mode() const override { return m_readable ? Tarnex::kStreamRead : Tarnex::kStreamWrite; }
    int64_t Size() override { return m_reportedSize >= 0 ? m_reportedSize : static_cast<int64_t>(m_bytes.size()); }
    Tarnex::StreamResult Read(void* destination, uint64_t count) override
    {
        if (m_failReads || !CanRead())
            return {};
        const uint64_t n = std::min<uint64_t>(m_bytes.size() - m_position, count);
        std::memcpy(destination, m_bytes.data() + m_position, static_cast<size_t>(n));
        m_position += n;
        return {n, true};
    }
    Tarnex::StreamResult Write(const void*, uint64_t) override { return {}; }
    bool IsEOF() override { return m_position == m_bytes.size(); }
    Tarnex::StreamResult Tell() override { return {m_position, true}; }
    bool SetPosition(uint64_t position) override
    {
        if (m_failSeeks || position > m_bytes.size())
            return false;
        m_position = position;
        return true;
    }

    Bytes m_bytes;
    uint64_t m_position = 0;
    int64_t m_reportedSize = -1;
    bool m_readable = true;
    bool m_failReads = false;
    bool m_failSeeks = false;
};

inline void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// 16-bit PCM wave; sampleAt(frame, channel) gives each value in [-1, 1].
template <class F>
Bytes MakeWav(int rate, int channels, int frames, F sampleAt)
{
    Bytes b;
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    PutU32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(b, 16);
    PutU16(b, 1);
    PutU16(b, static_cast<uint16_t>(channels));
    PutU32(b, static_cast<uint32_t>(rate));
    PutU32(b, static_cast<uint32_t>(rate * channels * 2));
    PutU16(b, static_cast<uint16_t>(channels * 2));
    PutU16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    PutU32(b, dataBytes);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const double v = std::clamp(sampleAt(f, c), -1.0, 32767.0 / 32768.0);
            PutU16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32768.0))));
        }
    return b;
}

// A mono wave holding one constant level (0.5 is exact in 16 bits).
inline Bytes MakeLevelWav(int rate, int frames, double level = 0.5)
{
    return MakeWav(rate, 1, frames, [level](int, int) { return level; });
}

inline Bytes MakeSineWav(int rate, int frames, double frequency, double amplitude = 0.5)
{
    return MakeWav(rate, 1, frames,
                   [=](int f, int) { return amplitude * std::sin(2.0 * M_PI * frequency * f / rate); });
}

// A file of the repository, by its path from the repository's root.
inline Bytes ReadRepositoryFile(const std::string& path)
{
    const char* root = std::getenv("QM_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/" + path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A committed sound file made by hand for these tests (a 440 Hz sine of one second).
inline Bytes ReadFixture(const std::string& name) { return ReadRepositoryFile("tests/Tarnex/Sound/data/" + name); }

inline std::shared_ptr<MemorySource> Source(Bytes bytes) { return std::make_shared<MemorySource>(std::move(bytes)); }

// The shared recording logger with the lines as UTF-8 for comparisons.
class RecordingLogger : public testsupport::RecordingLogger
{
public:
    std::string Text(size_t i) const { return ::WideToUtf8String(lines.at(i).text); }
    // The last line without its "File.cpp:123 " source prefix.
    std::string LastWithoutSource() const
    {
        if (lines.empty())
            return {};
        const std::string t = Text(lines.size() - 1);
        const size_t space = t.find(' ');
        return space == std::string::npos ? t : t.substr(space + 1);
    }
};
} // namespace soundtest
