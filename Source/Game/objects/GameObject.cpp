// Game objects: construction and registration, the behaviour list and its lifecycle, lookups,
// tags, activation and the skeletal-animation lookups.
#include "Source/Game/objects/GameObject.h"

#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/SynchronizersFactory.h"
#include "Source/Game/objects/ExecutionOrder.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/ISpineEntityable.h"
#include "Source/Game/world/World.h"
#include "core/IMouseHandler.h"
#include "core/qoArray.h"

#include <algorithm>

namespace
{
// A plain object made by name is updatable and not saveable; a save that names the class sets
// both flags from its record.
GameObject* CreatePlainGameObject() { return new GameObject(true, false); }

[[maybe_unused]] const bool s_registeredGameObject =
    GameObjectFactory::RegisterClass<GameObject>("GameObject", &CreatePlainGameObject);
} // namespace

GameObject::GameObject(bool updatable, bool saveable) : GameObject(String(), updatable, saveable) {}

GameObject::GameObject(const String& name, bool updatable, bool saveable)
    : m_updatable(updatable), m_saveable(saveable), m_transform(this), m_name(name), m_world(CurrentWorld)
{
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
    {
        m_transform.SetId(manager->TakeNextId());
        manager->AddObject(this);
    }
    const float size = static_cast<float>(Transform::ConfiguredCellSize());
    m_size.SetSize(size, size);
    if (updatable)
        m_identity = std::make_unique<BaseIdentifierItem>();
}

GameObject::~GameObject()
{
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    if (manager)
        manager->RemoveObject(this);
    // Taken one at a time from the front, so that a hook that changes the list meanwhile never
    // makes a behaviour be let go twice.
    while (!m_behaviours.empty())
    {
        GameBehaviour* behaviour = m_behaviours.front();
        if (!behaviour->IsDestroyed())
        {
            behaviour->SetDestroyed(true);
            behaviour->OnDestroy();
        }
        EraseFirst(m_behaviours, behaviour);
        behaviour->SetOwner(nullptr, nullptr);
        if (manager)
            manager->UnregisterBehaviour(behaviour);
        if (!behaviour->IsExternallyOwned())
            delete behaviour;
    }
}

void GameObject::Render()
{
    if (m_removed)
        return;
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        if (m_behaviours[i]->IsEnabled())
            m_behaviours[i]->Render();
}

void GameObject::FixedUpdate(float step)
{
    if (!IsStepping())
        return;
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        if (m_behaviours[i]->IsEnabled())
            m_behaviours[i]->FixedUpdate(step);
}

void GameObject::AwakeComponent(GameBehaviour* behaviour)
{
    static const HashString s_renameParam("GameObjectName");
    behaviour->SetAwoken(true);
    behaviour->LoadConfig();
    if (const String& name = behaviour->GetParam(s_renameParam); !name.empty())
        m_name = name;
    behaviour->Awake();
}

void GameObject::Update(float dt)
{
    if (!IsStepping())
        return;
    // The dropped list is empty here (DropComponents empties it, and only this loop fills it), so
    // an update that drops nothing never touches it.
    bool dropping = false;
    for (size_t i = 0; i < m_behaviours.size(); ++i)
    {
        GameBehaviour* behaviour = m_behaviours[i];
        if (behaviour->IsDestroyPending())
        {
            m_dropped.push_back(behaviour);
            dropping = true;
        }
        else if (behaviour->IsEnabled() && !behaviour->IsAwoken())
        {
            AwakeComponent(behaviour);
        }
    }
    if (dropping)
        DropComponents();
    for (size_t i = 0; i < m_behaviours.size(); ++i)
    {
        GameBehaviour* behaviour = m_behaviours[i];
        if (behaviour->IsEnabled() && !behaviour->IsStarted())
        {
            behaviour->SetStarted(true);
            behaviour->Start();
        }
    }
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        if (m_behaviours[i]->IsEnabled())
            m_behaviours[i]->Update(dt);
}

void GameObject::DropComponents()
{
    std::erase_if(m_behaviours, [this](GameBehaviour* b) {
        return std::find(m_dropped.begin(), m_dropped.end(), b) != m_dropped.end();
    });
    // Moved aside while the hooks run, and its room handed back afterwards.
    std::vector<GameBehaviour*> dropped;
    dropped.swap(m_dropped);
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    for (GameBehaviour* behaviour : dropped)
    {
        if (!behaviour->IsDestroyed())
            behaviour->OnDestroy();
        EraseFirst(m_mouseHandlers, behaviour->m_mouseHandler);
        if (manager)
            manager->UnregisterBehaviour(behaviour);
        // The behaviour decides, whoever owns the object: a reference-counted behaviour outlives
        // its owner's list and must not be deleted here.
        if (behaviour->IsExternallyOwned())
            behaviour->SetOwner(nullptr, nullptr);
        else
            delete behaviour;
    }
    dropped.clear();
    m_dropped.swap(dropped);
}

void GameObject::LateUpdate(float dt)
{
    if (!IsStepping())
        return;
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        if (m_behaviours[i]->IsEnabled())
            m_behaviours[i]->LateUpdate(dt);
    SyncSizeToTransform();
    m_transform.UpdateMatrix();
}

void GameObject::OnEnable()
{
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        m_behaviours[i]->OnEnable();
}

void GameObject::OnDisable()
{
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        m_behaviours[i]->OnDisable();
}

void GameObject::NoteLifecycleChange()
{
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->RequestLifecyclePasses();
}

void GameObject::SetAwoken(bool awoken)
{
    m_awoken = awoken;
    NoteLifecycleChange();
}

void GameObject::SetStarted(bool started)
{
    m_started = started;
    NoteLifecycleChange();
}

void GameObject::Destroy(GameObject* object)
{
    if (!object)
        return;
    object->m_destroyed = true;
    NoteLifecycleChange();
    const std::vector<Transform*>& children = object->m_transform.GetChildren();
    for (size_t i = 0; i < children.size(); ++i)
        Destroy(children[i]->GetOwner());
}

void GameObject::AddComponent(GameBehaviour* behaviour, const String& configName)
{
    if (!behaviour)
        return;
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    behaviour->SetOwner(this, &m_transform);
    behaviour->SetExecutionIndex(ExecutionOrder::Instance()->IndexOf(typeid(*behaviour)));
    if (NetworkHelper::IsHlkGameRunning())
    {
        const String& className = GameBehaviourFactory::Instance()->ClassNameOf(typeid(*behaviour));
        IGameBehaviourSynchronizer* synchronizer =
            className.empty() ? nullptr : SynchronizersFactory::GetInstance()->Create(className);
        if (synchronizer)
            synchronizer->Attach(behaviour);
        behaviour->SetSynchronizer(synchronizer);
    }
    if (m_executionIndex == 0 && behaviour->GetExecutionIndex() != -1)
    {
        m_executionIndex = behaviour->GetExecutionIndex();
        if (manager)
            manager->RequestResort();
    }
    if (!configName.empty())
        behaviour->SetConfigName(configName);
    behaviour->m_mouseHandler = dynamic_cast<IMouseHandler*>(behaviour);
    if (behaviour->m_mouseHandler)
        m_mouseHandlers.push_back(behaviour->m_mouseHandler);
    // Behind every behaviour of an equal or lower place: the list stays sorted and stable.
    auto at = std::upper_bound(m_behaviours.begin(), m_behaviours.end(), behaviour->GetExecutionIndex(),
                               [](int32_t index, const GameBehaviour* b) { return index < b->GetExecutionIndex(); });
    m_behaviours.insert(at, behaviour);
    if (manager)
        manager->RegisterBehaviour(behaviour);
}

void GameObject::ForgetComponent(GameBehaviour* behaviour)
{
    auto it = std::find(m_behaviours.begin(), m_behaviours.end(), behaviour);
    if (it == m_behaviours.end())
        return;
    m_behaviours.erase(it);
    EraseFirst(m_mouseHandlers, behaviour->m_mouseHandler);
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->UnregisterBehaviour(behaviour);
}

void GameObject::DestroyComponent(GameBehaviour* behaviour) { GameBehaviour::Destroy(behaviour); }

void GameObject::DestroyAllComponents()
{
    for (GameBehaviour* behaviour : m_behaviours)
        behaviour->SetDestroyPending(true);
}

GameBehaviour* GameObject::GetComponent(const std::type_info& type) const
{
    for (GameBehaviour* behaviour : m_behaviours)
        if (typeid(*behaviour) == type)
            return behaviour;
    return nullptr;
}

GameBehaviour* GameObject::GetComponentInChildren(const std::type_info& type) const
{
    if (GameBehaviour* own = GetComponent(type))
        return own;
    for (const Transform* child : m_transform.GetChildren())
        if (const GameObject* object = child->GetOwner())
            if (GameBehaviour* found = object->GetComponentInChildren(type))
                return found;
    return nullptr;
}

GameBehaviour* GameObject::GetComponentInParent(const std::type_info& type) const
{
    for (const GameObject* object = this; object; object = object->GetParentObject())
        if (GameBehaviour* found = object->GetComponent(type))
            return found;
    return nullptr;
}

void GameObject::GetComponents(const std::type_info& type, std::vector<GameBehaviour*>& out) const
{
    for (GameBehaviour* behaviour : m_behaviours)
        if (typeid(*behaviour) == type)
            out.push_back(behaviour);
    for (const Transform* child : m_transform.GetChildren())
        if (const GameObject* object = child->GetOwner())
            object->GetComponents(type, out);
}

void GameObject::AddTag(const HashString& tag)
{
    if (!HasTag(tag))
        m_tags.push_back(tag);
}

bool GameObject::HasTag(const HashString& tag) const
{
    return std::find(m_tags.begin(), m_tags.end(), tag) != m_tags.end();
}

bool GameObject::HasTagText(const String& text) const
{
    return std::any_of(m_tags.begin(), m_tags.end(), [&text](const HashString& tag) { return EqualsIgnoringCase<char>(tag.Text(), text); });
}

GameObject* GameObject::FindWithTagInChildren(const HashString& tag)
{
    return HasTag(tag) ? this : m_transform.FindChildWithTag(tag);
}

void GameObject::SetActive(bool active)
{
    if (active == m_activeSelf)
        return;
    m_activeSelf = active;
    UpdateActiveInHierarchy();
}

void GameObject::UpdateActiveInHierarchy()
{
    const GameObject* parent = GetParentObject();
    m_activeInHierarchy = m_activeSelf && (!parent || parent->m_activeInHierarchy);
    NoteLifecycleChange();
    if (m_activeInHierarchy)
        OnEnable();
    else
        OnDisable();
    const std::vector<Transform*>& children = m_transform.GetChildren();
    for (size_t i = 0; i < children.size(); ++i)
        if (GameObject* child = children[i]->GetOwner())
            child->UpdateActiveInHierarchy();
}

void GameObject::SyncSizeToTransform()
{
    if (m_sizeFollowsTransform)
        m_size.SetPosition(m_transform.GetPosition());
}

ISpineEntityable* GameObject::FindSpineEntityableComponent() const
{
    for (GameBehaviour* behaviour : m_behaviours)
        if (auto* entityable = dynamic_cast<ISpineEntityable*>(behaviour))
            return entityable;
    return nullptr;
}

ISpineEntityable* GameObject::FindSpineEntityableComponentInParents() const
{
    for (const GameObject* object = this; object; object = object->GetParentObject())
        if (ISpineEntityable* found = object->FindSpineEntityableComponent())
            return found;
    return nullptr;
}

ISpineEntityable* GameObject::FindSpineEntityable()
{
    for (GameObject* object = this; object; object = object->GetParentObject())
    {
        if (auto* self = dynamic_cast<ISpineEntityable*>(object))
            return self;
        if (ISpineEntityable* found = object->FindSpineEntityableComponent())
            return found;
    }
    return nullptr;
}

SpineAnimationEntity* GameObject::GetSpineEntity()
{
    if (ISpineEntityable* found = FindSpineEntityable())
        return found->GetSpineEntity();
    if (ISpineEntityable* found = FindSpineEntityableComponentInParents())
        return found->GetSpineEntity();
    return nullptr;
}

GameObject* GameObject::GetParentObject() const
{
    const Transform* parent = m_transform.GetParent();
    return parent ? parent->GetOwner() : nullptr;
}
