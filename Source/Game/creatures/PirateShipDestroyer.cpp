// The pirate ship's removal once it is empty and out of sight.
#include "Source/Game/creatures/PirateShipDestroyer.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Frustum.h"
#include "core/QuadTree.h"

REGISTER_GAME_BEHAVIOUR(PirateShipDestroyer)

PirateShipDestroyer::PirateShipDestroyer() { SetSaveable(true); }

void PirateShipDestroyer::Update(float dt)
{
    GameBehaviour::Update(dt);
    m_checkTimer -= dt;
    if (m_countdown != kNotRunning)
        m_countdown -= dt;
    if (m_checkTimer > 0.0f)
        return;
    m_checkTimer = kCheckPeriod;
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    // The view test looks at the children first, then at the ship's own box.
    if (Frustum::Instance()->IsObjectVisible(owner))
        return;
    if (m_countdown != kNotRunning && m_countdown <= 0.0f)
    {
        GameObject::Destroy(owner);
        return;
    }
    QuadTrees::QuadTree::PointList found;
    if (QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree())
        tree->QueryRect(owner->GetSizeRect(), found, kAboardMask);
    if (found.empty() && (m_countdown == kNotRunning || m_countdown > kEmptyWait))
        m_countdown = kEmptyWait;
}
