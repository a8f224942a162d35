// The behaviour-based health bar.
#include "Source/Game/hud/EnergyUIBehaviour.h"

#include "Source/Game/combat/HasHealt.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/EnergyUI.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/HeartSprite.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"

#include <string>

// Shows an object's health as a row of hearts that appears when the health changes. Awake creates
// the sprite, so it has to run before Start, which makes it transparent and finds the HasHealt
// that Update and Render read. Update runs the sprite even without a source, while Render needs
// both and queues the drawing instead of doing it at once.
REGISTER_GAME_BEHAVIOUR(EnergyUIBehaviour)

EnergyUIBehaviour::EnergyUIBehaviour() { SetSaveable(false); }

EnergyUIBehaviour::~EnergyUIBehaviour() = default;

void EnergyUIBehaviour::Awake()
{
    m_sprite = Ref<HeartSprite>(new HeartSprite());
    m_sprite->SetImage(std::string(GetParam(HashString("image_path")).c_str()));
}

void EnergyUIBehaviour::Start()
{
    m_source = nullptr;
    if (GameObject* owner = GetOwner())
    {
        m_source = dynamic_cast<HasHealt*>(owner);
        for (size_t i = 0; !m_source && i < owner->GetBehaviours().size(); ++i)
            m_source = dynamic_cast<HasHealt*>(owner->GetBehaviours()[i]);
    }
    if (m_sprite)
        m_sprite->SetColor(Color4i(255, 255, 255, 0));
}

void EnergyUIBehaviour::Update(float dt)
{
    if (!m_sprite)
        return;
    if (m_source)
        EnergyUI::ShowChange(*m_sprite, m_lastValue, m_source->GetHealtValue());
    m_sprite->Update(dt);
}

void EnergyUIBehaviour::Render()
{
    GameObject* owner = GetOwner();
    if (!m_sprite || !m_source || !owner || IsHeldHidden() || !Scale::Instance()->IsDetailVisible())
        return;
    const float health = m_source->GetHealtValue();
    const float maximum = m_source->GetMaxHealtValue();
    if (m_sprite->GetColor()->a < 1 || health <= 0.0f)
        return;
    vec2f offset(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        offset = world->GetRenderView().cameraOffset;
    const vec2f& at = GetTransform()->GetPosition();
    // With the object at y 300, a box 80 high and a camera offset of 20, the hearts go to 300 - 40
    // + 20 = 280.
    const vec2f point(at.x + offset.x, at.y - owner->GetSizeRect().GetSize().y * 0.5f + offset.y);
    // The captures are copies: the Ref keeps the sprite alive until the queued call runs, and
    // point and health stay those of this frame.
    PushFnDrawer(kBarLayer, [sprite = m_sprite, point, health, maximum]() {
        EnergyUI::DrawRow(*sprite, point.x, point.y, health, maximum);
    });
}
