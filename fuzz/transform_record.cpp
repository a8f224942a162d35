// Fuzz target: the records of a game object's parts as a save holds them, read at one of the
// save versions that gate their fields: a Transform record, then a network identity, then a
// behaviour's enabled byte. What was read whole is written again and read back the same.
// fuzz-link: game
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A stream over bytes in memory; writes append.
class Bytes : public IByteStream
{
public:
    Bytes(const uint8_t* data, size_t size) : m_bytes(data, data + size) {}
    bool IsOpen() const override { return true; }
    bool Read(void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        if (size < 0 || static_cast<size_t>(size) > m_bytes.size() - m_position)
            return false;
        if (size > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(size));
        m_position += static_cast<size_t>(size);
        if (count)
            *count = size;
        return true;
    }
    bool Write(const void* buffer, int size, int* count = nullptr) override
    {
        if (size < 0)
            return false;
        const auto* p = static_cast<const uint8_t*>(buffer);
        m_bytes.insert(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position), p, p + size);
        m_position += static_cast<size_t>(size);
        if (count)
            *count = size;
        return true;
    }
    int Seek(int offset, int origin) override
    {
        const long long base = origin == 0 ? 0 : origin == 1 ? static_cast<long long>(m_position) : static_cast<long long>(m_bytes.size());
        const long long target = origin == 2 ? base - offset : base + offset;
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<long long>(m_bytes.size()))
            return -1;
        m_position = static_cast<size_t>(target);
        return static_cast<int>(m_position);
    }
    int Tell() override { return static_cast<int>(m_position); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};

// Each version on either side of a gate of these records.
const int kVersions[] = {
    SaveVersion::kIdentityFlag - 1,   SaveVersion::kIdentityFlag,      SaveVersion::kObjectId64 - 1,
    SaveVersion::kObjectId64,         SaveVersion::kTransformIds - 1,  SaveVersion::kTransformIds,
    SaveVersion::kBehaviourEnabled - 1, SaveVersion::kBehaviourEnabled, SaveVersion::kTransformRelative - 1,
    SaveVersion::kTransformRelative,  SaveVersion::kCurrent,
};

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FileUtils::SetLoadVersion(kVersions[data[0] % (sizeof kVersions / sizeof kVersions[0])]);
    Bytes in(data + 1, size - 1);

    Transform transform;
    BaseIdentifierItem identity(0);
    GameBehaviour behaviour;
    const bool read = transform.LoadState(in) && identity.LoadState(in) && behaviour.LoadState(in);
    Check(transform.GetRotation() == transform.GetRotation() || std::isnan(transform.GetRotation()));
    if (read)
    {
        // The writer always writes the newest form; read back at that version it gives the same.
        FileUtils::SetLoadVersion(SaveVersion::kCurrent);
        Bytes out(nullptr, 0);
        transform.SaveState(out);
        identity.SaveState(out);
        behaviour.SaveState(out);
        out.Seek(0, 0);
        Transform again;
        BaseIdentifierItem identityAgain(0);
        GameBehaviour behaviourAgain;
        Check(again.LoadState(out) && identityAgain.LoadState(out) && behaviourAgain.LoadState(out));
        Check(again.GetId() == transform.GetId());
        Check(SameFloat(again.GetLocalPosition().x, transform.GetLocalPosition().x));
        Check(SameFloat(again.GetLocalPosition().y, transform.GetLocalPosition().y));
        Check(again.GetLocalCell() == transform.GetLocalCell());
        Check(SameFloat(again.GetRotation(), transform.GetRotation()));
        Check(again.IsRelative() == transform.IsRelative());
        Check(identityAgain.GetIdentifier() == identity.GetIdentifier());
        Check(identityAgain.GetFlag() == identity.GetFlag());
        Check(behaviourAgain.IsEnabled() == behaviour.IsEnabled());
    }
    FileUtils::SetLoadVersion(SaveVersion::kCurrent);
    return 0;
}
