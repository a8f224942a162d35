// The quest dispatcher.
#include "Source/Game/quests/QuestsManager.h"

#include "core/FileUtils.h"
#include "core/UpdateTrace.h"

void QuestsManager::Update(float dt) { UpdateTrace::Record("QuestsManager", dt); }

bool QuestsManager::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, 0);
    ok = FileUtils::WriteInt(stream, 0) && ok;
    return FileUtils::WriteInt(stream, 0) && ok;
}
