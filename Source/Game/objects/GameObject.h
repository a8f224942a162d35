// The unit of the scene: a named object with a Transform, hashed tags, a size rectangle, a layer
// mask, lifecycle flags and behaviours kept in execution order.
#pragma once

#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "core/BBox.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/SafeRef.h"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

class IByteStream;
class IMouseHandler;
class ISpineEntityable;
class RecordIo;
class SpineAnimationEntity;
class World;

class IInvulnerable;

class GameObject : public SafeRefContainer
{
public:
    // Both make the Transform and, while an object manager exists, register the object with it
    // (the Transform takes the manager's next id). An updatable object gets a fresh network
    // identity.
    GameObject(const String& name, bool updatable, bool saveable);
    GameObject(bool updatable, bool saveable);
    // Takes the object out of the manager's scene and lets its behaviours go (deleting those that
    // are not externally owned); the Transform and the identity die with the object.
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Hooks that the object manager calls. Render, FixedUpdate, Update and LateUpdate do nothing
    // once the object is removed; the last three also wait until it is awoken or started.
    virtual void Awake() {}
    // Right after Awake, and after a whole save was read; creatures build their behaviours here.
    virtual void Instantiate() {}
    virtual void Start() {}
    // Each enabled behaviour's Render.
    virtual void Render();
    // Each enabled behaviour's FixedUpdate.
    virtual void FixedUpdate(float step);
    // Drops the behaviours marked for destruction, awakes and starts the new enabled ones, then
    // updates every enabled behaviour (also ones added during the update).
    virtual void Update(float dt);
    // Each enabled behaviour's LateUpdate, then the size rectangle follows the Transform and the
    // matrix is brought up to date.
    virtual void LateUpdate(float dt);
    virtual void OnDestroy() {}
    // Not called by the running game; subclasses draw debug shapes.
    virtual void DrawDebug() {}
    // Every behaviour's OnEnable or OnDisable.
    virtual void OnEnable();
    virtual void OnDisable();
    // The object's part of its save record: name, flags, tags, size rectangle, Transform, the
    // framed records of its saveable behaviours, activity, layer mask and the framed identity.
    // Subclasses write their own fields before and/or after it.
    virtual void SaveState(IByteStream& stream);
    // Reads that part in the form of the file's version; the tags read replace the object's.
    // Behaviours are made by class name, attached, awoken and given their saved fields; one whose
    // class is unknown or whose fields fail is logged and passed over. False when a field of the
    // object itself fails or a record's frame is broken.
    virtual bool LoadState(IByteStream& stream);

    // Marks the object and, through its Transform's children, all its descendants destroyed; the
    // manager removes them in its next update. Null is ignored.
    static void Destroy(GameObject* object);

    // Attaches the behaviour (not yet awoken or started) in execution order: behaviours of classes
    // without a place in the order first, then by place, equal places in the order of adding. The
    // first behaviour with a place gives the object its own place when it has none yet.
    void AddComponent(GameBehaviour* behaviour, const String& configName = String());
    // The behaviour already attached of the same exact class (the given one is then deleted), else
    // the given one, attached. Null for null.
    GameBehaviour* AddComponentOnce(GameBehaviour* behaviour, const String& configName = String());
    // Marks the behaviour for its owner to drop in the owner's next update. Null is ignored.
    static void DestroyComponent(GameBehaviour* behaviour);
    void DestroyAllComponents();

    // Type lookups match the exact dynamic class: a subclass of the class asked for does not match.
    GameBehaviour* GetComponent(const std::type_info& type) const;
    template <class T>
    T* GetComponent() const
    {
        return static_cast<T*>(GetComponent(typeid(T)));
    }
    template <class T>
    bool HasComponent() const
    {
        return GetComponent(typeid(T)) != nullptr;
    }
    // Own behaviours first, then each child object's, depth first in child order.
    GameBehaviour* GetComponentInChildren(const std::type_info& type) const;
    template <class T>
    T* GetComponentInChildren() const
    {
        return static_cast<T*>(GetComponentInChildren(typeid(T)));
    }
    // Own behaviours, then the parent object's, up the chain.
    GameBehaviour* GetComponentInParent(const std::type_info& type) const;
    template <class T>
    T* GetComponentInParent() const
    {
        return static_cast<T*>(GetComponentInParent(typeid(T)));
    }
    // Every behaviour of the class on this object, then on each child object, depth first.
    void GetComponents(const std::type_info& type, std::vector<GameBehaviour*>& out) const;
    template <class T>
    std::vector<T*> GetComponents() const
    {
        std::vector<GameBehaviour*> found;
        GetComponents(typeid(T), found);
        std::vector<T*> out;
        out.reserve(found.size());
        for (GameBehaviour* b : found)
            out.push_back(static_cast<T*>(b));
        return out;
    }

    // Tags compare by hash; a tag already present is not added again.
    void AddTag(const HashString& tag);
    bool HasTag(const HashString& tag) const;
    // True when a tag's text equals text without regard to letter case.
    bool HasTagText(const String& text) const;
    // This object when it carries the tag, else the first direct child object that does; children
    // of children are not searched.
    GameObject* FindWithTagInChildren(const HashString& tag);

    // Nothing happens when the value does not change; otherwise UpdateActiveInHierarchy runs.
    void SetActive(bool active);
    // Recomputes active in hierarchy (active self and the parent's active in hierarchy), calls
    // OnEnable or OnDisable by the result even when it did not change, then does the same for
    // every child object.
    void UpdateActiveInHierarchy();
    // Moves the size rectangle to the Transform's world position while the size follows it.
    void SyncSizeToTransform();

    // Skeletal-animation lookups.
    ISpineEntityable* FindSpineEntityableComponent() const;
    // The same on this object, then up the parent chain.
    ISpineEntityable* FindSpineEntityableComponentInParents() const;
    // This object when it is one, else its behaviours, else the same on the parent, up the chain.
    ISpineEntityable* FindSpineEntityable();
    SpineAnimationEntity* GetSpineEntity();

    // The object of the Transform's parent, or null.
    GameObject* GetParentObject() const;

    // The first T found on this object itself, then on each of its behaviours in order, then the
    // same on the parent object, up to the root; null when there is none. T is any class an object
    // or a behaviour may derive from (an interface, a mix-in such as the affecter container, the
    // dwarf).
    template <class T>
    T* FindInParents()
    {
        for (GameObject* object = this; object; object = object->GetParentObject())
        {
            if (T* self = dynamic_cast<T*>(object))
                return self;
            for (GameBehaviour* behaviour : object->m_behaviours)
                if (T* found = dynamic_cast<T*>(behaviour))
                    return found;
        }
        return nullptr;
    }

    // The object itself when it is invulnerable, else its first behaviour that is, else the first
    // found among its children, depth first; null when none (or for null).
    static IInvulnerable* FindInvulnerable(GameObject* object);

    // Called by a behaviour deleted while still attached: drops it from the behaviour and mouse
    // handler lists and from the manager's registry.
    void ForgetComponent(GameBehaviour* behaviour);

    const String& GetName() const { return m_name; }
    void SetName(const String& name) { m_name = name; }
    // The object's own Transform, which lives and dies with it.
    Transform* GetTransform() const { return const_cast<Transform*>(&m_transform); }
    const std::vector<HashString>& GetTags() const { return m_tags; }
    std::vector<HashString>& GetTags() { return m_tags; }
    const BBox& GetSizeRect() const { return m_size; }
    BBox& GetSizeRect() { return m_size; }
    int32_t GetLayerMask() const { return m_layerMask; }
    void SetLayerMask(int32_t mask) { m_layerMask = mask; }
    // The manager neither deletes an externally owned object nor does its update delete the
    // behaviours it drops unless they allow it.
    bool IsExternallyOwned() const { return m_externallyOwned; }
    void SetExternallyOwned(bool owned) { m_externallyOwned = owned; }
    World* GetWorld() const { return m_world; }
    // The world the object belongs to; the world in use when it was made unless set here.
    void SetWorld(World* world) { m_world = world; }
    bool IsForceSaveable() const { return m_forceSaveable; }
    void SetForceSaveable(bool force) { m_forceSaveable = force; }
    bool IsSizeFollowingTransform() const { return m_sizeFollowsTransform; }
    void SetSizeFollowsTransform(bool follows) { m_sizeFollowsTransform = follows; }
    // Null for an object that is not updatable.
    BaseIdentifierItem* GetIdentity() const { return m_identity.get(); }
    // The object takes ownership; the previous identity is deleted.
    void SetIdentity(BaseIdentifierItem* identity) { m_identity.reset(identity); }
    bool IsAwoken() const { return m_awoken; }
    void SetAwoken(bool awoken);
    bool IsStarted() const { return m_started; }
    void SetStarted(bool started);
    bool IsRemoved() const { return m_removed; }
    void SetRemoved(bool removed);
    bool IsActiveSelf() const { return m_activeSelf; }
    bool IsActiveInHierarchy() const { return m_activeInHierarchy; }
    const std::vector<GameBehaviour*>& GetBehaviours() const { return m_behaviours; }
    std::vector<IMouseHandler*>& GetMouseHandlers() { return m_mouseHandlers; }
    bool IsUpdatable() const { return m_updatable; }
    void SetUpdatable(bool updatable);
    // An object whose owner calls its update itself (a dwarf of the job manager): the manager's
    // update pass leaves it out; its fixed and late steps still run here.
    bool IsUpdatedByOwner() const { return m_updatedByOwner; }
    void SetUpdatedByOwner(bool byOwner);
    bool IsSaveable() const { return m_saveable; }
    void SetSaveable(bool saveable) { m_saveable = saveable; }
    bool IsDestroyed() const { return m_destroyed; }
    int32_t GetExecutionIndex() const { return m_executionIndex; }
    void SetExecutionIndex(int32_t index) { m_executionIndex = index; }
    bool IsLoadedFromSave() const { return m_loadedFromSave; }
    void SetLoadedFromSave(bool loaded) { m_loadedFromSave = loaded; }

private:
    friend class GameObjectManager;

    // Awakes a behaviour the way the object's own update does: configuration, the rename by
    // "GameObjectName", Awake.
    void AwakeComponent(GameBehaviour* behaviour);
    // The fields of the record in one list for both directions (see RecordIo).
    bool TransferHead(RecordIo& io);
    bool TransferTags(RecordIo& io);
    bool TransferTail(RecordIo& io);
    void SaveBehaviours(IByteStream& stream);
    bool LoadBehaviours(IByteStream& stream);
    void DropComponents();
    bool IsStepping() const { return !m_removed && (m_awoken || m_started); }
    // Tells the manager that its awake or start pass may have work again.
    static void NoteLifecycleChange();
    // Tells the manager that the objects or behaviours its step passes call may have changed.
    static void NoteSceneChange();

    // The flags every pass reads and the behaviour list come first, next to the object's table
    // pointer, so that a pass over many objects reads one or two cache lines of each.
    bool m_awoken = false;
    bool m_started = false;
    bool m_removed = false;
    bool m_destroyed = false;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_updatable;
    bool m_saveable;
    bool m_externallyOwned = false;
    bool m_forceSaveable = false;
    bool m_sizeFollowsTransform = true;
    bool m_loadedFromSave = false;
    bool m_updatedByOwner = false;
    int32_t m_executionIndex = 0;
    std::vector<GameBehaviour*> m_behaviours;
    Transform m_transform;
    int32_t m_layerMask = 1;
    BBox m_size;
    String m_name;
    std::vector<HashString> m_tags;
    World* m_world;
    std::unique_ptr<BaseIdentifierItem> m_identity;
    std::vector<IMouseHandler*> m_mouseHandlers;
    // Scratch list of the update, kept to reuse its room.
    std::vector<GameBehaviour*> m_dropped;
    // The class the manager filed the object under (see GameBehaviour).
    const std::type_info* m_typeKey = nullptr;
};
