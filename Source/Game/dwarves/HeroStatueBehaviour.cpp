// The hero statue: its hero link and its breaking.
#include "Source/Game/dwarves/HeroStatueBehaviour.h"

#include "Source/Game/dwarves/HeroBehaviour.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"

// Ties a placed statue to the hero it summons and swaps the statue for its remains on breaking.
// Awake files it in the object manager's list, and both OnDestroy and the destructor take it out,
// so the list keeps no pointer to a deleted statue.
REGISTER_GAME_BEHAVIOUR(HeroStatueBehaviour)

HeroStatueBehaviour::HeroStatueBehaviour() = default;

HeroStatueBehaviour::~HeroStatueBehaviour()
{
    // A behaviour deleted without OnDestroy leaves the interface's list here.
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->UnregisterBehaviourAs(typeid(IHeroStatue), this);
}

void HeroStatueBehaviour::Awake()
{
    GameObjectManager::Instance()->RegisterBehaviourAs(typeid(IHeroStatue), this);
    m_heroName = GetParam(HashString("hero"));
}

void HeroStatueBehaviour::OnDestroy()
{
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->UnregisterBehaviourAs(typeid(IHeroStatue), this);
    m_hero.Set(nullptr);
}

IHero* HeroStatueBehaviour::GetHero() const { return m_hero.Get(); }

void HeroStatueBehaviour::SetHero(IHero* hero)
{
    // A null or an IHero of another class fails the cast and keeps the old link, so
    // SetHero(nullptr) does not unlink; OnDestroy does that.
    if (auto* behaviour = dynamic_cast<HeroBehaviour*>(hero))
        m_hero.Set(behaviour);
}

void HeroStatueBehaviour::Break()
{
    // The remains are placed first, while the entity can still give its cell. When no such item is
    // found, the statue vanishes without remains.
    auto* entity = dynamic_cast<ItemEntity*>(GetOwner());
    IGameWorld* world = IGameWorld::OfMutable(CurrentWorld);
    if (world && entity)
        if (Item* broken = world->FindItem(HashString(GetParam(HashString("broken")))))
            world->CreateItemEntity(broken, CellPos{entity->GetCellPos().x, entity->GetCellPos().y}, nullptr, -1);
    if (entity)
        entity->Vanish();
}
