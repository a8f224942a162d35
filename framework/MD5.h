// Incremental MD5 message digest (RFC 1321) with a lower-case hexadecimal result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MD5
{
public:
    MD5() { Init(); }

    // Starts a new digest.
    void Init();
    // Feeds bytes; any number of calls with any lengths, including 0. Ignored once finished.
    void Update(const void* bytes, size_t length);
    // Finishes the digest; does nothing when already finished.
    void Final();
    // The 16 digest bytes as 32 lower-case hexadecimal digits; empty before Final.
    std::string HexDigest() const;
    bool IsFinalized() const { return m_finalized; }

private:
    void Transform(const uint8_t block[64]);

    bool m_finalized = false;
    uint8_t m_buffer[64] = {};
    uint32_t m_count[2] = {}; // bits fed so far: low word, high word
    uint32_t m_state[4] = {};
    uint8_t m_digest[16] = {};
};
