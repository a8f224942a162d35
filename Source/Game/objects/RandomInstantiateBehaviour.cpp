// Spawning behaviour-carrying children at random moments.
#include "Source/Game/objects/RandomInstantiateBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/RandomDelay.h"
#include "Source/Game/objects/Transform.h"
#include "framework/engXml.h"

// On awaking, reads a behaviour set and an interval from its configuration, then schedules one
// task on the inherited scheduler. Each run of that task creates a child object, applies the set
// to it and asks to be repeated.
REGISTER_GAME_BEHAVIOUR(RandomInstantiateBehaviour)

RandomInstantiateBehaviour::RandomInstantiateBehaviour() = default;

RandomInstantiateBehaviour::~RandomInstantiateBehaviour() = default;

void RandomInstantiateBehaviour::Awake()
{
    engXml doc;
    if (ReadConfig(&doc))
        if (engXmlNode behaviours = doc.GetRoot().GetChild("behaviours"); behaviours.IsValid())
            m_set.Load(behaviours);
    // An interval of (0, 0) makes Draw return its floor of 1 ms.
    m_interval = GetParam(HashString("interval")).ToVec2f(',', vec2f(0.0f, 0.0f));
    GetScheduler().Schedule([this] { return RandomDelay::Draw(m_interval); },
                            [this](tsc::TaskContext context) {
                                Spawn();
                                context.Repeat();
                            });
}

void RandomInstantiateBehaviour::Spawn()
{
    auto* child = new GameObject(true, false);
    // Linked before the set goes on, so its behaviours are made on a child that already has its
    // parent.
    child->GetTransform()->SetParent(GetTransform());
    m_set.InstantiateOn(child, false);
}
