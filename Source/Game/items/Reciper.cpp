// The recipe book.
#include "Source/Game/items/Reciper.h"

#include "core/FileUtils.h"

bool Reciper::SaveState(IByteStream& stream, bool technologyTree) const
{
    bool ok = true;
    for (int i = 0; i < 5; ++i)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    ok = FileUtils::WriteRaw8(stream, technologyTree ? 1 : 0) && ok;
    if (technologyTree)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    return ok;
}
