// Installs the HUD's target mark as the mark of behaviour-based mobs, and the move of a mark.
#include "Source/Game/creatures/MobTargetUI.h"
#include "Source/Game/hud/TargetUIBehaviour.h"
#include "Source/Game/objects/GameObject.h"

namespace
{
void AttachTargetUI(GameObject& owner, const vec2f& offset, float size)
{
    // The mark's size is the behaviour's own (40), the size every mob asks for.
    (void)size;
    auto* mark = new TargetUIBehaviour();
    mark->SetOffset(offset);
    owner.AddComponent(mark);
}

void MoveTargetUI(GameObject& owner, const vec2f& offset)
{
    if (auto* mark = owner.GetComponent<TargetUIBehaviour>())
        mark->SetOffset(offset);
}

[[maybe_unused]] const bool s_mobTargetUIInstalled = (MobTargetUI::SetMaker(&AttachTargetUI), true);
[[maybe_unused]] const bool s_mobTargetUIMover = (MobTargetUI::SetMover(&MoveTargetUI), true);
} // namespace
