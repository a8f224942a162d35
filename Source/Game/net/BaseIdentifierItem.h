// The network identity of a synchronised object: a 64-bit identifier and the flag of a copy that
// a joined client made and announced to the host while it waits for the server.
#pragma once

#include <array>
#include <cstdint>

class IByteStream;

class BaseIdentifierItem
{
public:
    // A fresh random identifier, flag clear.
    BaseIdentifierItem();
    explicit BaseIdentifierItem(uint64_t identifier) : m_identifier(identifier) { ++s_changes; }
    BaseIdentifierItem(const BaseIdentifierItem& other) : m_identifier(other.m_identifier), m_flag(other.m_flag)
    {
        ++s_changes;
    }
    BaseIdentifierItem& operator=(const BaseIdentifierItem& other)
    {
        m_identifier = other.m_identifier;
        m_flag = other.m_flag;
        ++s_changes;
        return *this;
    }
    virtual ~BaseIdentifierItem() { ++s_changes; }

    // Grows whenever an identity is made, destroyed or given another identifier, so that what is
    // ordered by identifier (the attackable registry) knows when to order itself again.
    static uint64_t ChangeCount() { return s_changes; }

    // 64 random bytes from 1 to 255, each taken as a signed byte, folded by one 64-bit djb2
    // accumulator (start 5381, times 33, wrapping).
    static uint64_t MakeIdentifier();
    static uint64_t FoldIdentifier(const std::array<uint8_t, 64>& bytes);
    // Reseeds the identifiers' own generator (seeded from the system at start): a run that seeds
    // it and the game's generators alike makes the same identifiers again. Things ordered by
    // identifier (the attackable registry) then come in the same order.
    static void SeedIdentifiers(uint64_t seed);

    uint64_t GetIdentifier() const { return m_identifier; }
    void SetIdentifier(uint64_t identifier)
    {
        m_identifier = identifier;
        ++s_changes;
    }
    uint8_t GetFlag() const { return m_flag; }
    void SetFlag(uint8_t flag) { m_flag = flag; }

    // The identifier (8 bytes) and the flag byte. Not virtual: a class that is both a game object
    // and an identity (an entity) has its own record, and the identity's stays this one.
    void SaveState(IByteStream& stream);
    // The identifier in the width of the file's version (4 bytes before 8-byte ids) and the flag
    // byte where the version has it; false when a read fails.
    bool LoadState(IByteStream& stream);

private:
    static inline uint64_t s_changes = 0;
    uint64_t m_identifier;
    uint8_t m_flag = 0;
};
