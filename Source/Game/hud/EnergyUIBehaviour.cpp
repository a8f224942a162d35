// The health bar's sprite and drawing.
#include "Source/Game/hud/EnergyUIBehaviour.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/hud/TargetUIBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Sprite.h"

#include <algorithm>
#include <string>

REGISTER_GAME_BEHAVIOUR(EnergyUIBehaviour)

namespace
{
constexpr float kBarWidth = 60.0f;
constexpr float kBarHeight = 6.0f;
} // namespace

EnergyUIBehaviour::EnergyUIBehaviour() { SetSaveable(false); }

EnergyUIBehaviour::~EnergyUIBehaviour() = default;

void EnergyUIBehaviour::Awake()
{
    const String& path = GetParam(HashString("image_path"));
    if (path.empty() || m_bar)
        return;
    m_bar = Ref<Sprite>(new Sprite());
    m_bar->SetImage(std::string(path.c_str()));
}

void EnergyUIBehaviour::Render()
{
    GameObject* owner = GetOwner();
    const IEnemyBase* enemy = TargetUIBehaviour::FindEnemy(owner);
    if (!enemy)
        return;
    const float max = enemy->GetMaxHealth();
    const float health = enemy->GetHealth();
    if (max <= 0.0f || health >= max)
        return;
    vec2f offset(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        offset = world->GetRenderView().cameraOffset;
    const vec2f& at = GetTransform()->GetPosition();
    const float top = at.y + offset.y - owner->GetSizeRect().GetSize().y * 0.5f - kBarHeight * 2.0f;
    const vec2f corner(at.x + offset.x - kBarWidth * 0.5f, top);
    const float fraction = std::clamp(health / max, 0.0f, 1.0f);
    m_shown = fraction;
    ::Render* render = ::Render::InstanceIfExists();
    if (!render)
        return;
    render->PushImage(kBarLayer, corner, vec2f(kBarWidth, kBarHeight), false, nullptr, true, 0.0f,
                      Color4i(40, 0, 0, 200));
    render->PushImage(kBarLayer, corner, vec2f(kBarWidth * fraction, kBarHeight), false, nullptr, true, 0.0f,
                      Color4i(220, 30, 30, 255));
}
