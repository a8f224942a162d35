// The attackable building's configuration, health bar and fall.
#include "Source/Game/buildings/BaseBuildingBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Tarnex/portable/Portable.h"
#include "core/Properties.h"

#include <typeinfo>

// Turns template parameters into the values an attackable building fights with. Awake reads them
// over the member defaults, Start adds a health bar after looking through the behaviours the
// object already has, and Update tests the health after the base class has had its turn. Each of
// these overrides calls the base version first.
REGISTER_GAME_BEHAVIOUR(BaseBuildingBehaviour)

namespace
{
constexpr int32_t kItemLayerBit = 0x2;
constexpr const char* kHealthBarClass = "EnergyUIBehaviour";

// Text that matches neither word, even "Neutral" with a capital, gives 2, while an empty parameter
// never gets here and leaves the default 8.
int32_t HostilityOf(const String& text)
{
    if (text == "neutral")
        return 4;
    if (text == "harmless")
        return 8;
    return 2;
}

int32_t ClanOf(const String& text)
{
    if (text == "dwarfs")
        return 1;
    if (text == "other")
        return 4;
    return 2;
}

bool HasHealthBar(const GameObject& object)
{
    const GameBehaviourFactory* factory = GameBehaviourFactory::Instance();
    // The null test has to come first, since typeid on a dereferenced null pointer throws; on a
    // live object it yields the derived class.
    for (const GameBehaviour* behaviour : object.GetBehaviours())
        if (behaviour && factory->ClassNameOf(typeid(*behaviour)) == kHealthBarClass)
            return true;
    return false;
}
} // namespace

BaseBuildingBehaviour::BaseBuildingBehaviour() { SetSaveable(true); }

void BaseBuildingBehaviour::Awake()
{
    EnemyGameBehaviour::Awake();
    const String& healt = GetParam(HashString("healt"));
    float health = healt.empty() ? 0.0f : EngStrToFloat(healt.c_str());
    if (health == 0.0f)
        health = kDefaultHealth;
    SetHealth(health);
    SetMaxHealth(health);
    if (const int32_t code = Properties::InitTypeNames(GetParam(HashString("id"))); code != 0)
        m_type = code;
    if (const String& hostility = GetParam(HashString("hostility")); !hostility.empty())
        m_hostility = HostilityOf(hostility);
    if (const String& clan = GetParam(HashString("clan")); !clan.empty())
        m_clan = ClanOf(clan);
    // The bit is added with OR so that the layers already set on the owner stay.
    if (GameObject* owner = GetOwner())
        owner->SetLayerMask(owner->GetLayerMask() | kItemLayerBit);
}

void BaseBuildingBehaviour::Start()
{
    EnemyGameBehaviour::Start();
    GameObject* owner = GetOwner();
    if (!owner || HasHealthBar(*owner))
        return;
    if (GameBehaviour* bar = GameBehaviourFactory::Instance()->Create(HashString(kHealthBarClass)))
        owner->AddComponent(bar, String(kHealthBarConfig));
}

void BaseBuildingBehaviour::Update(float dt)
{
    EnemyGameBehaviour::Update(dt);
    if (GetHealth() <= 0.0f)
        Remove();
}
