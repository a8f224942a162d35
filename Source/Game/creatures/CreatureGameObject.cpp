// The creature game object: built from its kind's definition, reported to the bestiary, saved
// with its kind and health.
#include "Source/Game/creatures/CreatureGameObject.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DrawSimpleIconBehaviour.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

// Finds a creature's XML by its name, turns it into components, and then updates, saves and loads
// the object. The name is the key to the rest, so it has to be set or loaded before
// InstantiateDefinition runs. The difficulty getter stands apart and answers 2 when there is no
// level or no header.
int32_t MonstersManager::GetDifficultyIndex()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level && level->GetHeader() ? level->GetHeader()->difficulty : 2;
}

const TiXmlElement* CreatureGameObject::FindDefinition() const
{
    XmlLoader* loader = XmlLoader::InstanceIfExists();
    if (!loader)
        return nullptr;
    // The index yields a pointer to its stored element pointer, or null for an unknown name, so it
    // is tested before it is followed.
    TiXmlElement* const* found = loader->creatureIndex.Find(HashString(m_creatureName));
    return found ? *found : nullptr;
}

void CreatureGameObject::InstantiateDefinition()
{
    const TiXmlElement* definition = FindDefinition();
    m_bestiaryName = HashString(XmlParam::ReadString(definition, "params/beastiary_name", String()));
    auto* icon = new DrawSimpleIconBehaviour();
    icon->SetIconName(XmlParam::ReadString(definition, "params/ico", String()));
    AddComponent(icon);
    if (!definition)
        return;
    // "behaviours" is built before "this". Either may be absent, and a part that fails to load is
    // skipped without stopping the other.
    for (const char* part : {"behaviours", "this"})
        if (const TiXmlElement* element = XmlParam::FindByPath(definition, part))
        {
            ObjectTemplate objectTemplate;
            if (objectTemplate.Load(element))
                objectTemplate.Instantiate(this);
        }
}

void CreatureGameObject::Update(float dt)
{
    GameObject::Update(dt);
    Behaviour::Debugger::Clear();
    if (MonstersManager::DiscoverFn discover = MonstersManager::GetDiscoverHook())
        discover(GetTransform()->GetCell(), m_bestiaryName);
    // Health starts at 0, so it must be set or loaded before the first update, or the icon goes at
    // once.
    if (m_health <= 0.0f)
        for (GameBehaviour* behaviour : GetBehaviours())
            if (dynamic_cast<DrawSimpleIconBehaviour*>(behaviour))
                GameBehaviour::Destroy(behaviour);
}

void CreatureGameObject::SaveState(IByteStream& stream)
{
    RecordIo::Writer(stream).Text(m_creatureName);
    GameObject::SaveState(stream);
    RecordIo::Writer(stream).Float(m_health);
}

// Reads in the order SaveState writes; a change to one needs the same change in the other. It
// stops at the first failure, so false can leave the object partly filled.
bool CreatureGameObject::LoadState(IByteStream& stream)
{
    if (!RecordIo::Reader(stream).Text(m_creatureName).Ok())
        return false;
    if (!GameObject::LoadState(stream))
        return false;
    return RecordIo::Reader(stream).Float(m_health, SaveVersion::kCreatureObjectHealth).Ok();
}
