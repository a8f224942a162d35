// The game object of a creature kind built from components named by its definition: the kind
// name, the bestiary name, a simple map icon, health, maximum health and attack.
// The two owned objects that derived classes may set are left out until a derived class needs
// them.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/GameObject.h"

class TiXmlElement;

class CreatureGameObject : public GameObject, public Behaviour::Debugger
{
public:
    CreatureGameObject() : GameObject(true, true) {}

    // Builds the object from its kind's definition (after the awake pass and after a load): the
    // bestiary name, a simple icon (whose image is "params/ico", empty without one) and the
    // behaviours of the definition's "behaviours" and "this" object templates. A kind without a
    // definition gets the icon alone.
    void Instantiate() override { InstantiateDefinition(); }
    void InstantiateDefinition();
    // The object's update, then the debugger lists are cleared, the kind is reported to the
    // bestiary at the object's cell, and at health 0 or below the icons are dropped.
    void Update(float dt) override;
    // The kind name, the object's record, then the health.
    void SaveState(IByteStream& stream) override;
    // The same; the health only from files that carry it. False when any read fails.
    bool LoadState(IByteStream& stream) override;

    const String& GetCreatureName() const { return m_creatureName; }
    void SetCreatureName(const String& name) { m_creatureName = name; }
    const String& GetBestiaryName() const { return m_bestiaryName.Text(); }

    float GetHealt() const { return m_health; }
    void SetHealt(float health) { m_health = health; }
    float GetMaxHealt() const { return m_maxHealth; }
    void SetMaxHealt(float health) { m_maxHealth = health; }
    float GetDamage() const { return m_attack; }
    void SetDamage(float attack) { m_attack = attack; }

protected:
    // The kind's definition in the creature index, or null.
    const TiXmlElement* FindDefinition() const;

private:
    String m_creatureName;
    HashString m_bestiaryName;
    float m_health = 0.0f;
    float m_maxHealth = 0.0f;
    float m_attack = 0.0f;
};
