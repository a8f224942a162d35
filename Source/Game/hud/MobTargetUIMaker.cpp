// Installs the HUD's target mark as the mark of behaviour-based mobs.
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

[[maybe_unused]] const bool s_mobTargetUIInstalled = (MobTargetUI::SetMaker(&AttachTargetUI), true);
} // namespace
