// Fuzz target: the object section of a world file as the object manager reads it, at any save
// version the first two bytes pick, through a stream with a read window. Whatever was read is saved
// in the newest layout, and that must always read back whole.
// fuzz-link: game
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace
{
using fuzzsupport::Check;

int s_failures = 0;
// Bad records are logged by the objects and the manager; the lines themselves do not matter here,
// only whether reading the newest layout logs any. (Behaviours log their configuration's faults
// under their own name.)
void CountLog(int, std::string_view text)
{
    if (text.rfind("GameObject", 0) == 0)
        ++s_failures;
}

// Objects that are not updatable belong to no one once the manager made them from a save; they are
// deleted here before the manager goes, so that only real leaks are reported.
void DeleteScene(GameObjectManager* manager)
{
    std::vector<GameObject*> unowned;
    for (GameObject* object : manager->GetObjects())
        if (!object->IsUpdatable() && !object->IsExternallyOwned())
            unowned.push_back(object);
    for (GameObject* object : unowned)
        delete object;
    delete manager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&CountLog);
    auto* manager = new GameObjectManager();
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        manager->LoadState(in);
    }
    testsupport::MemoryByteStream saved;
    manager->SaveState(saved);
    DeleteScene(manager);

    manager = new GameObjectManager();
    saved.Rewind();
    s_failures = 0;
    Check(manager->LoadState(saved));
    Check(s_failures == 0);
    DeleteScene(manager);
    CoreServices::SetLog(nullptr);
    return 0;
}
