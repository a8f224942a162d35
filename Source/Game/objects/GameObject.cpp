// Game objects: construction and registration, the behaviour list and its lifecycle, lookups,
// tags, activation and the skeletal-animation lookups.
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IInvulnerable.h"

#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/SynchronizersFactory.h"
#include "Source/Game/objects/ExecutionOrder.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/IMouseHandler.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "core/TypeName.h"
#include "core/qoArray.h"

#include <algorithm>

namespace
{
// A plain object made by name is updatable and not saveable; a save that names the class sets
// both flags from its record.
GameObject* CreatePlainGameObject() { return new GameObject(true, false); }

// The variable exists for its initializer, which performs the registration during static
// initialization.
[[maybe_unused]] const bool s_registeredGameObject =
    GameObjectFactory::RegisterClass<GameObject>("GameObject", &CreatePlainGameObject);

// Every element of a counted list (a tag, a behaviour record) begins with at least one 32-bit
// value, so no more of them fit than a quarter of what remains.
constexpr int kMinElementBytes = 4;

// The fields of a behaviour record before the behaviour's own.
struct BehaviourHead
{
    bool saveable = false;
    String className;
    String configName;
    String configText;
    int64_t value = 0;
};

// Serves both directions, so that writing and reading cannot drift apart: the order of the calls
// is the layout of the record, and a field added here is added to both.
bool TransferBehaviourHead(RecordIo& io, BehaviourHead& head)
{
    if (!io.Flag(head.saveable, SaveVersion::kBehaviourConfigText)
             .Text(head.className)
             .Text(head.configName)
             .Text(head.configText, SaveVersion::kBehaviourConfigText)
             .Ok())
        return false;
    // A value cut short is no error: the record's end is where reading goes on.
    io.Int64(head.value, SaveVersion::kBehaviourValue);
    return true;
}

void LogLoad(const String& text) { CoreServices::Log(CoreServices::kError, text); }
} // namespace

GameObject::GameObject(bool updatable, bool saveable) : GameObject(String(), updatable, saveable) {}

GameObject::GameObject(const String& name, bool updatable, bool saveable)
    : m_updatable(updatable), m_saveable(saveable), m_transform(this), m_name(name), m_world(CurrentWorld)
{
    // Without a manager the object still works as a value, but it is on no list and its transform
    // gets no id here.
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
    {
        m_transform.SetId(manager->TakeNextId());
        // The constructor is still running, so for a subclass the object's dynamic type is still
        // GameObject at this point.
        manager->AddObject(this);
    }
    const float size = static_cast<float>(Transform::ConfiguredCellSize());
    m_size.SetSize(size, size);
    // Decided once, from the constructor's argument. SetUpdatable and a loaded flag change
    // m_updatable without creating an identity, which is why saving and loading test both.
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
            // Marked before the hook runs, so that code reached from OnDestroy already sees the
            // behaviour as destroyed.
            behaviour->SetDestroyed(true);
            behaviour->OnDestroy();
        }
        // Removed by value, since the hook may have put another behaviour at the front.
        EraseFirst(m_behaviours, behaviour);
        // The owner is cleared before the delete, so the behaviour's destructor does not try to
        // leave lists it is no longer on.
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
    // Walked by index, here and in the other passes, because a hook may add a behaviour and
    // reallocate the list, which would invalidate iterators.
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

// Wakes one behaviour: its configuration is loaded first, so that Awake can already read its
// parameters. A non-empty "GameObjectName" parameter renames the whole object; a missing or empty
// one leaves the name alone.
void GameObject::AwakeComponent(GameBehaviour* behaviour)
{
    static const HashString s_renameParam("GameObjectName");
    // Set before the hook, so that an Awake which calls SetConfigText leaves the flag cleared and
    // the behaviour is woken again by a later update. Setting it afterwards would lose that
    // request.
    behaviour->SetAwoken(true);
    behaviour->LoadConfig();
    if (const String& name = behaviour->GetParam(s_renameParam); !name.empty())
        m_name = name;
    behaviour->Awake();
}

// Runs separate loops for waking, starting and updating, with the drop in between. Two new enabled
// behaviours therefore get Awake, Awake, Start, Start, Update, Update in one call, and a Start can
// rely on the Awake of its enabled siblings having run.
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
        // Tested before the enabled flag, so a disabled behaviour is dropped too, and one marked
        // before it woke is not woken first. A mark set on a behaviour the loop has already passed
        // waits for the next update.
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
            // Set before the hook for the same reason as the awoken flag: a Start that clears it
            // is started again in a later update.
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
    // The whole group leaves the list before the first OnDestroy runs, so a hook that looks
    // through its siblings does not find one that is about to be deleted.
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
        // Uses the pointer stored by AddComponent, which is null for a behaviour that handles no
        // mouse input.
        EraseFirst(m_mouseHandlers, behaviour->m_mouseHandler);
        // Has to come before the delete, as the manager is given the behaviour itself.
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
    NoteSceneChange();
}

void GameObject::LateUpdate(float dt)
{
    if (!IsStepping())
        return;
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        if (m_behaviours[i]->IsEnabled())
            m_behaviours[i]->LateUpdate(dt);
    // After the behaviours' hooks, so that a move made in this frame's late update reaches both
    // the size's position and the matrix in the same frame.
    SyncSizeToTransform();
    m_transform.UpdateMatrix();
}

// Reaches disabled behaviours as well: this follows the object's activation, not the enabled flag
// of the behaviour.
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

// For changes in the object's own state (awoken, started, destroyed, active). NoteSceneChange is
// for changes in what the per-frame passes have to call. Both do nothing without a manager.
void GameObject::NoteLifecycleChange()
{
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->RequestLifecyclePasses();
}

void GameObject::NoteSceneChange()
{
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->NoteSceneChange();
}

// Going through the setter matters: writing the field directly would leave the manager without
// word of the change.
void GameObject::SetRemoved(bool removed)
{
    m_removed = removed;
    NoteSceneChange();
}

void GameObject::SetUpdatable(bool updatable)
{
    m_updatable = updatable;
    NoteSceneChange();
}

void GameObject::SetUpdatedByOwner(bool byOwner)
{
    m_updatedByOwner = byOwner;
    NoteSceneChange();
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

// Marks the object and its descendants; nothing is deleted here, so pointers to them stay valid
// when this returns. A child transform without an owner ends its branch through the null test.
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

// Attaches the behaviour without waking it: Awake and Start follow in this object's updates, so
// the caller can still set the value, flags and configuration text after this returns. The object
// then owns the behaviour unless it is marked as externally owned.
void GameObject::AddComponent(GameBehaviour* behaviour, const String& configName)
{
    if (!behaviour)
        return;
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    behaviour->SetOwner(this, &m_transform);
    // typeid of the dereferenced pointer gives the dynamic class, so a subclass is looked up under
    // its own type and not under GameBehaviour.
    behaviour->SetExecutionIndex(ExecutionOrder::Instance()->IndexOf(typeid(*behaviour)));
    if (NetworkHelper::IsHlkGameRunning())
    {
        // By the behaviour's own class name, whatever name the factory registered it under.
        const String className = TypeNameOf(*behaviour);
        IGameBehaviourSynchronizer* synchronizer =
            className.empty() ? nullptr : SynchronizersFactory::GetInstance()->Create(className);
        if (synchronizer)
            synchronizer->Attach(behaviour);
        // Also called with null, when the class has no name or the factory made nothing for it.
        behaviour->SetSynchronizer(synchronizer);
    }
    // An index of 0 counts as not yet set. Adding behaviours with places -1, 7 and 3 in that order
    // gives the object 7, which the third does not change.
    if (m_executionIndex == 0 && behaviour->GetExecutionIndex() != -1)
    {
        m_executionIndex = behaviour->GetExecutionIndex();
        if (manager)
            manager->RequestResort();
    }
    // An empty name leaves whatever configuration name the behaviour already carries.
    if (!configName.empty())
        behaviour->SetConfigName(configName);
    behaviour->m_mouseHandler = dynamic_cast<IMouseHandler*>(behaviour);
    if (behaviour->m_mouseHandler)
        m_mouseHandlers.push_back(behaviour->m_mouseHandler);
    // Behind every behaviour of an equal or lower place: the list stays sorted and stable.
    auto at = std::upper_bound(m_behaviours.begin(), m_behaviours.end(), behaviour->GetExecutionIndex(),
                               [](int32_t index, const GameBehaviour* b) { return index < b->GetExecutionIndex(); });
    // With places -1, 2, 2, 5 in the list, a new behaviour of place 2 goes in at index 3, before
    // the 5. Behaviours without a place (-1) come first. The search relies on the list being
    // sorted, so a place must not change while its behaviour is attached.
    m_behaviours.insert(at, behaviour);
    if (manager)
    {
        manager->RegisterBehaviour(behaviour);
        manager->NoteSceneChange();
    }
}

// Takes over the behaviour in both cases: when one of exactly the same class is present, the new
// one is deleted and its configuration name is ignored. Callers must go on with the returned
// pointer, not with the one they passed.
GameBehaviour* GameObject::AddComponentOnce(GameBehaviour* behaviour, const String& configName)
{
    if (!behaviour)
        return nullptr;
    if (GameBehaviour* present = GetComponent(typeid(*behaviour)))
    {
        delete behaviour;
        return present;
    }
    AddComponent(behaviour, configName);
    return behaviour;
}

// Unlinks the behaviour without calling OnDestroy, deleting it or clearing its owner. One that is
// not in the list changes nothing.
void GameObject::ForgetComponent(GameBehaviour* behaviour)
{
    auto it = std::find(m_behaviours.begin(), m_behaviours.end(), behaviour);
    if (it == m_behaviours.end())
        return;
    m_behaviours.erase(it);
    EraseFirst(m_mouseHandlers, behaviour->m_mouseHandler);
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
    {
        manager->UnregisterBehaviour(behaviour);
        manager->NoteSceneChange();
    }
}

void GameObject::DestroyComponent(GameBehaviour* behaviour) { GameBehaviour::Destroy(behaviour); }

// The behaviours stay attached and usable until this object's next update drops them.
void GameObject::DestroyAllComponents()
{
    for (GameBehaviour* behaviour : m_behaviours)
        behaviour->SetDestroyPending(true);
}

// Compares exact classes, so a behaviour of a derived class is not found by its base. With several
// of one class the earliest in the sorted list wins.
GameBehaviour* GameObject::GetComponent(const std::type_info& type) const
{
    for (GameBehaviour* behaviour : m_behaviours)
        if (typeid(*behaviour) == type)
            return behaviour;
    return nullptr;
}

// Depth first: a match deep below the first child is returned before the second child is looked
// at.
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

// The search begins with this object, not with its parent.
GameBehaviour* GameObject::GetComponentInParent(const std::type_info& type) const
{
    for (const GameObject* object = this; object; object = object->GetParentObject())
        if (GameBehaviour* found = object->GetComponent(type))
            return found;
    return nullptr;
}

// Appends to out without clearing it, this object's matches first and then those of its
// descendants.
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

// Goes by the tags' text and ignores case, where HasTag compares the tags themselves.
bool GameObject::HasTagText(const String& text) const
{
    return std::any_of(m_tags.begin(), m_tags.end(),
                       [&text](const HashString& tag) { return EqualsIgnoringCase<char>(tag.Text(), text); });
}

GameObject* GameObject::FindWithTagInChildren(const HashString& tag)
{
    return HasTag(tag) ? this : m_transform.FindChildWithTag(tag);
}

void GameObject::SetActive(bool active)
{
    // Without this test, setting the same state again would run the hooks of the whole subtree.
    if (active == m_activeSelf)
        return;
    m_activeSelf = active;
    UpdateActiveInHierarchy();
}

// Recomputes the effective state from the top down. A child reads its parent's stored result, so
// the parent's has to be final before the recursion: an object switched on under an inactive
// parent stays inactive in the hierarchy.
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

// Copies the position; width and height are left as they are.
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

// At each level the object itself is asked before its behaviours, and the level nearest to this
// object wins.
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

// Searches downwards: the object, then its behaviours, then each child's subtree in turn. Null is
// accepted, which also covers a child transform without an owner.
IInvulnerable* GameObject::FindInvulnerable(GameObject* object)
{
    if (!object)
        return nullptr;
    if (IInvulnerable* self = dynamic_cast<IInvulnerable*>(object))
        return self;
    for (GameBehaviour* behaviour : object->m_behaviours)
        if (IInvulnerable* found = dynamic_cast<IInvulnerable*>(behaviour))
            return found;
    for (Transform* child : object->m_transform.GetChildren())
        if (IInvulnerable* found = FindInvulnerable(child->GetOwner()))
            return found;
    return nullptr;
}

// Null for an object at the root, and also when the parent transform belongs to no object.
GameObject* GameObject::GetParentObject() const
{
    const Transform* parent = m_transform.GetParent();
    return parent ? parent->GetOwner() : nullptr;
}

bool GameObject::TransferHead(RecordIo& io) { return io.Text(m_name).Flag(m_updatable).Flag(m_saveable).Ok(); }

bool GameObject::TransferTags(RecordIo& io)
{
    int32_t count = static_cast<int32_t>(m_tags.size());
    if (!io.Int(count).Ok())
        return false;
    if (io.IsWriting())
    {
        for (const HashString& tag : m_tags)
        {
            // A copy, because Text takes a variable it can also read into, while the stored tag is
            // const.
            String text = tag.Text();
            io.Text(text);
        }
        return io.Ok();
    }
    // Checked before the loop, so that a damaged count is refused at once: with 100 bytes left, at
    // most 25 tags can be real.
    if (!FileUtils::CountFits(io.Stream(), count, kMinElementBytes))
    {
        LogLoad("GameObject::LoadState: '" + m_name + "' claims " + std::to_string(count) +
                " tags, more than the stream holds");
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        String text;
        if (!io.Text(text).Ok())
            return false;
        // As stored, without the duplicate test of AddTag.
        m_tags.emplace_back(text);
    }
    return true;
}

// Loading sets the active flags directly and calls neither OnEnable nor OnDisable.
bool GameObject::TransferTail(RecordIo& io)
{
    return io.Flag(m_activeSelf, SaveVersion::kObjectActive)
        .Flag(m_activeInHierarchy, SaveVersion::kObjectActive)
        .Flag(m_forceSaveable, SaveVersion::kObjectForceSaveable)
        .Int(m_layerMask, SaveVersion::kObjectForceSaveable)
        .Ok();
}

// The order of the parts is the file format, and LoadState reads them in the same order; a change
// here needs its counterpart there.
void GameObject::SaveState(IByteStream& stream)
{
    RecordIo io = RecordIo::Writer(stream);
    TransferHead(io);
    TransferTags(io);
    m_size.Save(stream);
    m_transform.SaveState(stream);
    SaveBehaviours(stream);
    TransferTail(io);
    // The identity travels in a frame of its own, empty for an object without one.
    const int frame = FileUtils::BeginRecord(stream);
    if (m_updatable && m_identity)
        m_identity->SaveState(stream);
    // The frame is completed last, when the position after its content is known.
    FileUtils::PatchInt(stream, frame);
}

// Returns false at the first part that cannot be read, leaving the earlier parts already changed.
// Behaviours attached before the load stay, and the loaded ones are added to them.
bool GameObject::LoadState(IByteStream& stream)
{
    m_loadedFromSave = true;
    // TransferTags appends, so without this a load into an object that has tags would keep the old
    // ones.
    m_tags.clear();
    RecordIo io = RecordIo::Reader(stream);
    if (!TransferHead(io) || !TransferTags(io))
        return false;
    if (!m_size.Load(stream, FileUtils::GetLoadVersion()) || !m_transform.LoadState(stream))
        return false;
    // The behaviours are read before the tail, so their Awake and LoadState still see the active
    // flags the object had before the load.
    if (!LoadBehaviours(stream) || !TransferTail(io))
        return false;
    // Older records end here; reading on would take the next data in the stream for a frame.
    if (FileUtils::GetLoadVersion() < SaveVersion::kObjectIdentityFrame)
        return true;
    int end = 0;
    if (!FileUtils::ReadRecordEnd(stream, end))
    {
        LogLoad("GameObject::LoadState: the identity record of '" + m_name + "' ends outside the stream");
        return false;
    }
    if (m_updatable && m_identity)
        m_identity->LoadState(stream);
    // Moves to the frame's end whatever was read of it, so an identity this object has no place
    // for is passed over.
    return FileUtils::SkipToRecordEnd(stream, end);
}

void GameObject::SaveBehaviours(IByteStream& stream)
{
    RecordIo io = RecordIo::Writer(stream);
    // The count has to match the number of records that follow, so it uses the same test as the
    // loop below.
    int32_t count = static_cast<int32_t>(std::count_if(m_behaviours.begin(), m_behaviours.end(),
                                                       [](const GameBehaviour* b) { return b->IsSaveable(); }));
    io.Int(count);
    const GameBehaviourFactory* factory = GameBehaviourFactory::Instance();
    for (GameBehaviour* behaviour : m_behaviours)
    {
        if (!behaviour->IsSaveable())
            continue;
        const int frame = FileUtils::BeginRecord(stream);
        BehaviourHead head{true, factory->ClassNameOf(typeid(*behaviour)), behaviour->GetConfigName(),
                           behaviour->GetConfigText(), behaviour->GetValue()};
        // The record is written all the same, because the count already includes it.
        if (head.className.empty())
            LogLoad("GameObject::SaveState: the class of a behaviour of '" + m_name +
                    "' has no registered name; its record cannot be read back");
        RecordIo headIo = RecordIo::Writer(stream);
        TransferBehaviourHead(headIo, head);
        behaviour->SaveState(stream);
        FileUtils::PatchInt(stream, frame);
    }
}

// Recreates the saved behaviours one record at a time. The end of a record is read before its
// content, so a class that cannot be created, or a LoadState that fails, costs that one behaviour
// and the next record is still found.
bool GameObject::LoadBehaviours(IByteStream& stream)
{
    int32_t count = 0;
    if (!RecordIo::Reader(stream).Int(count).Ok())
        return false;
    if (!FileUtils::CountFits(stream, count, kMinElementBytes))
    {
        LogLoad("GameObject::LoadState: '" + m_name + "' claims " + std::to_string(count) +
                " behaviours, more than the stream holds");
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        int end = 0;
        if (!FileUtils::ReadRecordEnd(stream, end))
        {
            LogLoad("GameObject::LoadState: a behaviour record of '" + m_name + "' ends outside the stream");
            return false;
        }
        BehaviourHead head;
        RecordIo io = RecordIo::Reader(stream);
        if (!TransferBehaviourHead(io, head))
            return false;
        GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(HashString(head.className));
        if (!behaviour)
        {
            LogLoad("GameObject::LoadState: Can't spawn '" + head.className + "'");
        }
        else
        {
            // Attached first, so that the configuration, Awake and LoadState find the owner and
            // transform set.
            AddComponent(behaviour, head.configName);
            // Keeps the next update from waking the behaviour again, which would reload the
            // configuration and run Awake over the restored state. The started flag is left alone,
            // so Start still comes with an update.
            behaviour->m_awoken = true;
            behaviour->SetSaveable(head.saveable);
            // Set as stored: unlike SetConfigText this keeps the behaviour awoken.
            if (!head.configText.empty())
                behaviour->EditConfig().text = head.configText;
            behaviour->SetLoaded(true);
            behaviour->SetValue(head.value);
            behaviour->LoadConfig();
            behaviour->Awake();
            // Comes after Awake, so that saved values replace the defaults Awake sets. A failure
            // is logged and does not fail the object's load.
            if (!behaviour->LoadState(stream))
                LogLoad("GameObject: Can`t load state for '" + head.className + "'");
        }
        // Skips what the behaviour left unread, so a record longer than its class now reads does
        // not shift the ones after it.
        if (!FileUtils::SkipToRecordEnd(stream, end))
            return false;
    }
    return true;
}
