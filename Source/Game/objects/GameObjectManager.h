// Owner of the scene: every registered game object in execution order, the per-frame passes
// (awake, removal, start, fixed steps, update, late update) and the render pass, removal of
// destroyed objects, lookups, the quadtree of object positions and the first chance at pointer
// events.
#pragma once

#include "core/HashString.h"
#include "core/IMouseHandler.h"
#include "core/QuadTree.h"
#include "core/Singleton.h"
#include "core/TaskScheduler.h"
#include "core/Vec2.h"

#include <cstdint>
#include <map>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <vector>

class GameBehaviour;
class GameObject;
class IByteStream;
class TiXmlElement;

class GameObjectManager : public Singleton<GameObjectManager>, public IMouseHandler
{
public:
    static constexpr float kFixedRate = 60.0f;
    // The quadtree's construction parameters: depth, and the side at or below which a node keeps
    // its entries instead of splitting.
    static constexpr int32_t kQuadTreeDepth = 10;
    static constexpr int32_t kQuadTreeLeafSide = 240;
    // Cells of margin around the world in the quadtree's bounds, and the bounds' corner.
    static constexpr int32_t kQuadTreeMarginCells = 10;
    static constexpr float kQuadTreeCorner = -5.0f;
    // Room reserved for the results of the scanning finds.
    static constexpr size_t kFindReserve = 50;

    GameObjectManager();
    // Forgets itself first (so that dying objects do not call back), then deletes every object that
    // is updatable and not externally owned, in list order.
    ~GameObjectManager() override;
    GameObjectManager(const GameObjectManager&) = delete;
    GameObjectManager& operator=(const GameObjectManager&) = delete;

    // Creates the manager when none exists.
    static GameObjectManager* CreateInstance() { return Instance(); }

    // One frame: flush, the manager's timed tasks, the awake pass, removal and deletion of
    // destroyed objects, flush, the start pass, as many fixed steps of 1/60 s as the total time
    // needs (not capped), the update pass and the late-update pass. Objects made during the start
    // pass or later are listed at once but awoken and started only by the next frame.
    void Update(float dt);
    // Render of every object that is active in hierarchy, awoken and started, in list order.
    void Render();

    // Called by the game object constructors: lists the object at once and keeps it pending until
    // the next flush.
    void AddObject(GameObject* object);
    // Takes the object out of the scene: OnDisable, OnDestroy of its behaviours (which stay in its
    // list, unlinked), its own OnDestroy, destruction of its descendants, detachment from parent
    // and children, and removal from the lists and the quadtree. A removed object is left alone.
    void RemoveObject(GameObject* object);
    // Files the pending objects by class, puts them into the quadtree, and sorts the list again
    // when it changed.
    void FlushPending();
    void RegisterBehaviour(GameBehaviour* behaviour);
    void UnregisterBehaviour(GameBehaviour* behaviour);
    // The list must be sorted again at the next flush.
    void RequestResort() { m_resort = true; }
    // An object was made, destroyed, activated or had its awoken or started mark changed: the next
    // update runs the awake and start passes. Without such a change they would find nothing to do,
    // and a scene in steady state skips them.
    void RequestLifecyclePasses()
    {
        m_lifecyclePending = true;
        NoteSceneChange();
    }
    // Something the step passes read changed: an object or behaviour was added, removed or
    // reordered, or a flag that decides whether it steps. The passes' call lists are made anew
    // before the next pass, and a pass under way goes on through each object's own hooks.
    void NoteSceneChange() { ++m_sceneVersion; }
    // The next Transform id.
    int32_t TakeNextId() { return m_nextId++; }

    // The awake pass for one object ahead of the next update: Awake, its templates' behaviours
    // made (Instantiate), each behaviour configured and awoken, OnEnable. Nothing for a null,
    // destroyed, inactive or awoken object. The level generator wakes the objects that its room
    // files brought, so that it finds their markers in the same pass.
    void AwakeObject(GameObject* object);
    // The first registered behaviour of the exact class, or null.
    GameBehaviour* FindObjectOfType(const std::type_info& type) const;
    template <class T>
    T* FindObjectOfType() const
    {
        return static_cast<T*>(FindObjectOfType(typeid(T)));
    }
    // Every registered behaviour of the exact class, in registration order; empty when none.
    const std::vector<GameBehaviour*>& FindObjectsOfType(const std::type_info& type) const;
    // Every registered game object of the exact class, in registration order (objects made since
    // the last flush are not listed yet); empty when none.
    const std::vector<GameObject*>& FindGameObjectsOfType(const std::type_info& type) const;
    // Files the behaviour also under an interface it implements (appended; a behaviour filed
    // twice is listed twice), so that FindObjectsOfType of the interface finds it. The behaviour
    // leaves that list itself with UnregisterBehaviourAs; RemoveObject does not know of it.
    void RegisterBehaviourAs(const std::type_info& type, GameBehaviour* behaviour);
    // Drops the first listing of the behaviour under the interface; nothing when absent.
    void UnregisterBehaviourAs(const std::type_info& type, GameBehaviour* behaviour);
    // The first object in list order whose identity carries the identifier; objects without
    // identity are skipped.
    GameObject* FindByIdentifier(uint64_t identifier) const;
    GameObject* FindWithTag(const HashString& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const HashString& tag) const;
    // Exact, case-sensitive name.
    std::vector<GameObject*> FindByName(const String& name) const;
    // Objects whose layer mask shares a bit with mask.
    std::vector<GameObject*> FindByLayerMask(int32_t mask) const;

    // The manager's quadtree, creating the manager when none exists.
    static QuadTrees::QuadTree* GetQuadTree();
    // True when an object indexed in the cell for the kind mask carries the tag.
    bool HasObjectWithTagInCell(const vec2i& cell, const HashString& tag, uint32_t mask);
    // True when an object indexed in the search box carries the tag and its own box contains the
    // point.
    bool HasObjectWithTagAt(const BBox& search, const vec2f& point, const HashString& tag);

    // A new unnamed, updatable object with the behaviour attached; null (and nothing made) for a
    // null behaviour.
    GameBehaviour* CreateObjectWithBehaviour(GameBehaviour* behaviour, const String& configName, bool saveable);
    // The first registered behaviour of the same exact class when there is one (the given one is
    // then deleted); otherwise as CreateObjectWithBehaviour.
    GameBehaviour* GetOrCreateSingleton(GameBehaviour* behaviour, const String& configName, bool saveable);

    // Makes the behaviours of a behaviour list (the list element), each class at most once in the
    // scene: a class already present keeps its behaviour (the new one is deleted), any other gets
    // a new object of its own. Either way the behaviour takes the entry's saveable flag and
    // inline configuration. Unknown classes are passed over.
    void InstantiateDescriptors(const TiXmlElement* node);

    // The object section of a save: the next Transform id, then one framed record per saved
    // object (its registered class name and its own fields). Saved are the force-saveable objects
    // and the updatable, saveable ones whose parent, if any, is saveable.
    void SaveState(IByteStream& stream);
    // Reads the section: each object is made by class name, marked awoken and loaded, awoken and
    // given its fields; an unknown class or a failed object is logged and passed over. Parents
    // are then relinked by Transform id and the loaded objects instantiated. False (with the
    // objects read so far kept) when the section's head, a class name or a record's frame cannot
    // be read.
    bool LoadState(IByteStream& stream);
    // Puts the given objects in the order of their Transform ids within the places they hold in
    // the scene's lists (objects, pending, by type, and their behaviours by type); every other
    // entry stays where it is. Ids are handed out in the order objects are made, so a loader that
    // makes objects in an order of its own (the creature registry's, which its removals shuffle)
    // gives the scene back the order of the game it was saved from. Null entries are passed over.
    void OrderByIds(const std::vector<GameObject*>& objects);
    // Takes every object that SaveState would save out of the scene and deletes those the manager
    // owns (externally owned ones are left to their owners). A world file read afterwards brings
    // its own objects, so loading over a live world replaces the scene's saved objects instead of
    // adding copies beside them. Objects that are never saved stay.
    void RemoveSavedObjects();

    // Offers the event to the mouse handlers of each object that is active in hierarchy, in list
    // order; the first handler that takes it ends the search.
    bool OnMouse(int32_t kind, const vec2i& position) override;

    const std::vector<GameObject*>& GetObjects() const { return m_objects; }
    const std::vector<GameObject*>& GetPending() const { return m_pending; }
    tsc::TaskScheduler& GetScheduler() { return m_scheduler; }
    float GetFixedRate() const { return m_fixedRate; }
    float GetTotalTime() const { return m_totalTime; }
    float GetFixedClock() const { return m_fixedClock; }
    int32_t GetStepsLastSecond() const { return m_stepsLastSecond; }
    int32_t GetNextId() const { return m_nextId; }
    void SetNextId(int32_t id) { m_nextId = id; }
    bool IsUpdating() const { return m_updating; }
    bool IsLoading() const { return m_loading; }

private:
    void ScheduleSecondTick();
    // The awake pass, removal and deletion of destroyed objects, and the start pass.
    void RunLifecyclePasses();
    // The fixed steps, the update pass and the late-update pass.
    void RunSteps(float dt, float step);

    // The step passes. Each keeps the calls it makes in a list of its own, in the order the
    // objects' own hooks would make them, so that a pass reads neither the objects nor the
    // behaviours it has nothing to call on.
    enum StepPass : uint8_t
    {
        kFixedPass,
        kUpdatePass,
        kLatePass,
        kStepPasses
    };
    // One call of a step pass: a behaviour's hook (slot is its place in its object's list), the
    // object's own hook (kObjectHook: a class of its own, or an update with behaviours to wake,
    // start or drop), or the end of a late update (kObjectTail: size and matrix follow the
    // Transform).
    struct StepCall
    {
        GameBehaviour* behaviour;
        GameObject* object;
        uint32_t objectIndex;
        uint32_t slot;
    };
    static constexpr uint32_t kObjectHook = 0xFFFFFFFFu;
    static constexpr uint32_t kObjectTail = 0xFFFFFFFEu;
    void BuildStepCalls();
    template <StepPass kPass>
    void RunStepPass(float value);
    // After a call that changed the scene: the rest of that object's hook, then every later
    // object through its own hook, as the plain pass over the objects goes on.
    template <StepPass kPass>
    void FinishStepPass(float value, const StepCall& call);
    void SortObjects();
    // Saved by SaveState: see there.
    static bool IsSaved(const GameObject* object);
    // Parents of the Transforms that name one, by the first object in list order with that id.
    void RelinkParents();

    float m_fixedRate = kFixedRate;
    bool m_loading = false;
    std::vector<GameObject*> m_objects;
    std::map<std::type_index, std::vector<GameObject*>> m_objectsByType;
    std::map<std::type_index, std::vector<GameBehaviour*>> m_behavioursByType;
    std::vector<GameObject*> m_destroyedThisFrame;
    std::vector<GameObject*> m_pending;
    // Rebuilt in place when the world's size becomes known, so the tree's address never changes.
    std::optional<QuadTrees::QuadTree> m_quadTree;
    bool m_quadTreeBounded = false;
    tsc::TaskScheduler m_scheduler;
    float m_totalTime = 0.0f;
    float m_fixedClock = 0.0f;
    int32_t m_stepsThisSecond = 0;
    int32_t m_stepsLastSecond = 0;
    bool m_updating = false;
    int32_t m_nextId = 0;
    bool m_resort = false;
    bool m_lifecyclePending = true;
    // Scratch list of the quadtree queries.
    QuadTrees::QuadTree::PointList m_queryScratch;
    std::vector<StepCall> m_stepCalls[kStepPasses];
    // The scene's changes so far, and the count the call lists were made at.
    uint64_t m_sceneVersion = 1;
    uint64_t m_stepCallsVersion = 0;
};
