// Small stream helpers shared by the file-layer tests: memory streams over test bytes, whole reads,
// and sample data that compresses somewhat, like game data does.
#pragma once

#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace iotest
{
inline std::shared_ptr<Tarnex::IStream> MemoryOf(const std::string& bytes)
{
    return std::make_shared<Tarnex::FixedMemoryStream>(
        std::make_shared<Tarnex::VectorData>(std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

// Everything from the current position to the end.
inline std::string ReadAll(Tarnex::IStream& s)
{
    std::string out(static_cast<size_t>(s.Size()), '\0');
    Tarnex::StreamResult r = s.Read(out.data(), out.size());
    out.resize(r.value);
    return out;
}

// n bytes of XML-like text with a few high bytes, the same for the same seed.
inline std::string Sample(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s;
    const char* words[] = {"<block ", "name=\"", "stone", "dirt\" ", "value=\"12\"/>\n", "\x01\xFF", "water"};
    while (s.size() < n)
        s += words[rng() % 7];
    s.resize(n);
    return s;
}
} // namespace iotest
