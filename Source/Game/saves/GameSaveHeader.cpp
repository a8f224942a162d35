// The header record of a save slot.
#include "Source/Game/saves/GameSaveHeader.h"

#include "core/FileUtils.h"

#include <bit>

bool GameSaveHeader::Write(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, SaveVersion::kCurrent);
    for (const int32_t value : {gameKind, secondValue, difficulty, customWorld, levelNumber, openedLevel})
        ok = FileUtils::WriteInt(stream, value) && ok;
    ok = FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(playTime)) && ok;
    ok = FileUtils::WriteString(stream, planetTypeName.c_str()) && ok;
    ok = FileUtils::WriteString(stream, sizeTemplate.c_str()) && ok;
    ok = FileUtils::WriteString(stream, humidityTemplate.c_str()) && ok;
    ok = FileUtils::WriteWString(stream, name) && ok;
    ok = FileUtils::WriteInt(stream, networkMode) && ok;
    // The enabled mods: the mod registry enables none yet.
    ok = FileUtils::WriteInt(stream, 0) && ok;
    const uint8_t flags[4] = {1, 1, 1, 1};
    return stream.WriteBytes(flags, 4) && ok;
}
