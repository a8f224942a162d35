// The visits of destroyed houses.
#include "Source/Game/buildings/CrashVisitHistory.h"

#include "core/FileUtils.h"

bool CrashVisitHistory::SaveState(IByteStream& stream) const
{
    const bool ok = FileUtils::WriteInt(stream, 0);
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}
