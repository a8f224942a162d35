// The creeping plants of the world.
#include "Source/Game/environment/CreepPlantsManager.h"

#include "core/FileUtils.h"

bool CreepPlantsManager::SaveState(IByteStream& stream) const
{
    const bool ok = FileUtils::WriteInt(stream, 0);
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}
