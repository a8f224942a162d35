// MD5 as RFC 1321 defines it: four rounds of sixteen operations over 64-byte blocks.
#include "framework/MD5.h"

#include <cstring>

namespace
{
// Computes MD5 step by step over input that arrives in pieces. Update gathers bytes in m_buffer
// and hands each full 64-byte block to Transform, which folds it into the four words of m_state.
// Final pads the input through Update itself, then writes the state out as digest bytes for
// HexDigest. The bit count in m_count doubles as the write position in the buffer, so the two must
// change together. Init has to run before an object can take a second message.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The shift n must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; kShift
// holds 4 to 23.
uint32_t RotateLeft(uint32_t x, int n) { return x << n | x >> (32 - n); }
} // namespace

void MD5::Init()
{
    m_finalized = false;
    m_count[0] = m_count[1] = 0;
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    std::memset(m_buffer, 0, sizeof m_buffer);
    std::memset(m_digest, 0, sizeof m_digest);
}

void MD5::Update(const void* bytes, size_t length)
{
    // Leaving on zero length also keeps a null pointer away from memcpy.
    if (m_finalized || length == 0)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    // The offset comes from the old count, so it must be taken before the count grows: 480 bits
    // give 60 bytes held.
    size_t index = (m_count[0] >> 3) & 63;

    uint64_t bits = (uint64_t(m_count[1]) << 32 | m_count[0]) + uint64_t(length) * 8;
    m_count[0] = static_cast<uint32_t>(bits);
    m_count[1] = static_cast<uint32_t>(bits >> 32);

    size_t room = 64 - index;
    size_t i = 0;
    // With 60 bytes held and 10 fed, 4 complete the block and the other 6 start the next one.
    if (length >= room)
    {
        std::memcpy(m_buffer + index, input, room);
        Transform(m_buffer);
        for (i = room; i + 63 < length; i += 64)
            Transform(input + i);
        index = 0;
    }
    std::memcpy(m_buffer + index, input + i, length - i);
}

void MD5::Final()
{
    if (m_finalized)
        return;
    // The length is saved before padding, because Update counts the padding bytes too.
    uint8_t length[8];
    for (int i = 0; i < 4; ++i)
    {
        length[i] = static_cast<uint8_t>(m_count[0] >> (8 * i));
        length[4 + i] = static_cast<uint8_t>(m_count[1] >> (8 * i));
    }
    static const uint8_t kPadding[64] = {0x80};
    size_t index = (m_count[0] >> 3) & 63;
    // Padding ends 8 bytes short of a block: 55 held bytes take 1, while 56 take 64 and spill into
    // another block. The length then fills the last block, so Update transforms it at once.
    size_t padLength = index < 56 ? 56 - index : 120 - index;
    Update(kPadding, padLength);
    Update(length, 8);

    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            m_digest[i * 4 + b] = static_cast<uint8_t>(m_state[i] >> (8 * b));
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_count[0] = m_count[1] = 0;
    // Set last, as Update ignores input once this flag is up.
    m_finalized = true;
}

std::string MD5::HexDigest() const
{
    if (!m_finalized)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (uint8_t b : m_digest)
    {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

void MD5::Transform(const uint8_t block[64])
{
    uint32_t x[16];
    // Words are built low byte first by shifts, so the result does not depend on the machine's
    // byte order.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;

    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i)
    {
        int round = i / 16;
        uint32_t f;
        int k;
        switch (round)
        {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round visits all sixteen words in its own order; this one starts with 1, 6, 11,
            // 0.
            k = (5 * i + 1) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) & 15;
            break;
        }
        uint32_t rotated = RotateLeft(a + f + kSine[i] + x[k], kShift[round][i & 3]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The block's result is added to the old state, which chains the blocks together.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}
