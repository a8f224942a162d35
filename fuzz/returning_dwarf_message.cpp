// Fuzz target: the server's message of a returning dwarf (78), read by the client's checked
// reader. A message is taken only when it holds the whole 205-byte record, is no longer than the
// longest message and carries finite numbers; what is taken is the message's own bytes at their
// offsets, and a refused message leaves the record as it was.
// fuzz-link: game
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/NetMessages.h"
#include "fuzz/support/FuzzCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2 * NetMessages::kLongestMessage)
        return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    HLK_ReturningDwarf dwarf;
    dwarf.owner = -12345;
    const bool read = HLK_ClientMessages::ReadReturningDwarf(data, length, dwarf);
    if (!read)
    {
        Check(dwarf.owner == -12345 && dwarf.health == 0.0f);
        return 0;
    }
    Check(length >= HLK_ReturningDwarf::kSize && length <= NetMessages::kLongestMessage && data[0] == 78);
    for (float value : {dwarf.health, dwarf.maxHealth, dwarf.x, dwarf.y})
        Check(std::isfinite(value));
    for (size_t i = 0; i < HLK_ReturningDwarf::kSkills; ++i)
    {
        Check(std::isfinite(dwarf.skillValues[i]));
        Check(dwarf.skillHashes[i] == NetMessages::GetU32(data + 177 + 4 * i));
    }
    Check(std::equal(dwarf.appearance.begin(), dwarf.appearance.end(), data + 49));
    Check(dwarf.female == (data[165] == 1));
    Check(dwarf.owner == static_cast<int32_t>(NetMessages::GetU32(data + 201)));
    return 0;
}
