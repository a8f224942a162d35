// Hashed names: a text with its 32-bit hash. Maps and registries key by the hash alone.
#pragma once

#include "core/BaseString.h"

#include <cstdint>
#include <functional>
#include <string_view>

// djb2 over the bytes, each sign-extended to a 16-bit unit and lower-cased for A to Z only; the
// empty text hashes to 0. Stored files and tables rely on this exact value.
constexpr uint32_t HashName(std::string_view text)
{
    if (text.empty())
        return 0;
    uint32_t h = 5381;
    for (char ch : text)
    {
        uint16_t unit = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(ch)));
        if (unit >= 'A' && unit <= 'Z')
            unit = static_cast<uint16_t>(unit + ('a' - 'A'));
        h = h * 33u + unit;
    }
    return h;
}

template <int N>
class qoHashStringBase
{
public:
    qoHashStringBase() = default;
    qoHashStringBase(const char* text) : m_text(text ? text : "") { Rehash(); }
    qoHashStringBase(const String& text) : m_text(text.c_str()) { Rehash(); }
    qoHashStringBase(const std::string& text) : m_text(text.c_str()) { Rehash(); }
    qoHashStringBase(std::string_view text) : m_text(std::string(text).c_str()) { Rehash(); }
    // Copies keep the stored hash as it is.
    qoHashStringBase(const qoHashStringBase&) = default;
    qoHashStringBase& operator=(const qoHashStringBase&) = default;

    // A name known only by its hash (a class named by a peer, for example); its text is empty.
    static qoHashStringBase FromHash(uint32_t hash)
    {
        qoHashStringBase h;
        h.m_hash = hash;
        return h;
    }

    void Rehash() { m_hash = HashName(std::string_view(m_text.c_str())); }
    String ToString() const { return m_text; }
    const String& Text() const { return m_text; }
    // Changing the text leaves the hash stale until Rehash.
    String& MutableText() { return m_text; }
    uint32_t Hash() const { return m_hash; }

    friend bool operator==(const qoHashStringBase& a, const qoHashStringBase& b) { return a.m_hash == b.m_hash; }
    friend bool operator<(const qoHashStringBase& a, const qoHashStringBase& b) { return a.m_hash < b.m_hash; }

private:
    uint32_t m_hash = 0;
    String m_text;
};

template <int N>
using HashStringBase = qoHashStringBase<N>;
using HashString = qoHashStringBase<32>;

template <int N>
struct std::hash<qoHashStringBase<N>>
{
    size_t operator()(const qoHashStringBase<N>& h) const noexcept { return h.Hash(); }
};
