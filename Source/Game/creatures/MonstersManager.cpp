// The creature registry and factory.
#include "Source/Game/creatures/MonstersManager.h"

#include "core/FileUtils.h"

#include "Source/Game/creatures/MobFactory.h"
#include "Source/Game/items/DynamicEntity.h"
#include "core/UpdateTrace.h"

namespace
{
// Eggs lying in the world hatch through the creature factory.
[[maybe_unused]] const bool s_hatchInstalled = (
    DynamicEntity::GetServices().spawnCreature =
        [](const String& kind, const vec2f& position) { return MobFactory::CreateMob(kind, position) != nullptr; },
    true);
} // namespace

GameObject* MonstersManager::CreateCreature(const String& kind, const vec2f& position)
{
    return MobFactory::CreateMob(kind, position);
}

void MonstersManager::Update(float dt) { UpdateTrace::Record("MonstersManager", dt); }

bool MonstersManager::SaveState(IByteStream& stream) const
{
    const bool ok = FileUtils::WriteInt(stream, 0);
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}

bool MonstersManager::LoadState(IByteStream& stream)
{
    int32_t count = -1;
    int32_t marker = 0;
    return FileUtils::ReadInt(stream, count) && count == 0 && FileUtils::ReadInt(stream, marker) &&
           marker == FileUtils::kEndMarker;
}
