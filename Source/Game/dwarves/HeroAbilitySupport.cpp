// The hero behaviours' shared helpers.
#include "Source/Game/dwarves/HeroAbilitySupport.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/objects/Transform.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

namespace heroes
{
// Gives the hero behaviours common ways to find the dwarf behind an object, read parameters, build
// an object template from configuration and gather objects around a point. The dwarf lookup
// examines one object, and the parent walk repeats it up the transform chain. The buff wave builds
// on the radius query, which takes world units, while the wave itself takes cells.
Worker* WorkerOf(GameObject* object)
{
    if (!object)
        return nullptr;
    if (auto* dwarf = dynamic_cast<Worker*>(object))
        return dwarf;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* dwarf = dynamic_cast<Worker*>(behaviour))
            return dwarf;
    return nullptr;
}

Worker* FindWorkerInParents(GameObject* object)
{
    for (GameObject* at = object; at;)
    {
        if (Worker* dwarf = WorkerOf(at))
            return dwarf;
        // An object without a transform, a transform without a parent, or a parent transform that
        // no object owns ends the walk.
        Transform* parent = at->GetTransform() ? at->GetTransform()->GetParent() : nullptr;
        at = parent ? parent->GetOwner() : nullptr;
    }
    return nullptr;
}

float ParamFloat(const GameBehaviour& behaviour, const char* key, float def)
{
    const String& text = behaviour.GetParam(HashString(key));
    const float value = text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
    // A configured 0 cannot be told from a missing value, so it also yields the default: with def
    // 20, the texts "0" and "" both give 20, while "0.5" gives 0.5.
    return value == 0.0f ? def : value;
}

int32_t ParamInt(const GameBehaviour& behaviour, const char* key, int32_t def)
{
    const String& text = behaviour.GetParam(HashString(key));
    const int32_t value = text.empty() ? 0 : XmlParam::TextToInt(text.c_str());
    return value == 0 ? def : value;
}

std::vector<String> SplitCommas(const String& text)
{
    std::vector<String> pieces;
    text.Split(',', pieces);
    return pieces;
}
std::unique_ptr<ObjectTemplate> LoadTemplate(const GameBehaviour& behaviour, const char* element)
{
    const std::unique_ptr<engXml> doc = behaviour.LoadConfigXml();
    if (!doc)
        return nullptr;
    const engXmlNode node = doc->GetRoot().GetChild(element);
    if (!node.IsValid())
        return nullptr;
    auto made = std::make_unique<ObjectTemplate>();
    made->SetSideMask(ObjectTemplate::kBothSides);
    made->SetMatching(true);
    made->Load(node);
    // Every wave makes fresh behaviours rather than reusing those of an earlier one.
    made->SetMatching(false);
    return made;
}

IEnemyBase* AttackablePart(GameObject* object) { return IEnemyBase::Of(object); }

std::vector<GameObject*> ObjectsAround(const vec2f& centre, float radius, uint32_t layers)
{
    QuadTrees::QuadTree::PointList found;
    GameObjectManager::GetQuadTree()->QueryRadius(centre, radius, found, layers);
    std::vector<GameObject*> objects;
    // Points that are not transforms, or whose transform has no owner, are left out, so callers
    // get no null pointers.
    for (QuadTrees::IQuadTreePoint* point : found)
        if (auto* transform = dynamic_cast<Transform*>(point); transform && transform->GetOwner())
            objects.push_back(transform->GetOwner());
    return objects;
}

bool BuffWave(const vec2f& centre, float radiusCells, ObjectTemplate* buff)
{
    bool any = false;
    // A radius of 3 cells becomes a query of 180 world units; an object on the layer that is not
    // itself a Worker is passed over.
    for (GameObject* object : ObjectsAround(centre, radiusCells * kCellUnits, kLayerDwarves))
        if (auto* dwarf = dynamic_cast<Worker*>(object))
        {
            any = true;
            if (buff)
                buff->Instantiate(dwarf);
        }
    return any;
}
} // namespace heroes
