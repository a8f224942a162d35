// The hero of a dwarf: statue link, skills, limitations and death.
#include "Source/Game/dwarves/HeroBehaviour.h"

#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/HeroStatueBehaviour.h"
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

// Ties a dwarf's life to a hero statue. Awake takes the dwarf, Start links it to a free statue
// that carries its name, and Update kills the dwarf once that link no longer yields a statue.
// Death works the other way round: OnKilled hands the statue's resource back to the shop and
// breaks the statue. DressHero prepares a new dwarf so that this link can form.
REGISTER_GAME_BEHAVIOUR(HeroBehaviour)

HeroBehaviour::HeroBehaviour() = default;

HeroBehaviour::~HeroBehaviour()
{
    // A behaviour deleted without OnDestroy leaves the interface's list here.
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->UnregisterBehaviourAs(typeid(IHero), this);
}

void HeroBehaviour::Awake()
{
    GameObjectManager::Instance()->RegisterBehaviourAs(typeid(IHero), this);
    m_dwarf = dynamic_cast<Worker*>(GetOwner());
}

void HeroBehaviour::Start()
{
    GameObject* owner = GetOwner();
    // Clearing would wipe the skills of a dwarf that came from a save, so only a fresh one is
    // reset to the listed skills.
    if (m_dwarf && owner && !owner->IsLoadedFromSave())
    {
        Skills& skills = m_dwarf->GetSkills();
        skills.Clear();
        for (const String& name : heroes::SplitCommas(GetParam(HashString("skills"))))
            skills.AddOrImproveByName(name, 100.0f);
    }

    // Every free statue of this hero's name takes the hero; the hero keeps the last one. A copy:
    // linking does not change the list, but a statue's hooks must not disturb the walk.
    const std::vector<GameBehaviour*> statues =
        GameObjectManager::Instance()->FindObjectsOfType(typeid(HeroStatueBehaviour));
    for (GameBehaviour* behaviour : statues)
    {
        auto* statue = static_cast<HeroStatueBehaviour*>(behaviour);
        // A statue that already has a hero is skipped, so a second hero of the same name does not
        // take it over.
        if (statue->GetHero() || !owner || statue->GetHeroName() != owner->GetName())
            continue;
        statue->SetHero(this);
        m_statue.Set(statue);
    }

    if (LimitationBehaviour* limits = LimitationBehaviour::Find(owner))
        limits->FillForHero(GetParam(HashString("tags")));
}

void HeroBehaviour::Update(float dt)
{
    (void)dt;
    // A hero that found no statue in Start dies here too, so the statue must exist before the hero
    // starts. The state and IsDead tests keep Die from being called again on a dead dwarf.
    if (!GetStatue() && m_dwarf && m_dwarf->GetState() != Worker::kStateDead && !m_dwarf->IsDead())
        m_dwarf->Die();
}

void HeroBehaviour::OnDestroy()
{
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->UnregisterBehaviourAs(typeid(IHero), this);
}

IHeroStatue* HeroBehaviour::GetStatue() const
{
    HeroStatueBehaviour* statue = m_statue.Get();
    // A statue already marked destroyed counts as gone even while the reference still yields it.
    return statue && !statue->IsDestroyed() ? statue : nullptr;
}

bool HeroBehaviour::IsAlive() const
{
    return m_dwarf && m_dwarf->GetState() != Worker::kStateDead && !m_dwarf->IsDead();
}

void HeroBehaviour::OnKilled()
{
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    // A missing shop or an unknown resource skips only the return; the statue is still broken
    // below.
    if (auto* shop = manager ? manager->FindObjectOfType<HeroStatuesShopBehaviour>() : nullptr)
        if (const VoduvResource* resource = VoduvResource::FindByName(HashString(GetParam(HashString("ingr")))))
            shop->ReturnStatue(resource->index);
    if (IHeroStatue* statue = GetStatue())
        statue->Break();
}

bool HeroBehaviour::DressHero(Worker& dwarf, const String& kind)
{
    XmlLoader* loader = XmlLoader::InstanceIfExists();
    TiXmlElement* const* definition = loader ? loader->creatureIndex.Find(HashString(kind)) : nullptr;
    const TiXmlElement* hero = definition ? XmlParam::FindByPath(*definition, "hero") : nullptr;
    if (!hero)
        return false;
    // Start compares this name with each statue's hero name, so it is set before the template puts
    // the hero behaviour on the dwarf.
    dwarf.SetName(kind);
    ObjectTemplate powers;
    powers.SetSideMask(ObjectTemplate::kBothSides);
    powers.Load(hero);
    powers.Instantiate(&dwarf);
    return true;
}
