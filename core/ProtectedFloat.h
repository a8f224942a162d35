// A float kept guarded against memory editing: stored as its bits mixed with a per-value key,
// beside a check word, so that a search for the plain value in memory finds nothing.
#pragma once

#include <cstdint>

class IByteStream;

class ProtectedFloat
{
public:
    ProtectedFloat() { Set(0.0f); }
    explicit ProtectedFloat(float value) { Set(value); }

    // 0 when the guard check fails (the stored words were edited).
    float Get() const;
    void Set(float value);
    // Stores the same value again under a fresh key.
    void Rekey() { Set(Get()); }
    // Reads a plain 4-byte float and stores it guarded; false when the read failed.
    bool Load(IByteStream& stream);
    // Writes the plain 4-byte float.
    bool Save(IByteStream& stream) const;

private:
    uint32_t m_key = 0;
    uint32_t m_stored = 0;
    uint32_t m_check = 0;
};
