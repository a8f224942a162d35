// Synchronizer over one behaviour class: the target behaviour and its snapshot entries, each a
// hashed key with a typed value. The snapshot buffer is a 32-bit entry count, then per entry the
// 32-bit key and the 17-byte packed value, little-endian.
#pragma once

#include "Source/Game/objects/IGameBehaviourSynchronizer.h"
#include "core/SimpleVariant.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class GameBehaviourSynchronizerBase : public IGameBehaviourSynchronizer
{
public:
    using Entry = std::pair<uint32_t, SimpleVariant>;
    static constexpr size_t kEntrySize = 4 + SimpleVariant::kPackedSize;

    const std::vector<Entry>& GetEntries() const { return m_entries; }

    // The entries as a snapshot buffer: 4 + 21 x count bytes.
    static std::vector<uint8_t> WriteSnapshot(const std::vector<Entry>& entries);
    // Replaces entries by the buffer's; false (entries untouched) when the buffer is shorter than
    // its count needs or too short for the count itself. Unpacked values have an empty text.
    static bool ReadSnapshot(const uint8_t* data, size_t size, std::vector<Entry>& entries);

protected:
    std::vector<Entry> m_entries;
};

template <class T>
class GameBehaviourSynchronizer : public GameBehaviourSynchronizerBase
{
public:
    // The target becomes the behaviour when it is a T, else null.
    void Attach(GameBehaviour* behaviour) override { m_target = dynamic_cast<T*>(behaviour); }
    T* GetTarget() const { return m_target; }

protected:
    T* m_target = nullptr;
};
